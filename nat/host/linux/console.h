// The console session: what the game borrows of the virtual terminal it runs on, and how all
// of it goes back. A decorator of the real host: it passes every call through, notes what the
// game made of the display (mode, colour map, pan, mappings, terminal modes) so that it can
// be put back after a VT switch or a stop, and does at the start of every call what a signal
// handler left for it to do.
//
// The life of a session, on standard input being a VT (off one, only the terminal modes):
//   save()     before anything changes: terminal modes, KD and keyboard mode, VT mode, the
//              framebuffer's variable information (with its pan offset) and colour map;
//   take()     KD_GRAPHICS, so that the kernel draws no text, cursor or message over the
//              picture; VT_PROCESS, so that a VT switch asks first; the signal handlers;
//   restore()  all of it back, KD_TEXT first: from the normal end, from giveback() at the
//              start of the runtime's shutdown (so the error report is readable), from the
//              handlers of fatal and terminating signals, from std::terminate, and in the
//              watcher process after the game ended whatever ended it.
//
// Another display path joins through hook(): its release and acquire actions run in ordinary
// context at the host call after the signal; its restore action runs wherever restore() does
// (before KD_TEXT), a signal handler included, so it may only make async-signal-safe calls.
#pragma once

#include "nat/host/host.h"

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

// The signals a session answers: these restore and end the process by the same signal ...
extern const int fatalsignals[9];
// ... and these leave work for the next host call: VT release and acquire, stop and continue.
constexpr int relsig = SIGUSR1;
constexpr int acqsig = SIGUSR2;

class console : public host {
public:
    explicit console(host& inner);
    ~console() override;
    console(const console&) = delete;
    console& operator=(const console&) = delete;

    void save();
    void take();
    void restore();  // idempotent; async-signal-safe when the inner host's calls are
    bool hook(const consolehooks& h);  // false when the table is full

    const consolestate& saved() const { return state; }
    bool away() const { return gone; }  // another VT shows

    // What std::terminate runs while a session is taken (and what a test calls for it).
    static void terminated();

    // ---- host ----
    int fbopen() override;
    int fbgetvar(int fd, fb_var_screeninfo& v) override;
    int fbputvar(int fd, fb_var_screeninfo& v) override;
    int fbgetfix(int fd, fb_fix_screeninfo& f) override;
    int fbputcmap(int fd, const fb_cmap& c) override;
    int fbpan(int fd, const fb_var_screeninfo& v) override;
    int fbblank(int fd, int blank) override;
    int fbvsync(int fd) override;
    void* fbmap(int fd, std::size_t len) override;
    void fbunmap(void* p, std::size_t len) override;
    void fbclose(int fd) override;
    int miceopen() override;
    int miceread(int fd, std::uint8_t* buf, int n) override;
    int tcget(termios& t) override;
    int tcset(const termios& t) override;
    int readbyte(std::uint8_t& c) override;
    int waiting() override;
    int insertbyte(std::uint8_t c) override;
    int shiftstate(std::uint8_t& s) override;
    int ledflags(std::uint8_t& f) override;
    int writebyte(std::uint8_t c) override;
    int fileopen(const char* path) override;
    int filecreate(const char* path) override;
    long fileread(int fd, void* buf, std::size_t n) override;
    long filewrite(int fd, const void* buf, std::size_t n) override;
    long fileseek(int fd, long offset) override;
    int fileclose(int fd) override;
    int filesync(int fd) override;
    int filerename(const char* from, const char* to) override;
    int folderopen(const char* path) override;
    int foldermake(const char* path) override;
    int filelock(int fd) override;
    int fileerror() override;
    timeval now() override;
    void localtime(std::time_t t, std::tm& out) override;
    void* pcmopen() override;
    int pcmsetparams(void* pcm, unsigned rate, unsigned latency_us) override;
    long pcmwrite(void* pcm, const std::uint8_t* buf, unsigned long frames) override;
    void pcmclose(void* pcm) override;
    void startplayer(const char* name) override;
    void onchildended(void (*handler)(int)) override;
    int reapchild() override;
    int idlewait(int micefd, int timeout_ms) override;
    void nap(int us) override;
    void giveback() override;

private:
    static void onfatal(int sig);
    static void ondeferred(int sig);
    void service();
    void leaving();
    void coming();
    void stopping();
    void putgame();
    void aside();
    void back();
    void runhooks(void (*consolehooks::*which)(void*));
    bool ours() const { return taken && state.vt && !givenback; }

    host& in;
    consolestate state;
    bool taken = false;
    bool givenback = false;   // the console is the user's again; the device is left alone
    bool gone = false;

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

    consolehooks hooks[4];
    int nhooks = 0;

    // Set by the handlers; pending says that one of the others is set.
    volatile std::sig_atomic_t pending = 0, released = 0, acquired = 0, stopped = 0, continued = 0;
};

}  // namespace nat
