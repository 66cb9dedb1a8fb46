// Which sprite sheet the first start reads, and where it is looked for: the working folder
// first, then the folder the sheets are installed in; a path the player gave is opened as it
// is.
#include "game/game.h"

#include <vector>

#ifndef QUORVANE_DATADIR
#define QUORVANE_DATADIR "/usr/local/share/games/quorvane"
#endif

namespace game {

using namespace nat;

cardset cards{"quorvane.bmp", true, QUORVANE_DATADIR};

namespace {

constexpr word ioerror = 3;

// The name as an application text, in storage that outlives the read (the reader names the
// file in its messages).
apptext astext(const std::string& name) {
    static std::vector<byte> kept;
    kept.assign(name.begin(), name.end());
    if (kept.empty()) kept.push_back(' ');  // no name at all: the open fails
    kept.back() = static_cast<byte>(kept.back() | 0x80);
    return kept.data();
}

bool opens(const std::string& name) {
    word handle = intr29(astext(name), 0);
    if (handle < 0) {
        intr22();  // looking further is the answer to it, not an error to report
        return false;
    }
    intr32(handle);
    return true;
}

std::vector<std::string> places() {
    std::vector<std::string> all{cards.file};
    if (cards.lookup && !cards.datadir.empty()) all.push_back(cards.datadir + "/" + cards.file);
    std::erase_if(all, [](const std::string& p) { return !nameable(p); });
    return all;
}

std::string notfound(const std::vector<std::string>& tried) {
    if (!cards.lookup) return "the sheet " + cards.file + " given with --cards cannot be opened";
    std::string line = cards.file + " is ";
    line += tried.size() > 1 ? "neither in the working folder nor in " + cards.datadir : "not in the working folder";
    return line;
}

}  // namespace

// The file device reads a name up to a blank, a control byte, a comma or a byte above 126,
// and takes at most 255 bytes: any other name would open another file.
bool nameable(const std::string& name) {
    if (name.empty() || name.size() > 255) return false;
    for (unsigned char c : name)
        if (c < 33 || c > 126 || c == ',') return false;
    return true;
}

namespace {

// Every place but the last is tried with the I/O error survivable; the last is left to
// opensheet, so a sheet that is nowhere ends the run with the runtime's own report of error 3,
// followed by the line that says where it was looked for.
apptext findsheet() {
    std::vector<std::string> tried = places();
    if (tried.empty()) tried.push_back(cards.file);
    // The game leaves every trap on otherwise, so all ones is what goes back.
    intr17(~(1 << (ioerror - 1)));
    for (std::size_t i = 0; i + 1 < tried.size(); i++)
        if (opens(tried[i])) {
            intr17(-1);
            return astext(tried[i]);
        }
    intr17(-1);
    farewell(notfound(tried).c_str());
    return astext(tried.back());
}

}  // namespace

void opencards() {
    opensheet(findsheet());
    farewell(nullptr);
}

}  // namespace game
