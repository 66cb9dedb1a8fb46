// The console game: the real system calls under the runtime, the solitaire on top. A console
// that does not take the game's mode is given a converted picture of it. On a VT the game
// borrows the console for its picture and gives it back on every way out; the process the
// shell started stays behind as the watcher that gives it back even after SIGKILL.
#include "game/game.h"
#include "game/main/options.h"
#include "nat/host/linux/console.h"
#include "nat/host/linux/linux.h"
#include "nat/host/linux/refusals.h"
#include "nat/host/linux/watch.h"
#include "nat/host/shadow/shadow.h"

int main(int argc, char** argv) {
    // --help and --version are answered before anything of the terminal or the screen is
    // touched.
    game::options opts = game::readoptions(argc, argv, game::consoleprogram);
    if (int status = game::answer(opts, game::consoleprogram); status >= 0) return status;
    game::cards = opts.cards;
    std::vector<char*> words = opts.argv();
    nat::linuxhost real;
    nat::console session(real);
    session.save();
    nat::watch(session);
    session.take();
    nat::shadowed host(session);
    session.hook({&host, [](void* s) { static_cast<nat::shadowed*>(s)->pause(); },
                  [](void* s) { static_cast<nat::shadowed*>(s)->resume(); }, nullptr});
    int status = nat::run(opts.argc(), words.data(), host, game::progrm);
    session.restore();
    nat::tellrefusals(real);  // a device that refused the user: which, why, and what to do
    return status;
}
