// The solver's answers on the message line. The loop keeps what it has learnt of the layouts
// it has seen: a winning line (each of its positions with its move), or that the position is
// lost; a question to the worker is asked only for a layout that neither settles.
#include "game/hints/hints.h"

#include "game/player/dealno.h"
#include "game/player/player.h"
#include "game/solver/worker.h"

#include <array>
#include <string>
#include <vector>

namespace game::hints {

using namespace nat;

bool telllost = false;
bool winnable = false;
std::uint32_t patience = 80000;
std::uint32_t pace = 5000;

solver::layout snapshot() {
    solver::layout l;
    for (word c = 0; c < 8; c++)
        for (word s = 0; s < 52; s++) l.cols[c][s] = static_cast<std::int8_t>(col(c, s));
    for (word h = 0; h < 4; h++) l.homes[h] = static_cast<std::int8_t>(homeof(h));
    return l;
}

namespace {

solver::worker& worker() {
    static solver::worker w;
    return w;
}

std::uint32_t now() { return static_cast<std::uint32_t>(intr82()); }

// A text of our own on the message line, in its 28-character form.
word saidat = -1;  // the message count just after our last text
void say(const std::string& s) {
    std::array<byte, 28> t;
    t.fill(' ');
    for (std::size_t k = 0; k < s.size() && k < t.size(); k++) t[k] = static_cast<byte>(s[k]);
    t[27] |= 0x80;
    showmsg(t.data());
    saidat = messages;
}
// Whether the message line still shows what we wrote last.
bool stillours() { return saidat == messages; }

// ---- what is known ----

struct knownstep {
    solver::layout l;
    solver::move m;
};
std::vector<knownstep> line;  // the positions of the last winning line found, each with its move

const solver::move* online(const solver::layout& l) {
    for (const knownstep& k : line)
        if (k.l == l) return &k.m;
    return nullptr;
}

void learn(const solver::layout& l, const std::vector<solver::move>& moves) {
    line.clear();
    solver::layout p = l;
    for (const solver::move& m : moves) {
        line.push_back({p, m});
        p = solver::play(p, m);
    }
}

enum class verdict { none, won, lost };

solver::layout seenlayout;      // the layout the last round saw
bool seenany = false;
verdict seenverdict = verdict::none;  // what is known of it
bool told = false;              // the loss of this game has been said

// The question the worker has, if any.
bool pending = false;
std::uint64_t askedid = 0;
solver::layout askedlayout;
bool hintwanted = false;        // the player asked for a hint about it
bool provisional = false;       // a legal move was shown in the meantime
std::uint32_t keytime = 0;

void ask(const solver::layout& l) {
    if (pending && askedlayout == l) return;
    askedlayout = l;
    pending = true;
    worker().ask(l, ++askedid);
}

std::string legalmove(const solver::layout& l, const std::string& lead) {
    solver::move m = solver::anymove(l);
    if (m.d < 0) return "No move is left";
    return lead + solver::describe(l, m);
}

bool successor(const solver::layout& from, const solver::layout& to) {
    for (const solver::move& m : solver::legalmoves(from))
        if (solver::play(from, m) == to) return true;
    return false;
}

bool freshdeal(const solver::layout& l) { return l.left() == 52 && l.count(7) == 10 && l.count(0) == 3; }

void lost(bool dealt) {
    seenverdict = verdict::lost;
    if (telllost && !told && !hintwanted) say(dealt ? "This deal can't be won" : "The game can't be won now");
    told = true;
}

// The round's layout against the last one seen: what follows from a move, and what must be
// asked.
void notice(const solver::layout& l) {
    if (seenany && l == seenlayout) return;
    bool bymove = seenany && successor(seenlayout, l);
    verdict before = seenverdict;
    seenlayout = l;
    seenany = true;
    hintwanted = false;
    seenverdict = verdict::none;
    if (pending && !(askedlayout == l)) {
        pending = false;  // its answer would be for a layout no longer on the board
        worker().cancel();
    }
    if (online(l)) {
        seenverdict = verdict::won;
        told = false;
    } else if (before == verdict::lost && bymove) {
        seenverdict = verdict::lost;  // no move leads out of a lost position
    } else if (telllost) {
        ask(l);
    }
}

void answered(const solver::answer& a) {
    pending = false;
    const solver::layout& l = askedlayout;
    bool show = hintwanted && (!provisional || stillours());
    if (a.result == solver::outcome::won) {
        learn(l, a.line);
        seenverdict = verdict::won;
        told = false;
        if (show && !a.line.empty()) say("Hint: " + solver::describe(l, a.line.front()));
    } else if (a.result == solver::outcome::lost) {
        lost(freshdeal(l));
        if (show) say(legalmove(l, "No win: "));
    } else if (show && !provisional) {
        say(legalmove(l, "Try: "));
    }
    hintwanted = false;
}

}  // namespace

bool key(word k) {
    if (k != 'H' && k != 'h' && k != -35) return false;
    if (g.cardsleft <= 0) return true;
    solver::layout l = snapshot();
    notice(l);
    if (const solver::move* m = online(l)) {
        say("Hint: " + solver::describe(l, *m));
    } else if (seenverdict == verdict::lost) {
        say(legalmove(l, "No win: "));
    } else {
        hintwanted = true;
        provisional = false;
        keytime = now();
        ask(l);
    }
    return true;
}

void round(bool ticking) {
    if (!pending && !telllost) return;
    if (g.cardsleft <= 0) return;
    notice(snapshot());
    if (!pending) return;
    std::uint64_t id;
    solver::answer a;
    if (worker().take(id, a) && id == askedid) {
        answered(a);
        return;
    }
    if (hintwanted && !provisional && now() - keytime >= patience) {
        say(legalmove(askedlayout, "Try: "));
        provisional = true;
    }
    if (pace > 0 && !ticking) intr94(static_cast<word>(pace));
}

void pickdeal() {
    if (!winnable || player::wanted != 0) return;
    std::int64_t n = seednow();
    if (n < dealno::first) n = dealno::first;
    // The next candidate is the generator's next state, so the deals offered are as random
    // as the clock's; nearly every deal is won within a short search.
    solver::limits quick;
    quick.nodes = 100000;
    for (int tries = 0; tries < 1000; tries++, n = dealno::step(n)) {
        solver::layout l(dealno::dealt(n));
        solver::answer a = solver::solve(l, quick);
        if (a.result == solver::outcome::won) {
            learn(l, a.line);  // the first hint needs no search
            break;
        }
    }
    player::wanted = static_cast<word>(n);
}

void holdworker(bool on) { worker().hold(on); }
bool awaiting() { return pending; }
void forget() {
    worker().cancel();
    line.clear();
    seenany = false;
    seenverdict = verdict::none;
    told = pending = hintwanted = provisional = false;
}
bool workerbusy() { return worker().busy(); }

}  // namespace game::hints
