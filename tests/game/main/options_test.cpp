// The programs' command line: which words are options, what they choose, what is refused, and
// what goes on to the runtime.
#include "game/main/options.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::options;

// Builds the argument vector a main function gets: the program's name first, then the words, then
// a null pointer. The pointers lead into the local copy of words and die with it on return, while
// the tests go on using the result, so the options must hold no pointer into this argv.
options read(std::vector<std::string> words, const game::program& p = game::consoleprogram) {
    // The name goes in before any pointer is taken: inserting at the front moves the strings, and
    // short ones keep their characters inside the object, so earlier pointers would go stale.
    words.insert(words.begin(), p.name);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    // The closing null is not counted: for the one word "a" the count passed is 2 while argv has 3
    // entries.
    argv.push_back(nullptr);
    return game::readoptions(static_cast<int>(words.size()), argv.data(), p);
}

TEST(Options, WhatTheWordsChoose) {
    const std::string unknown = " (quorvane --help lists the options)";
    // The error is compared in every row, the sheet and lookup only for play, and rest for all but
    // refusals. In the other rows those fields are only fillers.
    struct optcase {
        std::vector<std::string> words;
        options::what action;
        std::string file;  // the sheet, when played
        bool lookup;
        std::vector<std::string> rest;  // after the program name
        std::string error;
    };
    // Of --classic and --cards the later word decides both file and lookup. The first "--" ends
    // the options and is dropped, so a second one stays in rest. Only -h itself is a short option;
    // -hx goes on like a plain word. An unknown option is named without its value, so --bogus=1 is
    // reported as --bogus. A backslash the player typed is doubled, which keeps a typed \x41 apart
    // from an escaped byte.
    const optcase cases[] = {
        {{}, options::play, "quorvane.bmp", true, {}, ""},
        {{"a", "bc"}, options::play, "quorvane.bmp", true, {"a", "bc"}, ""},
        {{"x", "--classic", "-y", "-"}, options::play, "quorvane-classic.bmp", true, {"x", "-y", "-"}, ""},
        {{"--cards=sets/mine.bmp"}, options::play, "sets/mine.bmp", false, {}, ""},
        {{"--cards=/abs/a=b.bmp"}, options::play, "/abs/a=b.bmp", false, {}, ""},
        {{"--cards=~/sets/my~1.bmp"}, options::play, "~/sets/my~1.bmp", false, {}, ""},  // as given, not expanded
        {{"--classic", "--cards=mine.bmp"}, options::play, "mine.bmp", false, {}, ""},
        {{"--cards=mine.bmp", "--classic"}, options::play, "quorvane-classic.bmp", true, {}, ""},
        {{"--", "--help", "--bogus", "--"}, options::play, "quorvane.bmp", true, {"--help", "--bogus", "--"}, ""},
        {{"--help"}, options::help, "", true, {}, ""},
        {{"a", "--version"}, options::version, "", true, {"a"}, ""},
        {{"--version", "--help"}, options::help, "", true, {}, ""},
        {{"--help", "--version"}, options::help, "", true, {}, ""},
        {{"--bogus"}, options::refused, "", true, {}, "quorvane: unknown option --bogus" + unknown},
        {{"--bogus=1", "--worse"}, options::refused, "", true, {}, "quorvane: unknown option --bogus" + unknown},
        {{"--help", "--Help"}, options::refused, "", true, {}, "quorvane: unknown option --Help" + unknown},
        // The order of the words never matters: a refusal anywhere wins, and names the first.
        {{"--x", "--help"}, options::refused, "", true, {}, "quorvane: unknown option --x" + unknown},
        {{"--x", "--version"}, options::refused, "", true, {}, "quorvane: unknown option --x" + unknown},
        {{"--version", "--y", "--x"}, options::refused, "", true, {}, "quorvane: unknown option --y" + unknown},
        {{"--cards", "--x", "-h"}, options::refused, "", true, {}, "quorvane: --cards needs a value: --cards=FILE"},
        {{"-h"}, options::help, "", true, {}, ""},
        {{"a", "-h", "--version"}, options::help, "", true, {"a"}, ""},
        {{"-h", "--bogus"}, options::refused, "", true, {}, "quorvane: unknown option --bogus" + unknown},
        {{"--", "-h"}, options::play, "quorvane.bmp", true, {"-h"}, ""},
        {{"-hx", "-H"}, options::play, "quorvane.bmp", true, {"-hx", "-H"}, ""},
        // The refused word's bytes are shown, never written raw to the terminal.
        {{"--b\xff\x1b[2J\n", "--help"}, options::refused, "", true, {}, "quorvane: unknown option --b\\xff\\x1b[2J\\x0a" + unknown},
        {{"--a\\x41\x7f=\x01"}, options::refused, "", true, {}, "quorvane: unknown option --a\\\\x41\\x7f" + unknown},
        {{"--cards"}, options::refused, "", true, {}, "quorvane: --cards needs a value: --cards=FILE"},
        {{"--classic=yes"}, options::refused, "", true, {}, "quorvane: --classic takes no value"},
        {{"-h=1"}, options::play, "quorvane.bmp", true, {"-h=1"}, ""},
        {{"--version=2"}, options::refused, "", true, {}, "quorvane: --version takes no value"},
    };
    for (const optcase& k : cases) {
        std::string line;
        for (const std::string& w : k.words) line += " " + w;
        SCOPED_TRACE("quorvane" + line);
        options o = read(k.words);
        EXPECT_EQ(o.action, k.action);
        EXPECT_EQ(o.error, k.error);
        if (k.action == options::play) {
            EXPECT_EQ(o.cards.file, k.file);
            EXPECT_EQ(o.cards.lookup, k.lookup);
            // No option changes the data folder, so it must equal the program's default even when
            // --cards turns the lookup off.
            EXPECT_EQ(o.cards.datadir, game::cards.datadir);
        }
        // The program's name stays in front of the remaining words, because the runtime is later
        // given them as a whole argument vector.
        std::vector<std::string> rest{"quorvane"};
        rest.insert(rest.end(), k.rest.begin(), k.rest.end());
        if (k.action != options::refused) {
            EXPECT_EQ(o.rest, rest);
        }
    }
}

