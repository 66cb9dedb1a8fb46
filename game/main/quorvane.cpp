// The console game: the real system calls under the runtime, the solitaire on top.
#include "game/game.h"
#include "nat/host/linux/linux.h"

int main(int argc, char** argv) {
    nat::linuxhost host;
    return nat::run(argc, argv, host, game::progrm);
}
