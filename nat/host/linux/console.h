// The console session: what the game borrows of the virtual terminal it runs on, and how all
// of it goes back. A decorator of the real host (a relay: every request it does not answer
// itself passes on unchanged): it notes what the game made of the display (mode, colour map,
// pan, mappings, terminal modes) so that it can be put back after a VT switch or a stop, and
// keeps the device the other VT's while that one shows.
//
// The life of a session, on standard input being a VT (off one, only the terminal modes):
//   save()     before anything changes: terminal modes, KD and keyboard mode, VT mode, the
//              framebuffer's variable information (with its pan offset) and colour map;
//   take()     KD_GRAPHICS, so that the kernel draws no text, cursor or message over the
//              picture; VT_PROCESS, so that a VT switch asks first; the signal handlers;
//   restore()  all of it back: from the normal end, from giveback() at the start of the
//              runtime's shutdown (so the error report is readable), from the handlers of fatal
//              and terminating signals, from std::terminate, and in the watcher process after
//              the game ended whatever ended it.
//
// The VT release and acquire, a stop and a continue only raise flags in their handlers; the
// work is done by service(), which runs at one place: the safe point on top of the stack
// (nat/host/linux/stack.h), before a request of the runtime goes down and after a blocking one
// comes back. No decorator's request is on the way then, so a release or acquire action that
// another display path joins through hook() never runs inside a request of that path. Its
// restore action runs wherever restore() does (before KD_TEXT), a signal handler included, so
// it may only make async-signal-safe calls.
#pragma once

#include "nat/host/relay.h"

#include <csignal>
#include <cstdint>

namespace nat {

// What the session saves and puts back, field by field.
struct consolestate {
    bool tty = false;          // standard input is a terminal: its modes were read
    bool vt = false;           // ... a virtual terminal: KDGETMODE answered
    termios tio{};
    int kdmode = 0;            // KD_TEXT as a rule
    int kbmode = 0;
    vt_mode vtmode{};
    int fbfd = -1;             // the session's own handle of the framebuffer, kept open
    bool havevar = false;
    fb_var_screeninfo var{};   // geometry, depth and pan offset
    unsigned cmaplen = 0;      // colour map entries read: 256, 16 (DRM emulation) or 0
    std::uint16_t red[256] = {}, green[256] = {}, blue[256] = {};
    // No request tells whether the console's cursor shows; a shell leaves it showing, and an
    // ESC [ ? 25 l stays in force after KD_TEXT, so showing is what goes back.
    bool cursor = true;
};

struct consolehooks {
    void* ctx = nullptr;
    void (*release)(void* ctx) = nullptr;  // the VT is left: stop showing
    void (*acquire)(void* ctx) = nullptr;  // the VT is back: show the whole current picture
    void (*restore)(void* ctx) = nullptr;  // the console goes back; async-signal-safe only
};

// Everything of a session that a signal handler reads or writes, and nothing else: the fatal
// handlers give the console back from it, the deferred ones raise its flags, the watcher's pass
// signals on to the game it names. Fields set in ordinary context are set before the handlers
// that read them are installed, or are plain flags whose stale value only delays a step.
struct signalstate {
    consolestate saved;             // what restore() puts back
    consolehooks hooks[4];          // other display paths' actions; restore runs in handlers
    int nhooks = 0;
    bool taken = false;             // take() ran: the handlers are the session's
    bool givenback = false;         // the console is the user's again; the device is left alone
    bool away = false;              // another VT shows: its mode and colours are not ours
    // Raised by the deferred handlers for service(); pending says that one of the others is.
    volatile std::sig_atomic_t pending = 0, released = 0, acquired = 0, stopped = 0, continued = 0;
    int game = 0;                   // the watcher's child, which runs the game; 0 elsewhere
};

// The signals a session answers: these restore and end the process by the same signal ...
extern const int fatalsignals[9];
// ... and these leave work for the safe point: VT release and acquire, stop and continue.
constexpr int relsig = SIGUSR1;
constexpr int acqsig = SIGUSR2;

class console : public relay {
public:
    explicit console(host& inner);
    ~console() override;
    console(const console&) = delete;
    console& operator=(const console&) = delete;

    void save();
    void take();
    void restore();  // idempotent; async-signal-safe when the inner host's calls are
    bool hook(const consolehooks& h);  // false when the table is full

    // What the signal handlers left to do; the safe point calls it (and a test may).
    void service();
    // A signal raised work that service() has not done yet.
    bool due() const { return sig.pending != 0; }

    const consolestate& saved() const { return sig.saved; }
    bool away() const { return sig.away; }  // another VT shows

    // What std::terminate runs while a session is taken (and what a test calls for it).
    static void terminated();

    // The watcher's side (watch.cpp): the game's process, to which forward() passes the
    // signal it is installed for.
    void watching(int game);
    static void forward(int signo);

    // ---- host: the requests the session answers or notes ----
    int fbgetvar(int fd, fb_var_screeninfo& v) override;
    int fbputvar(int fd, fb_var_screeninfo& v) override;
    int fbputcmap(int fd, const fb_cmap& c) override;
    int fbpan(int fd, const fb_var_screeninfo& v) override;
    int fbblank(int fd, int blank) override;
    void* fbmap(int fd, std::size_t len) override;
    void fbunmap(void* p, std::size_t len) override;
    int miceread(int fd, std::uint8_t* buf, int n) override;
    int tcset(const termios& t) override;
    void giveback() override;

private:
    static void onfatal(int signo);
    static void ondeferred(int signo);
    void leaving();
    void coming();
    void stopping();
    void resumed();
    void retake();
    bool shown();
    void putconsole();
    void putgame();
    void aside();
    void back();
    void runhooks(void (*consolehooks::*which)(void*));
    bool ours() const { return sig.taken && sig.saved.vt && !sig.givenback; }
    bool refused() const { return sig.taken && sig.saved.vt && sig.givenback; }

    signalstate sig;

    // What the game made of the display, to be put back after a switch or a stop.
    struct display {
        bool havevar = false;
        fb_var_screeninfo var{};
        bool panned = false;
        fb_var_screeninfo pan{};
        unsigned cmaplen = 0;  // entries 0 .. cmaplen-1 were put
        std::uint16_t red[256] = {}, green[256] = {}, blue[256] = {};
        bool havetio = false;
        termios tio{};
    } game;

    struct mapping {
        void* p = nullptr;
        std::size_t len = 0;
        bool aside = false;
    } maps[8];
};

// The top of the console game's stack: before a request of the runtime goes down (and after a
// blocking one comes back) the session does what its signal handlers left to do. A blocking
// terminal request that a signal interrupted is made again once that work is done.
class safepoint : public relay {
public:
    safepoint(host& below, console& session) : relay(below), s(session) {}

    int readbyte(std::uint8_t& c) override;
    int writebyte(std::uint8_t c) override;
    long fileread(int fd, void* buf, std::size_t n) override;
    long filewrite(int fd, const void* buf, std::size_t n) override;
    int idlewait(int micefd, int touchfd, int timeout_ms) override;
    void nap(int us) override;
    // Called from the child-ended handler, or pure: nothing here may wait for the session.
    void localtime(std::time_t t, std::tm& out) override { in.localtime(t, out); }
    void onchildended(void (*handler)(int)) override { in.onchildended(handler); }
    int reapchild() override { return in.reapchild(); }

protected:
    void before() override { s.service(); }

private:
    bool again(long result);
    console& s;
};

}  // namespace nat
