// The simulated machine: a deterministic stand-in for the kernel's side of every request the
// runtime makes, for tests and scripted demonstrations.
#pragma once

#include "nat/host/host.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nat {

class sim : public host {
public:
    // How the frame device answers a request for a new geometry, as real devices do.
    enum class fbkind {
        legacy,  // takes any geometry that fits its memory (a classic fbdev driver)
        fixed,   // answers 0 and keeps its mode (a VESA console)
        drm,     // answers 0, keeps 32 bits and one page, has no colour map (DRM emulation)
    };

    struct framebuffer {
        bool present = true;          // "/dev/fb0" exists
        fbkind kind = fbkind::legacy;
        bool refuseput = false;       // FBIOPUT_VSCREENINFO fails
        bool refusefix = false;       // FBIOGET_FSCREENINFO fails
        bool refusemap = false;       // the mapping fails
        fb_var_screeninfo var{};      // what the device holds now
        fb_fix_screeninfo fix{};
        std::uint16_t red[256] = {}, green[256] = {}, blue[256] = {};  // colour map
        int blank = 0;                // the last FBIOBLANK level
        int vsyncs = 0;               // FBIO_WAITFORVSYNC requests seen
        int opens = 0;                // times "/dev/fb0" was opened
        int putvars = 0;              // FBIOPUT_VSCREENINFO requests seen
        int cmaps = 0;                // FBIOPUTCMAP requests seen
        std::uint8_t* mem = nullptr;  // frame memory, below 4 GiB
        std::size_t memsize = 0;
    } fb;

    struct terminal {
        std::deque<std::uint8_t> input;  // bytes waiting on standard input
        std::string output;              // every byte written to standard output
        termios tio{};                   // the settings last set
        int sets = 0;                    // tcsetattr requests seen
        bool console = true;             // the console requests (shift state, LEDs) answer
        std::uint8_t shift = 0, leds = 0;
        std::vector<std::uint8_t> inserted;  // bytes inserted as if typed
        int writes = 0;                  // write requests to standard output
        // The shell has the terminal back (the process the shell waited for is gone): a change of
        // its modes from the game's orphaned group fails (EIO) unless SIGTTOU is ignored.
        bool background = false;
        // The descriptor was hung up (its session's leader ended): every terminal and console
        // request on it fails (EIO) until standard input is opened again.
        bool hungup = false;
        int reopens = 0;
    } term;

    struct clock {
        std::uint64_t us = 1700000000ull * 1000000;  // wall clock in microseconds
        std::uint32_t quantum = 50;      // added on every read, so busy waits end
        std::uint64_t limit = 0;         // 0: none; else reading past it throws timeout
        long tzoffset = 0;               // local time = UTC + this many seconds
        std::uint64_t reads = 0;
        std::uint64_t delays = 0;        // delays asked for (intrinsic 94)
        // Told of every delay before it is waited, with its length in microseconds.
        std::function<void(sim&, std::int32_t)> ondelay;
    } clk;

    struct mouse {
        bool present = true;             // "/dev/input/mice" exists
        std::deque<std::array<std::uint8_t, 3>> packets;  // one read takes at most one
        int opens = 0;
    } mice;

    struct sound {
        bool present = true;             // the ALSA device can be opened
        int opens = 0, closes = 0;
        unsigned rate = 0, latency = 0;  // the parameters last set
        std::vector<std::vector<std::uint8_t>> writes;  // every buffer written
        std::vector<std::string> players;               // every player started
        void (*childhandler)(int) = nullptr;
    } snd;