// A path the file device would read as another name is refused rather than opened as that
// other file.
TEST(Options, APathTheGameCannotOpenAsGivenIsRefused) {
    // Each path breaks one rule: empty, a blank, a comma, bytes beyond ASCII, a control character,
    // and 256 characters, one more than is allowed.
    for (const std::string& path : std::vector<std::string>{"", "my cards.bmp", "a,b.bmp", "k\xc3\xa4rten.bmp", "tab\t.bmp", std::string(256, 'a')}) {
        SCOPED_TRACE(path);
        options o = read({"--cards=" + path});
        EXPECT_EQ(o.action, options::refused);
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        EXPECT_EQ(o.error.rfind("quorvane: --cards: ", 0), 0u) << o.error;
        // The message carries no line end of its own; the one on the terminal comes from answer.
        EXPECT_EQ(o.error.find('\n'), std::string::npos);
    }
    // The longest path accepted. The test makes no file of that name: a missing sheet shows only
    // when the game starts.
    EXPECT_EQ(read({"--cards=" + std::string(255, 'a')}).action, options::play);
}

// What --help tells a player, in both programs, and what each answer writes where.
TEST(Options, HelpVersionAndRefusalAnswerBeforeTheGame) {
    for (const game::program* p : {&game::consoleprogram, &game::windowprogram}) {
        std::string name = p->name;
        SCOPED_TRACE(name);
        std::string help = game::helptext(*p);
        // The plain literals are wrapped in std::string because a loop over a braced list needs
        // all its elements to be of one type. The blanks around an option's name tie the match to
        // its own row in the list rather than to a mention in the text.
        for (const std::string& says :
             {"Usage: " + name + " ", std::string("Click a face-up card"), std::string("U undoes"), std::string("D deals"),
              std::string("X or Esc ends"), std::string("  --classic "), std::string("quorvane-classic.bmp"),
              std::string("  --cards=FILE "), std::string("  -h, --help "), std::string("  --version "),
              "quorvane.bmp, or quorvane-classic.bmp with --classic,\nlooked for in the working folder first, then in " +
                  game::cards.datadir + ".\n"})
            EXPECT_NE(help.find(says), std::string::npos) << says << "\n" << help;
        // Comparing two truth values checks both directions: F11 must be in the window program's
        // help and absent from the console's.
        EXPECT_EQ(help.find("F11") != std::string::npos, p == &game::windowprogram);

        struct answercase {
            std::vector<std::string> words;
            // What answer returns: 0 after help or version on standard output, 2 after a refusal
            // on standard error, and -1 with nothing written when the game is to be played.
            int status;
            std::string out, err;
        };
        const answercase cases[] = {
            {{"--help"}, 0, help, ""},
            {{"-h"}, 0, help, ""},
            {{"--version"}, 0, game::versiontext(*p), ""},
            {{"--nope"}, 2, "", name + ": unknown option --nope (" + name + " --help lists the options)\n"},
            {{"--nope", "--help"}, 2, "", name + ": unknown option --nope (" + name + " --help lists the options)\n"},
            {{"play", "on"}, -1, "", ""},
        };
        for (const answercase& k : cases) {
            SCOPED_TRACE(k.words[0]);
            options o = read(k.words, *p);
            // The capture surrounds answer alone. Both streams are fetched before the first
            // expectation, since a failure reported during the capture would land in the captured
            // text instead of the test's log.
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            int status = game::answer(o, *p);
            std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(status, k.status);
            EXPECT_EQ(out, k.out);
            EXPECT_EQ(err, k.err);
        }
        std::string version = game::versiontext(*p);
        EXPECT_EQ(version.rfind(name + " ", 0), 0u) << version;
        // Name, blank and line end make up name.size() + 2 characters, so a longer text has at
        // least one character of version between them.
        EXPECT_GT(version.size(), name.size() + 2);
        // The first line end must also be the last character.
        EXPECT_EQ(version.find('\n'), version.size() - 1) << "one line";
    }
}

