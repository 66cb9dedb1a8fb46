// The game in progress on the disk: written after every deal, completed move, undo and win, so
// that --resume goes on with it after an exit, a kill or a power cut, and counted in the
// statistics once a move was made. Every file that cannot be trusted is set aside and named.
#include "game/player/player.h"
#include "game/player/record.h"

#include <cerrno>
#include <cstring>

namespace game::player {

using namespace nat;

bool resume = false;
std::string folder;

// A file that cannot be trusted is renamed NAME.bad, and the line says so.
void setaside(const char* name, const std::string& wrong);

namespace {

// What a saved game holds: the layout and its undo copy, the clock, the deal, the card set.
struct saved {
    word deal = 0, elapsed = 0, seed = 0, counted = 0, left = 0, uleft = 0;
    std::string cards;
    word home[4] = {}, uhome[4] = {};
    word cols[8][52] = {}, ucols[8][52] = {};
};

bool keeping = false;       // the folder can be written: files are kept
bool loaded = false;        // a saved game was read at the start and can be trusted
saved pending;              // ... that one
bool counted = false;       // the game on the board counted as played
bool finished = false;      // ... and was won
bool ondisk = false;        // the game on the board is saved
bool unsaved = false;       // a save failed, and that was said
bool wasresumed = false;
word wonin = 0;             // the seconds the game on the board was won in
std::vector<std::string> notes;

std::string path(const char* name) { return folder + "/" + name; }
std::string why(int e) { return std::strerror(e); }

void note(const std::string& line) { notes.push_back(std::string(command) + ": " + line); }

// A layout is a deal's cards, each once, in columns packed from slot 0 or on the home stacks,
// with the count of those not home.
bool sound(const word cols[8][52], const word home[4], word left) {
    bool seen[53] = {};
    int home_ = 0;
    for (int h = 0; h < 4; h++) {
        word v = home[h];
        if (v < 0 || v > 52) return false;
        if (v == 0) continue;
        for (word n = v - (v - 1) % 13; n <= v; n++) {
            if (seen[n]) return false;
            seen[n] = true;
            home_++;
        }
    }
    for (int c = 0; c < 8; c++) {
        bool ended = false;
        for (int s = 0; s < 52; s++) {
            word v = cols[c][s] < 0 ? -cols[c][s] : cols[c][s];
            if (v > 52) return false;
            if (v == 0) {
                ended = true;
                continue;
            }
            if (ended || seen[v]) return false;
            seen[v] = true;
        }
    }
    for (int n = 1; n <= 52; n++)
        if (!seen[n]) return false;
    return left == 52 - home_;
}

record torecord(const saved& s) {
    record r{"save", 1, {}};
    auto put = [&](const std::string& key, const word* v, int n) {
        std::vector<std::string>& out = r.keys[key];
        for (int k = 0; k < n; k++) out.push_back(std::to_string(v[k]));
    };
    put("deal", &s.deal, 1);
    put("clock", &s.elapsed, 1);
    put("seed", &s.seed, 1);
    put("counted", &s.counted, 1);
    put("left", &s.left, 1);
    put("home", s.home, 4);
    put("undoleft", &s.uleft, 1);
    put("undohome", s.uhome, 4);
    for (int c = 0; c < 8; c++) {
        put("column" + std::to_string(c), s.cols[c], 52);
        put("undocolumn" + std::to_string(c), s.ucols[c], 52);
    }
    r.keys["cards"] = {s.cards};
    return r;
}

bool fromrecord(const record& r, saved& s) {
    std::vector<std::int32_t> v;
    auto one = [&](const char* key, word& out) {
        if (!numbers(r, key, 1, v)) return false;
        out = v[0];
        return true;
    };
    auto many = [&](const std::string& key, word* out, int n) {
        if (!numbers(r, key, static_cast<std::size_t>(n), v)) return false;
        for (int k = 0; k < n; k++) out[k] = v[static_cast<std::size_t>(k)];
        return true;
    };
    if (!one("deal", s.deal) || !one("clock", s.elapsed) || !one("seed", s.seed) || !one("counted", s.counted) ||
        !one("left", s.left) || !one("undoleft", s.uleft) || !many("home", s.home, 4) || !many("undohome", s.uhome, 4))
        return false;
    for (int c = 0; c < 8; c++)
        if (!many("column" + std::to_string(c), s.cols[c], 52) ||
            !many("undocolumn" + std::to_string(c), s.ucols[c], 52))
            return false;
    auto cards_ = r.keys.find("cards");
    if (cards_ == r.keys.end() || cards_->second.size() != 1) return false;
    s.cards = cards_->second[0];
    return s.deal != 0 && s.elapsed >= 0 && (s.counted == 0 || s.counted == 1) && sound(s.cols, s.home, s.left) &&
           sound(s.ucols, s.uhome, s.uleft);
}

saved current() {
    saved s;
    s.deal = number;
    s.elapsed = g.elapsed < 0 ? 0 : g.elapsed;
    s.seed = seednow();
    s.counted = counted ? 1 : 0;
    s.left = g.cardsleft;
    s.uleft = g.undocardsleft;
    s.cards = cards.file;
    for (int h = 0; h < 4; h++) {
        s.home[h] = homeof(h);
        s.uhome[h] = uhomeof(h);
    }
    for (int c = 0; c < 8; c++)
        for (int k = 0; k < 52; k++) {
            s.cols[c][k] = col(c, k);
            s.ucols[c][k] = ucol(c, k);
        }
    return s;
}

void save() {
    if (!keeping) return;
    int lock = storelock(folder);
    int e = storewrite(folder, "saved-game", encode(torecord(current())));
    storeunlock(lock);
    if (e == 0) {
        ondisk = true;
        return;
    }
    if (!unsaved) note("the game could not be saved in " + folder + " (" + why(e) + "); play went on without it");
    unsaved = true;
}

// wonlate: a win the saved game holds but the statistics may miss (the power went between the
// two writes); it counts only when the deal is still in play there.
enum outcome { playing, lost, wonnow, wonlate };

// One change to the statistics, made to the file as it is now under the folder's lock, so that
// another game's count made in the meantime stays.
void tally(outcome how, word game, word seconds) {
    if (!keeping) return;
    int lock = storelock(folder);
    stats s;
    std::string bytes, wrong;
    int e = storeread(path("statistics"), bytes);
    if (e == 0) wrong = readstats(bytes, s);
    if (!wrong.empty()) {
        setaside("statistics", wrong);
        s = stats{};
    } else if (e != 0 && e != ENOENT) {
        note(path("statistics") + " cannot be read (" + why(e) + "); it was left as it is");
        storeunlock(lock);
        return;
    }
    stats::last* entry = nullptr;
    for (stats::last& l : s.recent)
        if (l.deal == game && l.how == 'p') {
            entry = &l;
            break;
        }
    switch (how) {
    case playing:
        s.played++;
        s.recent.insert(s.recent.begin(), {game, 'p'});
        if (s.recent.size() > 10) s.recent.resize(10);
        break;
    case lost:
        s.streak = 0;
        if (entry) entry->how = 'l';
        break;
    case wonlate:
        if (!entry) {  // counted already: the file stays as it is
            storeunlock(lock);
            return;
        }
        [[fallthrough]];
    case wonnow:
        s.won++;
        s.wontime = wadd(s.wontime, seconds);
        if (s.best < 0 || seconds < s.best) s.best = seconds;
        s.streak++;
        if (s.streak > s.longest) s.longest = s.streak;
        if (entry) entry->how = 'w';
        break;
    }
    e = storewrite(folder, "statistics", writestats(s));
    storeunlock(lock);
    if (e != 0) note("the statistics could not be kept in " + folder + " (" + why(e) + ")");
}

std::string clockof(word seconds) {
    std::string ss = std::to_string(seconds % 60);
    return std::to_string(seconds / 60) + ":" + (ss.size() < 2 ? "0" : "") + ss;
}

}  // namespace

void setaside(const char* name, const std::string& wrong) {
    std::string file = path(name), aside = file + ".bad";
    int e = storeaside(file, aside);
    if (e == 0)
        note(file + " " + wrong + "; it was set aside as " + aside + " and a fresh one begun");
    else
        note(file + " " + wrong + " and could not be set aside (" + why(e) + "); a fresh one begun");
}

void begin() {
    number = 0;
    keeping = loaded = counted = finished = ondisk = unsaved = wasresumed = false;
    notes.clear();
    if (folder.empty()) {
        note("there is no home folder (HOME is not set): play goes on without saving");
        resume = false;
        return;
    }
    if (int e = storefolder(folder); e != 0) {
        note(folder + " cannot be made (" + why(e) + "): play goes on without saving");
        resume = false;
        return;
    }
    keeping = true;
    std::string bytes;
    int e = storeread(path("saved-game"), bytes);
    if (e == 0) {
        record r;
        std::string wrong = decode(bytes, "save", 1, r);
        if (wrong.empty() && !fromrecord(r, pending)) wrong = "is damaged";
        if (wrong.empty() && pending.cards != cards.file) wrong = "is a game with the card set " + pending.cards;
        if (wrong.empty())
            loaded = true;
        else
            setaside("saved-game", wrong);
    } else if (e != ENOENT) {
        note(path("saved-game") + " cannot be read (" + why(e) + ")");
    }
    bool unfinished = loaded && pending.left > 0;
    if (resume && !unfinished) {
        note("there was no game to resume in " + folder + "; a new deal was played");
        resume = false;
    }
    // a fresh start leaves the saved game behind: if it counted, it is lost
    if (!resume && unfinished && pending.counted) tally(lost, pending.deal, 0);
    // the move that won is on the disk before the win is counted: a cut between the two
    // leaves the win to be counted now
    if (loaded && !unfinished && pending.counted) tally(wonlate, pending.deal, pending.elapsed);
}

bool resumed() {
    if (!resume) return false;
    resume = false;
    const saved& s = pending;
    for (int c = 0; c < 8; c++)
        for (int k = 0; k < 52; k++) {
            col(c, k) = s.cols[c][k];
            ucol(c, k) = s.ucols[c][k];
        }
    for (int h = 0; h < 4; h++) {
        homeof(h) = s.home[h];
        uhomeof(h) = s.uhome[h];
    }
    g.cardsleft = s.left;
    g.undocardsleft = s.uleft;
    number = s.deal;
    counted = s.counted != 0;
    finished = false;
    wasresumed = ondisk = true;
    if (dealtold) dealtold(number);
    redraw(0xFFF);
    // the drawing drew offsets of its own: the game goes on drawing as the saved one would have
    intr79(s.seed);
    return true;
}

void startdeal() {
    if (wanted != 0) {
        intr79(wanted);
        wanted = 0;
    }
    number = seednow();
    counted = finished = ondisk = wasresumed = false;
    if (dealtold) dealtold(number);
}

void started() {
    if (wasresumed) {
        g.elapsed = pending.elapsed;
        setpointer(yes);
        showclock();
        setpointer(no);
    }
    save();
}

void moved() {
    if (!counted) {
        counted = true;
        tally(playing, number, 0);
    }
    save();
}

void undone() { save(); }

void leaving() {
    if (number != 0) save();
}

void abandoned() {
    if (counted && !finished) tally(lost, number, 0);
}

void won() {
    finished = true;
    wonin = g.elapsed;
    tally(wonnow, number, wonin);
    save();
}

std::string endlines() {
    std::string out;
    for (const std::string& n : notes) out += n + "\n";
    if (number == 0) return out;
    std::string n = std::to_string(number);
    std::string again = std::string(command) + " --deal=" + n + " plays it again";
    std::string goon = ondisk && !finished ? std::string(command) + " --resume goes on with it, " : "";
    if (finished)
        out += "Deal " + n + " counted as won in " + clockof(wonin) + "; " + again + ".\n";
    else if (counted)
        out += "Deal " + n + " counted as played, not won: " + goon + again + ".\n";
    else
        out += "Deal " + n + " did not count (no move was made): " + goon + again + ".\n";
    return out;
}

}  // namespace game::player
