// The console game: the real system calls under the runtime, the solitaire on top. The picture
// goes to the monitor through mode setting where the card can be had; else to the framebuffer
// itself when it takes the game's mode; else a converted picture of it goes to the framebuffer.
// --display=WAY, or QUORVANE_DISPLAY=WAY, forces one of them (kms, fbdev or shadow).
#include "game/game.h"
#include "game/main/options.h"
#include "nat/host/drm/drm.h"
#include "nat/host/kms/kms.h"
#include "nat/host/linux/linux.h"
#include "nat/host/shadow/shadow.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    // --help and --version are answered before anything of the terminal or the screen is
    // touched.
    game::options opts = game::readoptions(argc, argv, game::consoleprogram);
    if (int status = game::answer(opts, game::consoleprogram); status >= 0) return status;
    nat::display want = nat::display::automatic;
    const char* way = opts.display.empty() ? std::getenv("QUORVANE_DISPLAY") : opts.display.c_str();
    if (!nat::displaynamed(way, want)) {
        std::fputs("quorvane: QUORVANE_DISPLAY must be kms, fbdev or shadow\n", stderr);
        return 2;
    }
    game::cards = opts.cards;
    std::vector<char*> words = opts.argv();
    nat::linuxhost real;
    nat::shadowed shadow(real, want == nat::display::shadow);
    nat::host& framebuffer = want == nat::display::fbdev ? static_cast<nat::host&>(real) : shadow;
    nat::drmcard card;
    int status = 0;
    std::string notes;
    {
        nat::kmshost host(card, framebuffer, want);
        status = nat::run(opts.argc(), words.data(), host, game::progrm);
        notes = host.notes();
    }
    std::fputs(notes.c_str(), stderr);
    return status;
}
