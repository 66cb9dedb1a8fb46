#include "nat/host/linux/console.h"

#include <linux/kd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <initializer_list>

namespace nat {

const int fatalsignals[9] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

namespace {

// The session whose handlers are installed: there is one per process.
console* current = nullptr;

constexpr char showcursor[] = "\x1b[?25h";

// A colour map request over the session's own tables.
fb_cmap cmapof(unsigned len, std::uint16_t* r, std::uint16_t* g, std::uint16_t* b) {
    fb_cmap c{};
    c.start = 0;
    c.len = len;
    c.red = r;
    c.green = g;
    c.blue = b;
    return c;
}

}  // namespace

console::console(host& inner) : in(inner) {}

console::~console() {
    if (current == this) current = nullptr;
    if (state.fbfd >= 0) in.fbclose(state.fbfd);
}

// ---- saving, taking, giving back ----

void console::save() {
    state = consolestate{};
    state.tty = in.tcget(state.tio) == 0;
    int mode = 0;
    if (in.kdgetmode(mode) != 0) return;  // not a VT: nothing of the console is touched
    state.vt = true;
    state.kdmode = mode;
    in.kbgetmode(state.kbmode);
    in.vtgetmode(state.vtmode);
    state.fbfd = in.fbopen();
    if (state.fbfd < 0) return;
    state.havevar = in.fbgetvar(state.fbfd, state.var) == 0;
    // DRM emulation hands out all 256 entries of a map it keeps only 16 of; an indexed device
    // that answers fewer keeps what it answers.
    for (unsigned len : {256u, 16u}) {
        fb_cmap c = cmapof(len, state.red, state.green, state.blue);
        if (in.fbgetcmap(state.fbfd, c) == 0) {
            state.cmaplen = len;
            break;
        }
    }
}

void console::take() {
    current = this;
    taken = true;
    givenback = false;
    // A closed standard output must not end the game: its writes fail instead.
    in.onsignal(SIGPIPE, SIG_IGN, true);
    for (int sig : fatalsignals) in.onsignal(sig, onfatal, true);
    // Without restarting, a blocking read or write returns at once, and the work gets done.
    for (int sig : {relsig, acqsig, SIGTSTP, SIGCONT}) in.onsignal(sig, ondeferred, false);
    std::set_terminate(terminated);
    if (!state.vt) return;
    std::copy(state.red, state.red + 256, game.red);
    std::copy(state.green, state.green + 256, game.green);
    std::copy(state.blue, state.blue + 256, game.blue);
    in.kdsetmode(KD_GRAPHICS);
    vt_mode m{};
    m.mode = VT_PROCESS;
    m.relsig = relsig;
    m.acqsig = acqsig;
    in.vtsetmode(m);
}

void console::restore() {
    // Another display path puts the console's own picture back first (on a KMS card its CRTC),
    // so that the text KD_TEXT brings back shows on it at once.
    for (int i = 0; i < nhooks; i++)
        if (hooks[i].restore) hooks[i].restore(hooks[i].ctx);
    if (state.vt) {
        in.kdsetmode(state.kdmode);  // first: whatever follows is readable text again
        // Away, the device is another VT's; it set its own mode and colours.
        if (!gone && state.fbfd >= 0) {
            if (state.havevar) {
                fb_var_screeninfo v = state.var;
                in.fbputvar(state.fbfd, v);
                in.fbpan(state.fbfd, state.var);
            }
            fb_cmap c = cmapof(state.cmaplen, state.red, state.green, state.blue);
            if (state.cmaplen && in.fbputcmap(state.fbfd, c) != 0 && state.cmaplen > 16) {
                c.len = 16;
                in.fbputcmap(state.fbfd, c);
            }
        }
        in.kbsetmode(state.kbmode);
        in.vtsetmode(state.vtmode);
    }
    if (state.tty) in.tcset(state.tio);
    if (state.vt && state.cursor) in.vtwrite(showcursor, sizeof showcursor - 1);
}

// Whatever the shutdown draws from here on (the pointer taken off) lands in ordinary memory,
// and the device keeps the console's text.
void console::giveback() {
    if (!taken || givenback) return;
    aside();
    restore();
    givenback = true;
}

bool console::hook(const consolehooks& h) {
    if (nhooks == static_cast<int>(sizeof hooks / sizeof hooks[0])) return false;
    hooks[nhooks++] = h;
    return true;
}

void console::terminated() {
    if (current) {
        current->restore();
        current->in.resignal(SIGABRT);
    }
    std::abort();
}

// ---- signals ----

void console::onfatal(int sig) {
    if (!current) {
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    current->restore();
    current->in.resignal(sig);
}

void console::ondeferred(int sig) {
    if (!current) return;
    if (sig == relsig) current->released = 1;
    if (sig == acqsig) current->acquired = 1;
    if (sig == SIGTSTP) current->stopped = 1;
    if (sig == SIGCONT) current->continued = 1;
    current->pending = 1;
}

// Runs at the start of every host call. A flag raised while this runs is seen at the next call.
void console::service() {
    if (!pending) return;
    pending = 0;
    if (stopped) {
        stopped = 0;
        stopping();
    }
    if (continued) {
        continued = 0;
        // Stopped from outside (SIGSTOP), the device may have been the console's meanwhile.
        if (ours() && !gone) {
            putgame();
            runhooks(&consolehooks::acquire);
        }
    }
    if (released) {
        released = 0;
        leaving();
    }
    if (acquired) {
        acquired = 0;
        coming();
    }
}

// The release is answered at once: the picture goes on in memory the screen does not show.
void console::leaving() {
    if (ours() && !gone) {
        aside();
        runhooks(&consolehooks::release);
        gone = true;
    }
    in.vtreldisp(1);
}

// Nothing is put back by the kernel: mode, colours, pan and the whole picture are ours to show.
void console::coming() {
    in.vtreldisp(VT_ACKACQ);
    if (!gone) return;
    gone = false;
    if (!ours()) return;
    putgame();
    back();
    runhooks(&consolehooks::acquire);
}

// Off a VT only the terminal's modes go back while stopped, and are taken again.
void console::stopping() {
    bool mine = ours();
    if (mine) {
        aside();
        if (!gone) runhooks(&consolehooks::release);
    }
    if (taken && !givenback) restore();
    in.resignal(SIGTSTP);  // returns once the process is continued
    in.onsignal(SIGTSTP, ondeferred, false);
    if (!taken || givenback) return;
    if (game.havetio) in.tcset(game.tio);
    if (!mine) return;
    in.kdsetmode(KD_GRAPHICS);
    vt_mode m{};
    m.mode = VT_PROCESS;
    m.relsig = relsig;
    m.acqsig = acqsig;
    in.vtsetmode(m);
    if (gone) return;
    putgame();
    back();
    runhooks(&consolehooks::acquire);
}

void console::putgame() {
    if (state.fbfd < 0) return;
    if (game.havevar) {
        fb_var_screeninfo v = game.var;
        in.fbputvar(state.fbfd, v);
    }
    if (game.cmaplen) {
        fb_cmap c = cmapof(game.cmaplen, game.red, game.green, game.blue);
        in.fbputcmap(state.fbfd, c);
    }
    if (game.panned) in.fbpan(state.fbfd, game.pan);
}

void console::aside() {
    for (auto& m : maps)
        if (m.p && !m.aside && in.fbaside(m.p, m.len) == 0) m.aside = true;
}

void console::back() {
    for (auto& m : maps)
        if (m.p && m.aside && in.fbback(state.fbfd, m.p, m.len) == 0) m.aside = false;
}

void console::runhooks(void (*consolehooks::*which)(void*)) {
    for (int i = 0; i < nhooks; i++)
        if (hooks[i].*which) (hooks[i].*which)(hooks[i].ctx);
}

}  // namespace nat
