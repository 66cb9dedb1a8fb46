// The programs' own options, one table that both the reading and --help are made from. A word
// that begins with "--" and is not in the table is refused; every other word goes on to the
// runtime, which hands the command line to the game on its string device. The whole line is
// read before anything is decided, so the order of the words never matters: a refusal wins
// over --help, and --help over --version.
#include "game/main/options.h"
#include "game/player/dealno.h"

#include <algorithm>
#include <cstdio>

#ifndef QUORVANE_VERSION
#define QUORVANE_VERSION "unversioned"
#endif

namespace game {

const program consoleprogram{"quorvane", "drawn on the framebuffer of the Linux text console", nullptr};
const program windowprogram{"quorvane-window", "shown in a desktop window",
                            "In the window F11 switches to full screen and back; closing the window ends the game.\n"};

namespace {

// An option's effect on what was read; an error line when its value cannot be used.
using effect = std::string (*)(options& o, const std::string& value);

struct option {
    const char* name;
    const char* value;  // the value's placeholder when it takes one (--name=VALUE)
    const char* help;   // its line in --help
    effect apply;
    const program* only = nullptr;  // the one program that has it, or nullptr for both
    const char* alias = nullptr;    // a one-letter form of it, such as -h
};

std::string classic(options& o, const std::string&) {
    o.cards.file = "quorvane-classic.bmp";
    o.cards.lookup = true;
    return "";
}

std::string ownsheet(options& o, const std::string& path) {
    if (!nameable(path))
        return "--cards: the game can open only a file name of printable ASCII characters with no blank or comma, "
               "at most 255 bytes long";
    o.cards.file = path;
    o.cards.lookup = false;
    return "";
}

std::string display(options& o, const std::string& way) {
    for (const char* w : {"kms", "fbdev", "shadow"})
        if (way == w) {
            o.display = way;
            return "";
        }
    return "--display: WAY is kms, fbdev or shadow";
}

std::string numbered(options& o, const std::string& n) {
    o.deal = dealno::parse(n);
    if (o.deal == 0) return "--deal: N is a deal number from 1 to 2147483647";
    return "";
}

std::string goon(options& o, const std::string&) {
    o.resume = true;
    return "";
}

std::string showstats(options& o, const std::string&) {
    o.stats = true;
    return "";
}

std::string nomouse(options& o, const std::string&) {
    o.keyboard = true;
    return "";
}

std::string telllost(options& o, const std::string&) {
    o.telllost = true;
    return "";
}

std::string winnable(options& o, const std::string&) {
    o.winnable = true;
    return "";
}

std::string showhelp(options& o, const std::string&) {
    o.wanthelp = true;
    return "";
}

std::string showversion(options& o, const std::string&) {
    o.wantversion = true;
    return "";
}

// A further option is one more row here; its line in --help comes from the row.
const option table[] = {
    {"--classic", nullptr, "play with the classic card set, quorvane-classic.bmp", classic},
    {"--cards", "FILE", "play with the sprite sheet FILE, opened as given", ownsheet},
    {"--display", "WAY",
     "show the picture through kms (the monitor set to the game's own mode), fbdev\n"
     "                  (the framebuffer as it is) or shadow (a converted copy on the framebuffer);\n"
     "                  by default the first that works, unless QUORVANE_DISPLAY=WAY names one",
     display, &consoleprogram},
    {"--deal", "N", "play deal number N (the end of every game tells its number)", numbered},
    {"--resume", nullptr, "go on with the game saved when the last one ended", goon},
    {"--stats", nullptr, "show the statistics of the games played and exit", showstats},
    {"--keyboard", nullptr,
     "play without a mouse: the arrow keys or the keypad lead the pointer, Enter or\n"
     "                  Space clicks (they do so beside a mouse too)",
     nomouse},
    {"--winnable", nullptr, "deal only deals that the solver proves can be won", winnable},
    {"--tell-lost", nullptr,
     "say on the message line, once, when a move has left a game that can no longer\n"
     "                  be won",
     telllost},
    {"--help", nullptr, "show this help and exit", showhelp, nullptr, "-h"},
    {"--version", nullptr, "show the version and exit", showversion},
};

const option* find(const std::string& name, const program& p) {
    for (const option& op : table)
        if ((name == op.name || (op.alias && name == op.alias)) && (!op.only || op.only == &p)) return &op;
    return nullptr;
}

bool isalias(const std::string& word) {
    for (const option& op : table)
        if (op.alias && word == op.alias) return true;
    return false;
}

}  // namespace

// A word as the error line shows it: printable ASCII as it is, every other byte (and the
// backslash that would make the form ambiguous) as an escape, so that no byte of the command
// line reaches the terminal raw.
std::string shown(const std::string& word) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : word) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

