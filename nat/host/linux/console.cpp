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

console::console(host& inner) : relay(inner) {}

// The handlers go with the session: one left behind would find no session to restore.
console::~console() {
    if (current == this) {
        if (sig.taken) {
            for (int s : fatalsignals) in.onsignal(s, nullptr, true);
            for (int s : {relsig, acqsig, SIGTSTP, SIGCONT}) in.onsignal(s, nullptr, true);
        }
        current = nullptr;
    }
    if (sig.saved.fbfd >= 0) in.fbclose(sig.saved.fbfd);
}

// ---- saving, taking, giving back ----

void console::save() {
    consolestate& state = sig.saved;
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
    sig.taken = true;
    sig.givenback = false;
    // A closed standard output must not end the game: its writes fail instead.
    in.onsignal(SIGPIPE, SIG_IGN, true);
    for (int s : fatalsignals) in.onsignal(s, onfatal, true);
    // Without restarting, a blocking read or write returns at once, and the work gets done.
    for (int s : {relsig, acqsig, SIGTSTP, SIGCONT}) in.onsignal(s, ondeferred, false);
    std::set_terminate(terminated);
    if (!sig.saved.vt) return;
    std::copy(sig.saved.red, sig.saved.red + 256, game.red);
    std::copy(sig.saved.green, sig.saved.green + 256, game.green);
    std::copy(sig.saved.blue, sig.saved.blue + 256, game.blue);
    retake();
}

// KD_GRAPHICS and VT_PROCESS: the console the game's, switches asked first.
void console::retake() {
    in.kdsetmode(KD_GRAPHICS);
    vt_mode m{};
    m.mode = VT_PROCESS;
    m.relsig = relsig;
    m.acqsig = acqsig;
    in.vtsetmode(m);
}

void console::restore() {
    const consolestate& state = sig.saved;
    // The terminal's modes first: after the watcher is killed outright the shell takes the
    // terminal back at once, and its line editor keeps whatever modes it finds then. The game
    // is by then in a background group that the terminal refuses (EIO, or a stop) unless
    // SIGTTOU is ignored; or, where the watcher led the terminal's session, the terminal was
    // hung up, and only a descriptor opened anew answers.
    if (state.tty) {
        in.onsignal(SIGTTOU, SIG_IGN, true);
        if (in.tcset(state.tio) != 0 && in.reopen() == 0) in.tcset(state.tio);
    }
    // Another display path puts the console's own picture back first (on a KMS card its CRTC),
    // so that the text KD_TEXT brings back shows on it at once.
    for (int i = 0; i < sig.nhooks; i++)
        if (sig.hooks[i].restore) sig.hooks[i].restore(sig.hooks[i].ctx);
    if (state.vt) {
        in.kdsetmode(state.kdmode);  // first of the console: whatever follows is readable text
        // While another VT shows, the device is that one's: it set its own mode and colours.
        if (!sig.away && shown()) putconsole();
        in.kbsetmode(state.kbmode);
        in.vtsetmode(state.vtmode);
    }
    // A mode switch hides the cursor, on a VT or a pseudo-terminal alike.
    if (state.tty && state.cursor) in.vtwrite(showcursor, sizeof showcursor - 1);
}

// The console's own mode, pan and colours on the device.
void console::putconsole() {
    consolestate& s = sig.saved;
    if (s.fbfd < 0) return;
    if (s.havevar) {
        fb_var_screeninfo v = s.var;
        in.fbputvar(s.fbfd, v);
        in.fbpan(s.fbfd, s.var);
    }
    fb_cmap c = cmapof(s.cmaplen, s.red, s.green, s.blue);
    if (s.cmaplen && in.fbputcmap(s.fbfd, c) != 0 && s.cmaplen > 16) {
        c.len = 16;
        in.fbputcmap(s.fbfd, c);
    }
}

// Whether our VT shows: the kernel's word where it gives one (a switch made while the game
// was stopped, or while the watcher waits for a game that died away, is seen only there), else
// what the session saw of the switches.
bool console::shown() {
    int active = in.vtactive(), mine = in.vtnumber();
    if (active < 0 || mine < 0) return !sig.away;
    return active == mine;
}

// Whatever the shutdown draws from here on (the pointer taken off) lands in ordinary memory,
// and the device keeps the console's text.
void console::giveback() {
    if (!sig.taken || sig.givenback) return;
    aside();
    restore();
    sig.givenback = true;
}

