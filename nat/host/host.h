// The seam to the platform. Every request the runtime makes of a device, the terminal, the
// clock, ALSA or a child process is one call here, in the platform's own terms. Nothing above
// this seam makes such a call itself; each executable picks one implementation.
#pragma once

#include <linux/fb.h>
#include <linux/vt.h>
#include <sys/time.h>
#include <termios.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <ctime>

namespace nat {

class host {
public:
    virtual ~host() = default;

    // Framebuffer "/dev/fb0". Results are the ioctl's: 0 on success, -1 on failure.
    virtual int fbopen() = 0;  // a handle, or -1
    virtual int fbgetvar(int fd, fb_var_screeninfo& v) = 0;
    virtual int fbputvar(int fd, fb_var_screeninfo& v) = 0;  // the device writes back what it took
    virtual int fbgetfix(int fd, fb_fix_screeninfo& f) = 0;
    virtual int fbputcmap(int fd, const fb_cmap& c) = 0;
    virtual int fbpan(int fd, const fb_var_screeninfo& v) = 0;
    virtual int fbblank(int fd, int blank) = 0;
    virtual int fbvsync(int fd) = 0;
    // A shared read/write mapping of len bytes of the frame memory from offset 0, placed below
    // 4 GiB; nullptr when it failed.
    virtual void* fbmap(int fd, std::size_t len) = 0;
    virtual void fbunmap(void* p, std::size_t len) = 0;
    virtual void fbclose(int fd) = 0;

    // Mouse "/dev/input/mice", opened read-only and non-blocking.
    virtual int miceopen() = 0;                                // a handle, or a negative value
    virtual int miceread(int fd, std::uint8_t* buf, int n) = 0;  // bytes read, or -1 (nothing waiting)

    // Terminal: standard input and output.
    virtual int tcget(termios& t) = 0;
    virtual int tcset(const termios& t) = 0;  // applied at once
    virtual int readbyte(std::uint8_t& c) = 0;  // blocking; 1, 0 at end of input, -1 on failure
    virtual int waiting() = 0;                  // bytes waiting on standard input
    virtual int insertbyte(std::uint8_t c) = 0; // as if typed
    virtual int shiftstate(std::uint8_t& s) = 0;  // the console's shift state; -1 off a console
    virtual int ledflags(std::uint8_t& f) = 0;    // the console's lock-key flags; -1 off a console
    virtual int writebyte(std::uint8_t c) = 0;    // one write request of one byte to standard output

    // Files: the handles of the file device. Results are the system's: a handle, a byte count
    // or a position, 0 at the end of a file, -1 on failure. Handles 0, 1 and 2 are the
    // terminal's standard input, output and error.
    virtual int fileopen(const char* path) = 0;    // an existing file, for reading only
    virtual int filecreate(const char* path) = 0;  // created or emptied, for writing; 0666 less the mask
    virtual long fileread(int fd, void* buf, std::size_t n) = 0;
    virtual long filewrite(int fd, const void* buf, std::size_t n) = 0;
    virtual long fileseek(int fd, long offset) = 0;  // to offset from the start; fails on a terminal
    virtual int fileclose(int fd) = 0;
    // A player's own files (the saved game, the statistics) are written beside the old one, made
    // durable and renamed over it, so that a power cut at any instant leaves the old or the new
    // one. Results: 0 (or a handle), -1 on failure with the reason in fileerror().
    virtual int filesync(int fd) = 0;                              // fsync: data and size on the disk
    virtual int filerename(const char* from, const char* to) = 0;  // rename, replacing to at once
    virtual int folderopen(const char* path) = 0;  // a folder's handle, for filesync and filelock
    virtual int foldermake(const char* path) = 0;  // mkdir, for the owner alone (0700)
    virtual int filelock(int fd) = 0;  // flock LOCK_EX: waits for other processes; closing lets go
    virtual int fileerror() = 0;       // errno of the last request that failed

    // Clock.
    virtual timeval now() = 0;
    virtual void localtime(std::time_t t, std::tm& out) = 0;
    // Intrinsic 94's delay: returns once us microseconds have passed on now()'s clock, the
    // difference taken modulo 2^32 of the microsecond count. This one naps (below), then polls
    // the clock for the last stretch.
    virtual void delay(std::int32_t us);

