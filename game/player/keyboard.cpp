// Keyboard play: the arrow keys (and the keypad, either way its Num Lock stands) lead the
// game's own pointer from card to card, from column to column and onto the home stacks and the
// buttons; Enter, Space or keypad 5 clicks where the pointer is. The click goes through the very
// path a mouse click takes (the buttons the pointer's poll reports), so every rule, refusal and
// button acts on it alike; a move of the mouse takes the lead back.
#include "game/player/player.h"

namespace game::player {

using namespace nat;

bool keyboard = false;

namespace {

// The places the keys step through: the strip on the left (home stacks 0 to 3, then buttons
// 0 to 2) and the eight columns, where up and down step through the cards.
constexpr int stripplaces = 7;

bool leading = false;           // the keys lead the pointer, not the mouse
word kx = 0, ky = 0;            // where they put it
word mx = -1, my = -1;          // the mouse's position at the last poll
int held = 0;                   // polls that still see the key's click pressed
bool instrip = true;
int place = 0;                  // in the strip: 0 to 6; else the column
int slot = 0;                   // in a column: the card

word columnx(int c) { return 130 + 80 * c + 40; }

// Where the pointer goes for the place: inside the top strip a card shows of itself, which
// the click's hit test takes for that card.
void aim() {
    if (instrip) {
        kx = 60;
        ky = place < 4 ? 30 + 112 * place + 48 : 500 + 30 * (place - 4) + 11;
        return;
    }
    word n = count(place);
    if (slot > n - 1) slot = n - 1;
    if (slot < 0) slot = 0;
    kx = columnx(place);
    ky = n == 0 ? 80 : 30 + spaceof(place) * slot + spaceof(place) / 2;
}

// The place under the pointer when the keys take the lead from the mouse.
void from(word x, word y) {
    if (x >= 130 && x < 770 && y >= 30) {
        instrip = false;
        place = (x - 130) / 80;
        slot = spaceof(place) > 0 ? (y - 30) / spaceof(place) : 0;
        return;
    }
    instrip = true;
    place = y >= 490 ? 4 + (y >= 530) + (y >= 560) : y < 30 ? 0 : (y - 30) / 112;
    if (place > 3 && y < 490) place = 3;
}

void enter(int column) {
    instrip = false;
    place = column;
    slot = count(column) - 1;
}

void up() {
    if (instrip) place = place > 0 ? place - 1 : 0;
    else slot--;
}
void down() {
    if (instrip) place = place < stripplaces - 1 ? place + 1 : place;
    else slot++;
}
void left() {
    if (instrip) return;
    if (place == 0) {
        instrip = true;
        place = 0;
    } else {
        enter(place - 1);
    }
}
void right() {
    if (instrip) enter(0);
    else if (place < 7) enter(place + 1);
}
void click() { held = 2; }  // seen pressed by two polls: the wait that ends and the one that follows

struct keystep {
    word key;
    void (*step)();
    bool moves;  // the pointer goes to the place
};
// Intrinsic 89's codes: the cursor keys as negated scan codes (the keypad without Num Lock
// sends the same), the keypad's digits with Num Lock, Enter, Space and keypad 5.
constexpr keystep steps[] = {
    {-72, up, true},    {56, up, true},     // up, keypad 8
    {-80, down, true},  {50, down, true},   // down, keypad 2
    {-75, left, true},  {52, left, true},   // left, keypad 4
    {-77, right, true}, {54, right, true},  // right, keypad 6
    {13, click, false}, {32, click, false}, {-76, click, false}, {53, click, false},  // Enter Space keypad 5
};

}  // namespace

bool key(word k) {
    for (const keystep& s : steps)
        if (s.key == k) {
            if (s.moves) {
                if (!leading) from(g.curx, g.cury);
                s.step();
                aim();
                leading = true;
                g.curx = kx;
                g.cury = ky;
            } else {
                s.step();
            }
            return true;
        }
    return false;
}

void steer(word& x, word& y, word& buttons) {
    if (x != mx || y != my) {
        leading = false;  // the mouse moved: it leads again
        mx = x;
        my = y;
    }
    if (leading) {
        x = kx;
        y = ky;
    }
    if (held > 0) {
        buttons |= 1;
        held--;
    }
}

}  // namespace game::player
