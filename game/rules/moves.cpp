// The rules of a move and the two-click dialogue that asks for it.
#include "game/game.h"

namespace game {

using namespace nat;
using namespace nat::literals;

namespace {

// Every text on the message line is 28 characters, so each one covers the one before.
enum refusal { notpile, noneselected, facedown, samecolumn, nosequence, notking, kingbelow, notlast, notace, nowhere };

constexpr apptext refusals[] = {
    "Select a card from the pile "_t,  // notpile
    "Select a card               "_t,  // noneselected
    "Only face-up cards can move "_t,  // facedown
    "Can't move to same column   "_t,  // samecolumn
    "Cards must be in sequence   "_t,  // nosequence
    "Only a king can move here   "_t,  // notking
    "King must be at the bottom  "_t,  // kingbelow
    "Card must be at the bottom  "_t,  // notlast
    "Only an ace can move here   "_t,  // notace
    "Move to column or home stack"_t,  // nowhere
};

constexpr apptext cardprompt = "Click on a card to move     "_t;
constexpr apptext destprompt = "Click on a column to move to"_t;
constexpr apptext blankline = "                            "_t;

bool ace(word n) { return n % 13 == 1; }
bool king(word n) { return n % 13 == 0; }

// A slot number past a column's 52 slots reads as empty, so a click far below a very long
// column is confined to the column without reading past it.
word slot(word c, word i) { return i < 52 ? col(c, i) : 0; }

bool incolumns(word x, word y) { return x >= 130 && x < 770 && y >= 30; }
bool inhomes(word x, word y) { return x >= 30 && x < 130 && y >= 30 && y < 478; }

// The home stack that takes card: the first empty one for an ace, else the one whose top is
// the card just below it; -1 when none does.
word hometaking(word card) {
    for (word h = 0; h < 4; h++) {
        word top = homeof(h);
        if (ace(card) ? top == 0 : card == top + 1) return h;
    }
    return -1;
}

// A move the rules accepted: the source column and its destination bit.
struct move {
    word c, i, bit;
};

// Either a move or the reason it was refused (a move has why < 0).
struct verdict {
    word why;
    move m;
};

verdict refuse(word why) { return {why, {}}; }

void sendhome(word c, word i, word card, word h) {
    saveundo();
    homeof(h) = card;
    col(c, i) = 0;
    g.cardsleft--;
}

verdict tocolumn(word c, word i, word card, word d) {
    word j = 51;
    while (col(d, j) == 0 && j > 0) j--;
    word top = col(d, j);
    bool last = slot(c, i + 1) == 0;
    if (top == 0) {
        if (!king(card)) return refuse(notking);
        if (!last && i != 0) return refuse(kingbelow);
        saveundo();
        moverun(c, i, d, 0);
        return {-1, {c, i, d}};
    }
    if (d == c) {
        word h = last ? hometaking(card) : -1;
        if (h < 0) return refuse(samecolumn);
        sendhome(c, i, card, h);
        return {-1, {c, i, h + 8}};
    }
    if ((card == top - 1 && !ace(top)) || (card == top + 1 && !king(top))) {
        saveundo();
        moverun(c, i, d, j + 1);
        return {-1, {c, i, d}};
    }
    return refuse(nosequence);
}

verdict tohome(word c, word i, word card, word h) {
    word top = homeof(h);
    if (slot(c, i + 1) != 0) return refuse(notlast);
    if (top != 0 && (card != top + 1 || king(top))) return refuse(nosequence);
    if (top == 0 && !ace(card)) return refuse(notace);
    sendhome(c, i, card, h);
    return {-1, {c, i, h + 8}};
}

void finish(const move& m) {
    showmsg(blankline);
    if (m.i > 0 && col(m.c, m.i - 1) < 0) col(m.c, m.i - 1) = -col(m.c, m.i - 1);
    redraw((1 << m.c) | (1 << m.bit));
}

// The first click: the card under the point, or why it cannot be taken.
struct selection {
    word c, i, card, why;
};

selection select(word x, word y) {
    if (!incolumns(x, y)) return {0, 0, 0, notpile};
    word c = (x - 130) / 80;
    word i = (y - 30) / spaceof(c);
    // step back from below the last card to the card that covers the point
    for (word n = 96 / spaceof(c) + 1; n > 0; n--)
        if (slot(c, i) == 0 && i > 0) i--;
    word card = slot(c, i);
    return {c, i, card, card == 0 ? word(noneselected) : card < 0 ? word(facedown) : -1};
}

verdict place(const selection& s, word x, word y) {
    if (incolumns(x, y)) return tocolumn(s.c, s.i, s.card, (x - 130) / 80);
    if (inhomes(x, y)) return tohome(s.c, s.i, s.card, (y - 30) / 112);
    return refuse(nowhere);
}

// One pass of the dialogue: true when a move was made, false when it starts over.
bool attempt() {
    showmsg(cardprompt);
    waitclick();
    selection s = select(g.curx, g.cury);
    word why = s.why;
    if (why < 0) {
        showmsg(destprompt);
        waitclick();
        // An undo during the wait may have exchanged the layout under the selection; a
        // selection whose slot no longer holds its card is dropped and the dialogue starts
        // over with its first prompt.
        if (slot(s.c, s.i) != s.card) return false;
        verdict v = place(s, g.curx, g.cury);
        if (v.why < 0) {
            finish(v.m);
            return true;
        }
        why = v.why;
    }
    showmsg(refusals[why]);
    waitticks(120);
    return false;
}

}  // namespace

void playmove() {
    while (!attempt()) {
    }
}

void moverun(word c, word i, word d, word j) {
    for (word k = 0; slot(c, i + k) != 0; k++) {
        col(d, j + k) = col(c, i + k);
        col(c, i + k) = 0;
    }
}

void saveundo() {
    g.undocardsleft = g.cardsleft;
    for (word h = 0; h < 4; h++) uhomeof(h) = homeof(h);
    for (word c = 0; c < 8; c++)
        for (word s = 0; s < 52; s++) ucol(c, s) = col(c, s);
}

word messages = 0;

void showmsg(apptext t) {
    intr23(2, 0);
    intr12(6, t);
    messages++;
}

}  // namespace game