    // Sound: the ALSA PCM "default", and the sound-file player in a child process.
    virtual void* pcmopen() = 0;  // blocking playback; nullptr when it cannot be opened
    // Unsigned 8-bit, interleaved, one channel, no resampling.
    virtual int pcmsetparams(void* pcm, unsigned rate, unsigned latency_us) = 0;
    virtual long pcmwrite(void* pcm, const std::uint8_t* buf, unsigned long frames) = 0;
    virtual void pcmclose(void* pcm) = 0;  // at once, without draining
    virtual void startplayer(const char* name) = 0;  // the player gets name as its one argument
    virtual void onchildended(void (*handler)(int)) = 0;
    virtual int reapchild() = 0;  // one non-blocking wait for any ended child: its pid, or <= 0

    // Waiting without spinning. The defaults keep a host that cannot wait spinning as before.
    // Blocks until the mouse handle (ignored when negative) or standard input has something to
    // read, a signal arrives, or timeout_ms pass: > 0 ready, 0 timed out, -1 interrupted.
    virtual int idlewait(int micefd, int timeout_ms) { (void)micefd, (void)timeout_ms; return 0; }
    virtual void nap(int us) { (void)us; }  // sleeps about us microseconds, never much longer

    // The runtime's shutdown has begun and will write for the user to read: a host that
    // borrowed the console gives it back now (nat/host/linux/console.h).
    virtual void giveback() {}

    // The virtual terminal on standard input, asked by the console session only. The defaults
    // answer as a pseudo-terminal does: not a console.
    virtual int kdgetmode(int& mode) { (void)mode; return -1; }  // KDGETMODE
    virtual int kdsetmode(int mode) { (void)mode; return -1; }   // KDSETMODE: KD_TEXT, KD_GRAPHICS
    virtual int kbgetmode(int& mode) { (void)mode; return -1; }  // KDGKBMODE
    virtual int kbsetmode(int mode) { (void)mode; return -1; }   // KDSKBMODE
    virtual int vtgetmode(vt_mode& m) { (void)m; return -1; }    // VT_GETMODE
    virtual int vtsetmode(const vt_mode& m) { (void)m; return -1; }
    virtual int vtreldisp(int how) { (void)how; return -1; }     // VT_RELDISP: 1 release, VT_ACKACQ
    // To the terminal on standard input itself, opened for writing (standard input may be
    // read-only, standard output elsewhere): the console's own sequences.
    virtual int vtwrite(const char* s, int n) { (void)s, (void)n; return -1; }
    // Standard input opened again on the same terminal: after a hangup (the session's leader,
    // the watcher, was killed) the old descriptor answers every request with EIO.
    virtual int reopen() { return -1; }
    // VT_GETSTATE's v_active, the VT that shows; and the number of the VT on standard input.
    // -1 where not known (off a VT).
    virtual int vtactive() { return -1; }
    virtual int vtnumber() { return -1; }
    virtual int fbgetcmap(int fd, fb_cmap& c) { (void)fd, (void)c; return -1; }
    // The frame-memory mapping at p becomes ordinary memory holding the same bytes, so that
    // drawing goes on unseen; fbback makes it the device's again (mapped through fd) showing
    // what it holds then.
    virtual int fbaside(void* p, std::size_t len) { (void)p, (void)len; return -1; }
    virtual int fbback(int fd, void* p, std::size_t len) { (void)fd, (void)p, (void)len; return -1; }
    // Signals: handler nullptr is the default action; restart makes interrupted calls resume.
    virtual int onsignal(int sig, void (*handler)(int), bool restart) {
        (void)sig, (void)handler, (void)restart;
        return -1;
    }
    virtual void resignal(int sig) { (void)sig; }  // the default action again, and the signal raised

    // The watcher's processes (nat/host/linux/watch.h). spawn() forks a child that is sent
    // SIGTERM once this process ends: the child's pid here, 0 in the child, -1 when none could
    // be made. waitchild() is waitpid(pid, status, WUNTRACED | WCONTINUED, and WNOHANG when
    // asked): the pid, 0 when nohang found nothing, or -errno.
    virtual int spawn() { return -1; }
    virtual int waitchild(int pid, int& status, bool nohang) {
        (void)pid, (void)status, (void)nohang;
        return -10;  // ECHILD
    }
    virtual int sendsignal(int pid, int sig) { (void)pid, (void)sig; return -1; }  // kill()
    virtual void nocore() {}  // RLIMIT_CORE 0: a default action that dumps writes no core
    // The working folder becomes /tmp: a core named by a relative pattern ("core") lands there.
    virtual void coreaside() {}
    virtual void exitnow(int status) { std::_Exit(status); }  // at once, nothing run
};

}  // namespace nat
