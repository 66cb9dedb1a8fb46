// The console game: the real system calls under the runtime, the solitaire on top. The picture
// goes to the monitor through mode setting where the card can be had; else to the framebuffer
// itself when it takes the game's mode; else a converted picture of it goes to the framebuffer.
// QUORVANE_DISPLAY=kms|fbdev|shadow forces one of them.
#include "game/game.h"
#include "nat/host/drm/drm.h"
#include "nat/host/kms/kms.h"
#include "nat/host/linux/linux.h"
#include "nat/host/shadow/shadow.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    nat::display want = nat::display::automatic;
    if (!nat::displaynamed(std::getenv("QUORVANE_DISPLAY"), want)) {
        std::fputs("quorvane: QUORVANE_DISPLAY must be kms, fbdev or shadow\n", stderr);
        return 2;
    }
    nat::linuxhost real;
    nat::shadowed shadow(real, want == nat::display::shadow);
    nat::host& framebuffer = want == nat::display::fbdev ? static_cast<nat::host&>(real) : shadow;
    nat::drmcard card;
    int status = 0;
    std::string notes;
    {
        nat::kmshost host(card, framebuffer, want);
        status = nat::run(argc, argv, host, game::progrm);
        notes = host.notes();
    }
    std::fputs(notes.c_str(), stderr);
    return status;
}
