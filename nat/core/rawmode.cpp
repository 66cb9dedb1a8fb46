// Raw mode for standard input: keys arrive byte by byte, unechoed, Ctrl-C as the byte 3.
#include "nat/internal.h"

namespace nat {

termios rawmode(termios t) {
    t.c_lflag &= ~tcflag_t(ISIG | ICANON | ECHO | IEXTEN);
    t.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    // A written line feed still reaches the screen as carriage return and line feed.
    t.c_oflag = OPOST | ONLCR;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    return t;
}

void setraw() {
    termios t{};
    hw().tcget(t);
    hw().tcset(rawmode(t));
}

}  // namespace nat