// Only the console game has more than one way to show its picture: the window refuses the
// option, and --help names it only where it exists.
TEST(Options, TheConsoleGameChoosesItsDisplayTheWindowHasNone) {
    struct displaycase {
        std::vector<std::string> words;
        const game::program* p;
        options::what action;
        std::string display, error;
    };
    const std::string window = "quorvane-window: unknown option --display (quorvane-window --help lists the options)";
    // The last --display wins. Without one the display stays empty, which leaves the choice to the
    // environment. An empty value and a missing one are refused with different messages.
    const displaycase cases[] = {
        {{}, &game::consoleprogram, options::play, "", ""},
        {{"--display=kms"}, &game::consoleprogram, options::play, "kms", ""},
        {{"--display=fbdev"}, &game::consoleprogram, options::play, "fbdev", ""},
        {{"--display=kms", "--display=shadow"}, &game::consoleprogram, options::play, "shadow", ""},
        {{"--display=drm"}, &game::consoleprogram, options::refused, "", "quorvane: --display: WAY is kms, fbdev or shadow"},
        {{"--display="}, &game::consoleprogram, options::refused, "", "quorvane: --display: WAY is kms, fbdev or shadow"},
        {{"--display"}, &game::consoleprogram, options::refused, "", "quorvane: --display needs a value: --display=WAY"},
        {{"--display=kms"}, &game::windowprogram, options::refused, "", window},
    };
    for (const displaycase& k : cases) {
        // The row without options has no last word, and back() on an empty vector is undefined.
        SCOPED_TRACE(std::string(k.p->name) + (k.words.empty() ? "" : " " + k.words.back()));
        options o = read(k.words, *k.p);
        EXPECT_EQ(o.action, k.action);
        EXPECT_EQ(o.error, k.error);
        if (k.action == options::play) {
            EXPECT_EQ(o.display, k.display);
        }
    }
    EXPECT_NE(game::helptext(game::consoleprogram).find("  --display=WAY "), std::string::npos);
    EXPECT_NE(game::helptext(game::consoleprogram).find("QUORVANE_DISPLAY=WAY"), std::string::npos);
    // Searched without the blanks, so that any mention at all fails.
    EXPECT_EQ(game::helptext(game::windowprogram).find("--display"), std::string::npos);
}

// The words that are not ours reach the runtime's string device as before, each with a blank.
std::string stringdevice;
// Runs in the game's place and appends what unit 8 delivers, up to the value 26, which is not
// stored. The text leaves through the global, as the return value is only a status.
nat::word readstringdevice() {
    nat::intr13(8);
    for (nat::word c; (c = nat::intr7(8)) != 26;) stringdevice += static_cast<char>(c);
    return 0;
}

// Of the five words, --classic is consumed and "--" dropped; --x comes after "--" and so passes as
// a plain word.
TEST(Options, EveryOtherWordGoesOnToTheRuntime) {
    options o = read({"a", "--classic", "bc", "--", "--x"});
    std::vector<char*> argv = o.argv();
    // Five entries: the name, a, bc, --x and the closing null. The assertion stops the test before
    // back() could be called on an empty vector.
    ASSERT_EQ(argv.size(), 5u);
    EXPECT_EQ(argv.back(), nullptr);
    nat::sim m;
    // The reader only appends, so text from an earlier run in the same process would remain in
    // front.
    stringdevice.clear();
    EXPECT_EQ(nat::run(o.argc(), argv.data(), m, readstringdevice), 0);
    // The program's name is not part of the text, and the last word has its blank too.
    EXPECT_EQ(stringdevice, "a bc --x ");
}

}  // namespace
