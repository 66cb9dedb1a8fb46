// A host that passes every request on to another one unchanged: the base of the decorators
// (the console session, the shadow frame, the KMS display), which override only the requests
// they answer themselves, so that a request added to the seam reaches the device without each of them
// having to learn it.
#pragma once

#include "nat/host/host.h"

namespace nat {

// Each override runs the virtual before(), then makes the same call on the host underneath and
// hands its result back untouched, error codes included. Stacked relays therefore run their hooks
// from the outermost inward, each just ahead of its own forwarding. A derived class that overrides
// a request and calls the inner host directly skips its own before() for that request. The class
// adds no state beyond the reference to the inner host, which the caller must keep alive.
class relay : public host {
public:
    // The static type of the argument matters: given an object that is itself a relay, overload
    // resolution prefers the copy constructor, which would bind to that object's inner host
    // instead of to the object. Derived classes pass a plain host& for this reason to hold.
    explicit relay(host& inner) : in(inner) {}

    int fbopen() override { before(); return in.fbopen(); }
    int fbgetvar(int fd, fb_var_screeninfo& v) override { before(); return in.fbgetvar(fd, v); }
    // v travels by reference, so what a lower layer writes into it reaches the caller. shadowed
    // copies the request before passing it down, because it needs the requested mode afterwards to
    // compare with the one read back.
    int fbputvar(int fd, fb_var_screeninfo& v) override { before(); return in.fbputvar(fd, v); }
    int fbgetfix(int fd, fb_fix_screeninfo& f) override { before(); return in.fbgetfix(fd, f); }
    int fbputcmap(int fd, const fb_cmap& c) override { before(); return in.fbputcmap(fd, c); }
    int fbpan(int fd, const fb_var_screeninfo& v) override { before(); return in.fbpan(fd, v); }
    int fbblank(int fd, int blank) override { before(); return in.fbblank(fd, blank); }
    int fbvsync(int fd) override { before(); return in.fbvsync(fd); }
    void* fbmap(int fd, std::size_t len) override { before(); return in.fbmap(fd, len); }
    // The pointer tells a layer whose mapping this is: shadowed frees its own frame and sends
    // other pointers down. An unmap must therefore enter the stack no lower than the matching
    // fbmap did.
    void fbunmap(void* p, std::size_t len) override { before(); in.fbunmap(p, len); }
    void fbclose(int fd) override { before(); in.fbclose(fd); }

    int miceopen() override { before(); return in.miceopen(); }
    int miceread(int fd, std::uint8_t* buf, int n) override { before(); return in.miceread(fd, buf, n); }

    int tcget(termios& t) override { before(); return in.tcget(t); }
    int tcset(const termios& t) override { before(); return in.tcset(t); }
    int readbyte(std::uint8_t& c) override { before(); return in.readbyte(c); }
    int waiting() override { before(); return in.waiting(); }
    int insertbyte(std::uint8_t c) override { before(); return in.insertbyte(c); }
    int shiftstate(std::uint8_t& s) override { before(); return in.shiftstate(s); }
    int ledflags(std::uint8_t& f) override { before(); return in.ledflags(f); }
    int writebyte(std::uint8_t c) override { before(); return in.writebyte(c); }

    int fileopen(const char* path) override { before(); return in.fileopen(path); }
    int filecreate(const char* path) override { before(); return in.filecreate(path); }
    long fileread(int fd, void* buf, std::size_t n) override { before(); return in.fileread(fd, buf, n); }
    long filewrite(int fd, const void* buf, std::size_t n) override { before(); return in.filewrite(fd, buf, n); }
    long fileseek(int fd, long offset) override { before(); return in.fileseek(fd, offset); }
    int fileclose(int fd) override { before(); return in.fileclose(fd); }
    int filesync(int fd) override { before(); return in.filesync(fd); }
    int filerename(const char* from, const char* to) override { before(); return in.filerename(from, to); }
    int folderopen(const char* path) override { before(); return in.folderopen(path); }
    int foldermake(const char* path) override { before(); return in.foldermake(path); }
    int filelock(int fd) override { before(); return in.filelock(fd); }
    int fileerror() override { before(); return in.fileerror(); }

    // A decorator that wants the time for its own use asks in.now(), as shadowed does around mouse
    // reads and waits, since its own now() may also put a picture out.
    timeval now() override { before(); return in.now(); }
    void localtime(std::time_t t, std::tm& out) override { before(); in.localtime(t, out); }
    void delay(std::int32_t us) override { before(); in.delay(us); }

    void* pcmopen() override { before(); return in.pcmopen(); }
    int pcmsetparams(void* pcm, unsigned rate, unsigned latency_us) override {
        before();
        return in.pcmsetparams(pcm, rate, latency_us);
    }
    long pcmwrite(void* pcm, const std::uint8_t* buf, unsigned long frames) override {
        before();
        return in.pcmwrite(pcm, buf, frames);
    }
    void pcmclose(void* pcm) override { before(); in.pcmclose(pcm); }
    void startplayer(const char* name) override { before(); in.startplayer(name); }
    void onchildended(void (*handler)(int)) override { before(); in.onchildended(handler); }
    int reapchild() override { before(); return in.reapchild(); }

    // The timeout that arrives may be shorter than the game's. With a picture still unshown and
    // the last present 5000 us ago, shadowed has 11667 us left, rounds up to 12 ms and turns a
    // wait of 100 into 12.
    int idlewait(int micefd, int timeout_ms) override { before(); return in.idlewait(micefd, timeout_ms); }
    // One nap above can arrive as several: in that same state shadowed splits 20000 us into 12000,
    // a present, and the remaining 8000.
    void nap(int us) override { before(); in.nap(us); }
    void giveback() override { before(); in.giveback(); }

    int kdgetmode(int& mode) override { before(); return in.kdgetmode(mode); }
    int kdsetmode(int mode) override { before(); return in.kdsetmode(mode); }
    int kbgetmode(int& mode) override { before(); return in.kbgetmode(mode); }
    int kbsetmode(int mode) override { before(); return in.kbsetmode(mode); }
    int vtgetmode(vt_mode& m) override { before(); return in.vtgetmode(m); }
    int vtsetmode(const vt_mode& m) override { before(); return in.vtsetmode(m); }
    int vtreldisp(int how) override { before(); return in.vtreldisp(how); }
    int vtwrite(const char* s, int n) override { before(); return in.vtwrite(s, n); }
    int fbgetcmap(int fd, fb_cmap& c) override { before(); return in.fbgetcmap(fd, c); }
    int fbaside(void* p, std::size_t len) override { before(); return in.fbaside(p, len); }
    int fbback(int fd, void* p, std::size_t len) override { before(); return in.fbback(fd, p, len); }
    int onsignal(int sig, void (*handler)(int), bool restart) override { before(); return in.onsignal(sig, handler, restart); }
    // Signal handling is relayed, but the process requests watch() makes, such as spawn and
    // waitchild, have no override here; consolestack gives watch() the platform under the session
    // for them.
    void resignal(int sig) override { before(); in.resignal(sig); }

protected:
    // Runs first in every request passed on here (not in those a decorator answers itself):
    // where the console session does the work its signal handlers left.
    virtual void before() {}

    // Not owned, and fixed at construction. Destructors may still call through it, as shadowed
    // does to unmap the device, so the inner host must be destroyed later; consolestack gets this
    // by declaring the inner layers first.
    host& in;  // where every request not answered here goes
};

}  // namespace nat