    // The virtual terminal standard input is, and what the kernel does on a switch to another
    // one and back. Every answer of a console request is counted.
    struct console {
        bool vt = true;                  // standard input is a VT: the console requests answer
        int kdmode = 0;                  // KD_TEXT (0) or KD_GRAPHICS (1)
        int kbmode = 3;                  // K_UNICODE
        vt_mode mode{};                  // VT_AUTO at first
        bool cursor = true;              // the text cursor shows (ESC [ ? 25 h / l)
        int requests = 0;                // console requests seen
        bool away = false;               // another VT is shown
        bool releasing = false;          // the release signal was sent, the answer is awaited
        bool acquiring = false;          // ... the acquire signal
        int releases = 0, acquires = 0;  // acknowledgements taken
        std::size_t textat = std::string::npos;  // output length when KD_TEXT last came back
        bool aside = false;              // the frame mapping is ordinary memory: the device
        std::vector<std::uint8_t> device;  // ... then shows this
        unsigned width = 0, height = 0, bits = 0;  // the console's own mode, for the other VT
        std::uint16_t red[16] = {}, green[16] = {}, blue[16] = {};  // ... and its colours
        // The other VT puts its own mode on the device; a legacy driver may keep the one it
        // has (as cirrus does), which then shows behind the other VT's text.
        bool othermode = true;
    } con;

    // Signals as the process would take them: a handler installed, or the default action
    // (a terminating one throws killed, a stopping one marks the process stopped).
    struct signals {
        void (*handler[65])(int) = {};
        int killedby = 0;
        bool stopped = false;
        int raised = 0;                  // signals raised again with their default action
        bool restart[65] = {};           // the handler was installed to restart interrupted calls
        bool orphaned = false;           // no shell controls the group: a SIGTSTP, SIGTTIN or
                                         // SIGTTOU whose action is the default is dropped
        int interrupts = 0;              // handlers run that did not restart: a blocking read
                                         // during which one runs fails with EINTR
    } sig;

    // The watcher's processes: spawn() answers child (0: this goes on as the child), and the
    // waits answer the statuses in order (none left: ECHILD, as when SIGCHLD was ignored and
    // the child was reaped unseen; also the answer while SIGCHLD is ignored at spawn). A wait
    // that does not block finds only a continue (0xffff) at the front; anything else comes later.
    struct processes {
        int child = 0;
        int spawns = 0;
        bool sigchldignored = false;     // SIGCHLD was ignored when the child was made
        std::deque<int> statuses;
        std::function<void(sim&)> onwait;  // before every wait that blocks
        std::vector<std::pair<int, int>> sent;  // (pid, signal) of every signal sent
        bool nocore = false;             // the core limit was set to 0
        bool coreaside = false;          // the working folder became /tmp
    } proc;
    struct exited {
        int status;
    };
    // Called when the process stops; it goes on when this returns, by a SIGCONT delivered then.
    std::function<void(sim&)> onstop;
    struct killed {
        int sig;
    };
    void deliver(int signo);
    // A switch to another VT asked for (chvt): false when the console drops the request, as a
    // VT in graphics mode without VT_PROCESS does; with VT_PROCESS it completes once the
    // release is acknowledged. back() comes back to this VT.
    bool leave();
    void back();

    struct waits {
        int idle = 0;                    // idle waits that timed out
        std::uint64_t idleus = 0;        // ... and the time they let pass
        int naps = 0;
        std::uint64_t napus = 0;
    } wait;

    // Files are the real file system's (a test's own folder). What a disk and a power cut do to
    // them is played here: a fault is armed for one request of its kind, after `skip` of them
    // went through. A power cut throws cut once the disk holds what it would after one: a file
    // written since its last fsync lost its data, and a rename since its folder's last fsync is
    // undone (the folder holds the file it replaced again).
    struct disk {
        enum kind {
            none,
            shortwrite,       // every write to a file takes half of what it is given, until disarmed
            nospace,          // a write fails with ENOSPC
            ioerror,          // an fsync of a file fails with EIO
            cutbeforerename,  // the power goes as a rename is asked for, before it is made
            cutbeforesync,    // ... as a folder's fsync is asked for, after the rename before it
        } fault = none;
        int skip = 0;
        int writes = 0, syncs = 0, renames = 0, foldersyncs = 0, locks = 0, made = 0;
        int err = 0;  // errno of the last request that failed
    } dsk;
    struct cut {};