bool console::hook(const consolehooks& h) {
    if (sig.nhooks == static_cast<int>(sizeof sig.hooks / sizeof sig.hooks[0])) return false;
    sig.hooks[sig.nhooks++] = h;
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

void console::onfatal(int signo) {
    if (!current) {
        signal(signo, SIG_DFL);
        raise(signo);
        return;
    }
    current->restore();
    current->in.resignal(signo);
}

void console::ondeferred(int signo) {
    if (!current) return;
    signalstate& s = current->sig;
    if (signo == relsig) s.released = 1;
    if (signo == acqsig) s.acquired = 1;
    if (signo == SIGTSTP) s.stopped = 1;
    if (signo == SIGCONT) s.continued = 1;
    s.pending = 1;
}

void console::watching(int pid) {
    current = this;
    sig.game = pid;
}

void console::forward(int signo) {
    if (current && current->sig.game > 0) current->in.sendsignal(current->sig.game, signo);
}

// A flag raised while this runs is seen at the next safe point.
void console::service() {
    if (!sig.pending) return;
    sig.pending = 0;
    if (sig.stopped) {
        sig.stopped = 0;
        sig.continued = 0;  // the stop's own continue: stopping() answers it
        stopping();
    }
    if (sig.continued) {
        sig.continued = 0;
        resumed();
    }
    if (sig.released) {
        sig.released = 0;
        leaving();
    }
    if (sig.acquired) {
        sig.acquired = 0;
        coming();
    }
}

// The release is answered at once: the picture goes on in memory the screen does not show. A
// release signal with no switch waiting is refused by the kernel: then the game shows on as
// before.
void console::leaving() {
    if (!ours() || sig.away) {
        in.vtreldisp(1);
        return;
    }
    aside();
    runhooks(&consolehooks::release);
    if (in.vtreldisp(1) != 0) {
        back();
        runhooks(&consolehooks::acquire);
        return;
    }
    sig.away = true;
    // The other VT shows now, in whatever mode the device has: one made for the switch (its first
    // showing) takes the game's, and a driver may keep it in any case. The console's goes back.
    if (game.havevar) putconsole();
}

// Nothing is put back by the kernel: mode, colours, pan and the whole picture are ours to show.
void console::coming() {
    in.vtreldisp(VT_ACKACQ);
    if (!sig.away) return;
    sig.away = false;
    if (!ours()) return;
    putgame();
    back();
    runhooks(&consolehooks::acquire);
}

// A continue with no stop of ours before it: the game was stopped from outside (SIGSTOP, with
// no watcher to turn it into a stop of ours) and another process gave the console back
// meanwhile, or nothing happened to the console at all. Only the first is answered, by taking
// the console again.
void console::resumed() {
    if (!sig.taken || sig.givenback) return;
    int mode = 0;
    bool vtback = ours() && in.kdgetmode(mode) == 0 && mode != KD_GRAPHICS;
    termios now{};
    bool ttyback = game.havetio && in.tcget(now) == 0 &&
                   (now.c_lflag != game.tio.c_lflag || now.c_iflag != game.tio.c_iflag);
    if (!vtback && !ttyback) return;
    if (game.havetio) in.tcset(game.tio);
    if (!vtback) return;
    retake();
    sig.away = !shown();
    if (sig.away) {
        aside();
        runhooks(&consolehooks::release);
        return;
    }
    putgame();
    back();
    runhooks(&consolehooks::acquire);
}

// Off a VT only the terminal's modes go back while stopped, and are taken again. A switch made
// while stopped is seen at the continue: the game then waits, unseen, for its VT to come back.
void console::stopping() {
    bool mine = ours();
    if (mine) {
        aside();
        if (!sig.away) runhooks(&consolehooks::release);
    }
    if (sig.taken && !sig.givenback) restore();
    sig.continued = 0;
    in.resignal(SIGTSTP);  // returns once the process is continued
    // In a group no shell controls (a game started by openvt) the kernel drops a SIGTSTP:
    // SIGSTOP stops there too.
    if (!sig.continued) in.resignal(SIGSTOP);
    sig.continued = 0;
    in.onsignal(SIGTSTP, ondeferred, false);
    in.onsignal(SIGTTOU, nullptr, true);  // continued in the background, a change stops the job
    if (!sig.taken || sig.givenback) return;
    if (game.havetio) in.tcset(game.tio);
    if (!mine) return;
    retake();
    sig.away = !shown();
    if (sig.away) return;
    putgame();
    back();
    runhooks(&consolehooks::acquire);
}

void console::putgame() {
    int fd = sig.saved.fbfd;
    if (fd < 0) return;
    if (game.havevar) {
        fb_var_screeninfo v = game.var;
        in.fbputvar(fd, v);
    }
    if (game.cmaplen) {
        fb_cmap c = cmapof(game.cmaplen, game.red, game.green, game.blue);
        in.fbputcmap(fd, c);
    }
    if (game.panned) in.fbpan(fd, game.pan);
}

void console::aside() {
    for (auto& m : maps)
        if (m.p && !m.aside && in.fbaside(m.p, m.len) == 0) m.aside = true;
}

void console::back() {
    for (auto& m : maps)
        if (m.p && m.aside && in.fbback(sig.saved.fbfd, m.p, m.len) == 0) m.aside = false;
}

void console::runhooks(void (*consolehooks::*which)(void*)) {
    for (int i = 0; i < sig.nhooks; i++)
        if (sig.hooks[i].*which) (sig.hooks[i].*which)(sig.hooks[i].ctx);
}

}  // namespace nat
