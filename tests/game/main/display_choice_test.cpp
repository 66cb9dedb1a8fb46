// Which way the console game shows its picture when both the command line and the environment
// name one: --display is the player's word for this run and wins over QUORVANE_DISPLAY, which
// is looked at only without it, and then checked like the option.
#include "game/main/options.h"
#include "nat/host/kms/kms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

game::options read(std::vector<std::string> words) {
    words.insert(words.begin(), "quorvane");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return game::readoptions(static_cast<int>(words.size()), argv.data(), game::consoleprogram);
}

TEST(DisplayChoice, TheOptionWinsOverTheEnvironmentWhichIsCheckedWithoutIt) {
    struct row {
        std::vector<std::string> words;
        const char* env;        // QUORVANE_DISPLAY, or nullptr when unset
        bool ok;                // the way named is one there is
        nat::display want;
    };
    const row rows[] = {
        {{}, nullptr, true, nat::display::automatic},
        {{}, "", true, nat::display::automatic},
        {{}, "shadow", true, nat::display::shadow},
        {{}, "drm", false, nat::display::automatic},
        {{"--display=fbdev"}, "shadow", true, nat::display::fbdev},
        {{"--display=kms"}, "drm", true, nat::display::kms},
        {{"--display=shadow"}, nullptr, true, nat::display::shadow},
    };
    for (const row& r : rows) {
        std::string what = (r.words.empty() ? std::string("no option") : r.words.front()) + ", QUORVANE_DISPLAY=" +
                           (r.env ? r.env : "(unset)");
        SCOPED_TRACE(what);
        game::options o = read(r.words);
        ASSERT_EQ(o.action, game::options::play);
        nat::display d = nat::display::automatic;
        EXPECT_EQ(nat::displaynamed(game::displayway(o, r.env), d), r.ok);
        if (r.ok) {
            EXPECT_EQ(d, r.want);
        }
    }
}

}  // namespace
