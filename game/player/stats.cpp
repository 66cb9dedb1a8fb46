// The statistics file and the table --stats prints.
#include "game/player/player.h"
#include "game/player/record.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace game::player {

namespace {

// The order must match the one in fields: readstats and writestats pair a name with its number by
// index alone.
const char* const keys[] = {"played", "won", "best", "wontime", "streak", "longest"};

word* fields(stats& s, int k) {
    word* f[] = {&s.played, &s.won, &s.best, &s.wontime, &s.streak, &s.longest};
    return f[k];
}

// Minutes are not carried into hours: 3725 seconds give "62:05".
std::string clockof(word seconds) {
    char t[24];
    std::snprintf(t, sizeof t, "%d:%02d", seconds / 60, seconds % 60);
    return t;
}

}  // namespace

std::string readstats(const std::string& bytes, stats& s) {
    s = stats{};
    record r;
    if (std::string wrong = decode(bytes, "stats", 1, r); !wrong.empty()) return wrong;
    std::vector<std::int32_t> v;
    for (int k = 0; k < 6; k++) {
        // A refusal from here on leaves s partly filled, so a caller has to look at the returned
        // text before using it; tally starts again from an empty stats.
        if (!numbers(r, keys[k], 1, v)) return "is damaged";
        *fields(s, k) = v[0];
    }
    auto recent = r.keys.find("recent");
    // The key must be there even when no deal is listed: writestats then writes it without values,
    // and decode returns it as an empty list.
    if (recent == r.keys.end() || recent->second.size() > 10) return "is damaged";
    for (const std::string& w : recent->second) {
        char how = w.empty() ? 0 : w.back();
        record one;
        // An entry such as "1234w" is split into its last letter and the number before it. The
        // number is put in a record of one key so that numbers tests it as strictly as the other
        // fields; a letter alone leaves an empty value, which is refused.
        one.keys["n"] = {w.substr(0, w.empty() ? 0 : w.size() - 1)};
        if ((how != 'w' && how != 'l' && how != 'p') || !numbers(one, "n", 1, v) || v[0] <= 0) return "is damaged";
        s.recent.push_back({v[0], how});
    }
    // A matching sum only shows that the bytes are as written; this tests that the counts agree
    // with each other. A best of -1 passes, as it stands for no win yet.
    if (s.played < 0 || s.won < 0 || s.won > s.played || s.best < -1 || s.wontime < 0 || s.streak < 0 ||
        s.longest < s.streak)
        return "is damaged";
    return "";
}

std::string writestats(const stats& s) {
    record r{"stats", 1, {}};
    // fields hands out pointers that can be written through, so it needs a copy of the const s.
    stats c = s;
    for (int k = 0; k < 6; k++) r.keys[keys[k]] = {std::to_string(*fields(c, k))};
    std::vector<std::string>& recent = r.keys["recent"];
    for (const stats::last& l : s.recent) recent.push_back(std::to_string(l.deal) + l.how);
    return encode(r);
}

std::string statstable(nat::host& h, const std::string& where) {
    if (where.empty()) return std::string(command) + ": there is no home folder (HOME is not set) to keep statistics in\n";
    std::string file = where + "/statistics", bytes;
    int fd = h.fileopen(file.c_str());
    if (fd < 0) {
        int e = h.fileerror();
        if (e == ENOENT) return "No games counted yet (" + file + " does not exist).\n";
        return std::string(command) + ": " + file + " cannot be read (" + std::strerror(e) + ")\n";
    }
    char buf[4096];
    long k;
    while ((k = h.fileread(fd, buf, sizeof buf)) > 0) bytes.append(buf, static_cast<std::size_t>(k));
    h.fileclose(fd);
    stats s;
    // A file that is refused is only reported here and stays where it is, while tally sets it
    // aside.
    if (std::string wrong = readstats(bytes, s); !wrong.empty())
        return std::string(command) + ": " + file + " " + wrong + "\n";
    auto row = [](const char* what, const std::string& value) {
        char line[128];
        std::snprintf(line, sizeof line, "  %-16s %s\n", what, value.c_str());
        return std::string(line);
    };
    std::string t = "Quorvane Solitaire statistics (" + file + ")\n";
    t += row("games played", std::to_string(s.played));
    t += row("games won", std::to_string(s.won));
    // Half of played is added to round to the nearest percent: 2 won of 3 give (200 + 1) / 3 = 67.
    // With no game played the dash also avoids a division by zero.
    t += row("win rate", s.played ? std::to_string((s.won * 100 + s.played / 2) / s.played) + "%" : "-");
    t += row("best time", s.best >= 0 ? clockof(s.best) : "-");
    // The average drops the fraction of a second: 250 seconds over 3 wins are 83, shown as "1:23".
    t += row("average time", s.won ? clockof(s.wontime / s.won) : "-");
    t += row("current streak", std::to_string(s.streak));
    t += row("longest streak", std::to_string(s.longest));
    std::string recent;
    for (const stats::last& l : s.recent)
        recent += (recent.empty() ? "" : ", ") + std::to_string(l.deal) +
                  (l.how == 'w' ? " won" : l.how == 'l' ? " lost" : " in play");
    t += row("last deals", recent.empty() ? "-" : recent);
    return t;
}

}  // namespace game::player
