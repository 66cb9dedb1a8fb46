// The real machine: each operation is the one system call (or ALSA call) it names, nothing
// more. Everything that decides anything lives above the seam.
#pragma once

#include "nat/host/host.h"

namespace nat {

// Carries out the requests that the decorators pass down, by direct calls on standard input,
// standard output and the descriptors that its own opens returned. Terminal and VT requests act on
// descriptor 0. It holds no state but the two device paths and the last open errors, so order and
// retries are the callers' business.
class linuxhost : public host {
public:
    int fbopen() override;
    int fbgetvar(int fd, fb_var_screeninfo& v) override;
    int fbputvar(int fd, fb_var_screeninfo& v) override;
    int fbgetfix(int fd, fb_fix_screeninfo& f) override;
    int fbputcmap(int fd, const fb_cmap& c) override;
    int fbpan(int fd, const fb_var_screeninfo& v) override;
    int fbblank(int fd, int blank) override;
    int fbvsync(int fd) override;
    // Null both when the mapping fails and when it lies above 4 GB; in the second case it is
    // unmapped first.
    void* fbmap(int fd, std::size_t len) override;
    void fbunmap(void* p, std::size_t len) override;
    void fbclose(int fd) override;
    // Returns the descriptor or -errno. The open is non-blocking, so miceread() gives -1 when no
    // packet waits.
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
    // Takes one ended child of any kind per call; 0 means that children remain but none has ended.
    int reapchild() override;
    int idlewait(int micefd, int timeout_ms) override;
    // Splits the time because nanosleep() refuses a full second in nanoseconds: 1500000 becomes 1
    // s and 500000000 ns. A signal ends it early.
    void nap(int us) override;
    int kdgetmode(int& mode) override;
    int kdsetmode(int mode) override;
    int kbgetmode(int& mode) override;
    int kbsetmode(int mode) override;
    int vtgetmode(vt_mode& m) override;
    int vtsetmode(const vt_mode& m) override;
    int vtreldisp(int how) override;
    int vtwrite(const char* s, int n) override;
    int reopen() override;
    int vtactive() override;
    int vtnumber() override;
    int fbgetcmap(int fd, fb_cmap& c) override;
    // The copy is filled before it replaces the mapping, so a failure leaves the device mapped at
    // p.
    int fbaside(void* p, std::size_t len) override;
    int fbback(int fd, void* p, std::size_t len) override;
    // Every signal is blocked while a handler runs, so handlers do not nest. Without restart, a
    // blocked read returns with EINTR.
    int onsignal(int sig, void (*handler)(int), bool restart) override;
    void resignal(int sig) override;
    int spawn() override;
    // Stops and continues are reported too, so a positive result does not by itself mean that the
    // child ended.
    int waitchild(int pid, int& status, bool nohang) override;
    int sendsignal(int pid, int sig) override;
    void nocore() override;
    void coreaside() override;
    void exitnow(int status) override;

    // The devices, as opened; tests point them at nodes of their own.
    const char* fbpath = "/dev/fb0";
    const char* micepath = "/dev/input/mice";
    // The error of the last failed open of each (errno), for the line that tells the user why
    // (nat/host/linux/refusals.h); 0 when none failed.
    int fberror = 0;
    // A later successful open does not clear it.
    int miceerror = 0;
};

}  // namespace nat
