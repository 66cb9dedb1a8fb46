// The console game: the real system calls under the runtime, the solitaire on top. A console
// that does not take the game's mode is given a converted picture of it.
#include "game/game.h"
#include "nat/host/linux/linux.h"
#include "nat/host/shadow/shadow.h"

int main(int argc, char** argv) {
    nat::linuxhost real;
    nat::shadowed host(real);
    return nat::run(argc, argv, host, game::progrm);
}