    // Called at every clock read, so that a test can act at a moment of the game's own pace.
    std::function<void(sim&)> onclock;

    // Called whenever the machine finds no input to give (no mouse packet, no waiting byte, or
    // a blocking read with nothing queued), so that a script can feed the next step.
    std::function<void(sim&)> onidle;

    // Thrown when the clock passes clk.limit: a test that would otherwise wait for ever.
    struct timeout {};

    // The console the machine starts with: width x height at bits per pixel, one page.
    explicit sim(unsigned width = 1280, unsigned height = 720, unsigned bits = 16);
    ~sim() override;
    sim(const sim&) = delete;
    sim& operator=(const sim&) = delete;

    // Seconds since the epoch to start the clock at.
    void setclock(std::uint64_t seconds, std::uint32_t micro = 0);
    // Queues a mouse packet built from a movement (y upward, as the device counts) and buttons.
    void movemouse(int dx, int dy, int buttons);
    void type(const std::string& bytes);

    // The visible page as 0xAARRGGBB, and the same written as a PNG.
    std::vector<std::uint32_t> screen() const;
    bool writepng(const char* path) const;
    // Frame memory byte offset of visible pixel (x, y) on the page that is drawn into.
    std::uint8_t* pixel(unsigned x, unsigned y) const;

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
    void delay(std::int32_t us) override;
    void* pcmopen() override;
    int pcmsetparams(void* pcm, unsigned rate, unsigned latency_us) override;
    long pcmwrite(void* pcm, const std::uint8_t* buf, unsigned long frames) override;
    void pcmclose(void* pcm) override;
    void startplayer(const char* name) override;
    void onchildended(void (*handler)(int)) override;
    int reapchild() override;
    int idlewait(int micefd, int timeout_ms) override;
    void nap(int us) override;
    int kdgetmode(int& mode) override;
    int kdsetmode(int mode) override;
    int kbgetmode(int& mode) override;
    int kbsetmode(int mode) override;
    int vtgetmode(vt_mode& m) override;
    int vtsetmode(const vt_mode& m) override;
    int vtreldisp(int how) override;
    int vtwrite(const char* s, int n) override;
    int fbgetcmap(int fd, fb_cmap& c) override;
    int fbaside(void* p, std::size_t len) override;
    int fbback(int fd, void* p, std::size_t len) override;
    int reopen() override;
    int vtactive() override;
    int vtnumber() override;
    int onsignal(int signo, void (*handler)(int), bool restart) override;
    void resignal(int signo) override;
    int spawn() override;
    int waitchild(int pid, int& status, bool nohang) override;
    int sendsignal(int pid, int signo) override;
    void nocore() override { proc.nocore = true; }
    void coreaside() override { proc.coreaside = true; }
    void exitnow(int status) override { throw exited{status}; }

protected:
    void away();
    void defaultaction(int signo);
    void track(std::uint8_t c);
    std::string tail;                    // the last bytes written, for the cursor's escapes
    void idle();
    void setgeometry(unsigned w, unsigned h, unsigned vh, unsigned bits);
    bool validfb(int fd) const { return fd >= 100 && fd < 100 + fb.opens; }
    int kept(int fd);                    // fd, noted in files when it is a handle
    std::set<int> files;                 // handles of files opened and not yet closed
    // What a power cut would take back: the files written since their fsync (by handle while
    // open, by name), and the renames since their folder's fsync with what they replaced.
    std::map<int, std::string> named;    // handle -> the file's name, for files created
    std::set<int> folders;               // handles of folders
    std::set<std::string> unsynced;      // names whose data is not on the disk yet
    struct replaced {
        std::string to;
        bool existed;
        std::string bytes;               // what `to` held before the rename
    };
    std::vector<replaced> renamed;       // renames not yet made durable by their folder's fsync
    bool armed(disk::kind f);  // whether this request is the one the armed fault takes
    [[noreturn]] void powercut();
};

}  // namespace nat