namespace {

// What is wrong with one word that begins with "--", or "" when it was taken.
std::string take(options& o, const std::string& word, const program& p) {
    std::size_t eq = word.find('=');
    std::string name = word.substr(0, eq);
    const option* op = find(name, p);
    if (!op) return "unknown option " + shown(name) + " (" + p.name + " --help lists the options)";
    if (op->value && eq == std::string::npos) return name + " needs a value: " + name + "=" + op->value;
    if (!op->value && eq != std::string::npos) return name + " takes no value";
    return op->apply(o, eq == std::string::npos ? "" : word.substr(eq + 1));
}

std::string optionlines(const program& p) {
    std::string all;
    auto line = [&](std::string left, const char* help) {
        left.resize(std::max<std::size_t>(left.size() + 2, 16), ' ');
        all += "  " + left + help + "\n";
    };
    for (const option& op : table)
        if (!op.only || op.only == &p)
            line(std::string(op.alias ? std::string(op.alias) + ", " : "") + op.name +
                     (op.value ? std::string("=") + op.value : ""),
                 op.help);
    line("--", "hand every later word to the runtime, even one that begins with --");
    return all;
}

}  // namespace

std::vector<char*> options::argv() {
    std::vector<char*> v;
    for (std::string& w : rest) v.push_back(w.data());
    v.push_back(nullptr);
    return v;
}

options readoptions(int argc, char** argv, const program& p) {
    options o;
    o.rest.push_back(argc > 0 && argv[0] ? argv[0] : p.name);
    bool ours = true;
    for (int i = 1; i < argc; i++) {
        std::string word = argv[i];
        if (ours && word == "--") {
            ours = false;
        } else if (ours && (word.rfind("--", 0) == 0 || isalias(word))) {
            std::string why = take(o, word, p);
            if (!why.empty() && o.error.empty()) o.error = std::string(p.name) + ": " + why;
        } else {
            o.rest.push_back(word);
        }
    }
    o.action = !o.error.empty() ? options::refused
               : o.wanthelp     ? options::help
               : o.wantversion  ? options::version
                                : options::play;
    return o;
}

std::string helptext(const program& p) {
    std::string dir = cards.datadir;
    return std::string("Usage: ") + p.name + " [OPTION]... [WORD]...\n" +
           "Quorvane Solitaire, a patience card game played with the mouse,\n" + p.where + ".\n"
           "\n"
           "All 52 cards are dealt into eight columns. Click a face-up card, then the column or home\n"
           "stack it goes to: it moves with every card below it onto a card of the same suit one rank\n"
           "higher or lower; only a king goes to an empty column; the four home stacks take each suit\n"
           "from the ace up.\n"
           "Keys: U undoes the last move, D deals a new game, X or Esc ends the game; the buttons at\n"
           "the bottom left do the same. H shows a hint on the message line: the next move of a\n"
           "winning line (\"Hint:\"), a move to try when the solver has none (\"Try:\", \"No win:\"),\n"
           "or that no move is left. The arrow keys (or the keypad) lead the pointer from card to\n"
           "card and column to column, onto the home stacks and the buttons; Enter or Space clicks.\n" +
           (p.extra ? p.extra : "") +
           "\n"
           "Options:\n" +
           optionlines(p) +
           "\n"
           "The cards come from the sprite sheet quorvane.bmp, or quorvane-classic.bmp with --classic,\n"
           "looked for in the working folder first, then in " + dir + ".\n"
           "Words that are not options are handed on to the game's runtime.\n"
           "The game on the board is saved after every move, and the statistics kept, in\n"
           "$XDG_STATE_HOME/quorvane (~/.local/state/quorvane); the line the game writes as it ends\n"
           "tells the deal's number and how to resume.\n";
}

std::string versiontext(const program& p) { return std::string(p.name) + " " + QUORVANE_VERSION + "\n"; }

int answer(const options& o, const program& p) {
    switch (o.action) {
    case options::help:
        std::fputs(helptext(p).c_str(), stdout);
        return 0;
    case options::version:
        std::fputs(versiontext(p).c_str(), stdout);
        return 0;
    case options::refused:
        std::fprintf(stderr, "%s\n", o.error.c_str());
        return 2;
    case options::play:
        break;
    }
    return -1;
}

const char* displayway(const options& o, const char* env) { return o.display.empty() ? env : o.display.c_str(); }

}  // namespace game
