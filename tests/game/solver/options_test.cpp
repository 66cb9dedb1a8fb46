// The solver's options on the command line, and what --help says of them and of H.
#include "game/main/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds an argv as main would get it: the program's name goes in front and a null pointer ends
// it, not counted in argc. The words are taken by value because data() must point at writable
// strings that live until readoptions returns.
game::options read(std::vector<std::string> words, const game::program& p = game::consoleprogram) {
    words.insert(words.begin(), p.name);
    // The pointers are collected only after the insert, which may move the strings and leave
    // earlier pointers dangling.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return game::readoptions(static_cast<int>(words.size()), argv.data(), p);
}

TEST(SolverOptions, WinnableAndTellLostAreTakenByBothPrograms) {
    for (const game::program* p : {&game::consoleprogram, &game::windowprogram}) {
        game::options none = read({"x"}, *p);
        EXPECT_FALSE(none.winnable);
        EXPECT_FALSE(none.telllost);
        // An option on each side of the plain word shows that order doesn't matter; rest keeps the
        // program's name and "x" only.
        game::options both = read({"--tell-lost", "x", "--winnable"}, *p);
        EXPECT_EQ(both.action, game::options::play);
        EXPECT_TRUE(both.winnable);
        EXPECT_TRUE(both.telllost);
        EXPECT_EQ(both.rest, (std::vector<std::string>{p->name, "x"}));
        game::options valued = read({"--winnable=yes"}, *p);
        EXPECT_EQ(valued.action, game::options::refused);
        EXPECT_EQ(valued.error, std::string(p->name) + ": --winnable takes no value");
    }
}

TEST(SolverOptions, HelpNamesTheHintKeyAndBothOptions) {
    std::string help = game::helptext(game::consoleprogram);
    EXPECT_NE(help.find("H shows a hint on the message line"), std::string::npos);
    EXPECT_NE(help.find("\n  --winnable      deal only deals that the solver proves can be won"), std::string::npos);
    EXPECT_NE(help.find("\n  --tell-lost     say on the message line, once,"), std::string::npos);
    // end - at leaves out the newline, so a line of 96 characters passes and one of 97 fails.
    for (std::size_t at = 0, end; at < help.size(); at = end + 1) {
        end = help.find('\n', at);
        EXPECT_LE(end - at, 96u) << help.substr(at, end - at);
    }
}

}  // namespace
