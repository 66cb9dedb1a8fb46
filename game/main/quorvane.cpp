// The console game: the real system calls under the runtime, the solitaire on top. A console
// that does not take the game's mode is given a converted picture of it.
#include "game/game.h"
#include "game/main/options.h"
#include "nat/host/linux/linux.h"
#include "nat/host/shadow/shadow.h"

int main(int argc, char** argv) {
    // --help and --version are answered before anything of the terminal or the screen is
    // touched.
    game::options opts = game::readoptions(argc, argv, game::consoleprogram);
    if (int status = game::answer(opts, game::consoleprogram); status >= 0) return status;
    game::cards = opts.cards;
    std::vector<char*> words = opts.argv();
    nat::linuxhost real;
    nat::shadowed host(real);
    return nat::run(opts.argc(), words.data(), host, game::progrm);
}
