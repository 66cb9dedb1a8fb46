// A host that passes every request on to another one unchanged: the base of the decorators
// (the shadow frame, the KMS display), which override only the requests they answer
// themselves, so that a request added to the seam reaches the device without each of them
// having to learn it.
#pragma once

#include "nat/host/host.h"

namespace nat {

class relay : public host {
public:
    explicit relay(host& inner) : in(inner) {}

    int fbopen() override { return in.fbopen(); }
    int fbgetvar(int fd, fb_var_screeninfo& v) override { return in.fbgetvar(fd, v); }
    int fbputvar(int fd, fb_var_screeninfo& v) override { return in.fbputvar(fd, v); }
    int fbgetfix(int fd, fb_fix_screeninfo& f) override { return in.fbgetfix(fd, f); }
    int fbputcmap(int fd, const fb_cmap& c) override { return in.fbputcmap(fd, c); }
    int fbpan(int fd, const fb_var_screeninfo& v) override { return in.fbpan(fd, v); }
    int fbblank(int fd, int blank) override { return in.fbblank(fd, blank); }
    int fbvsync(int fd) override { return in.fbvsync(fd); }
    void* fbmap(int fd, std::size_t len) override { return in.fbmap(fd, len); }
    void fbunmap(void* p, std::size_t len) override { in.fbunmap(p, len); }
    void fbclose(int fd) override { in.fbclose(fd); }

    int miceopen() override { return in.miceopen(); }
    int miceread(int fd, std::uint8_t* buf, int n) override { return in.miceread(fd, buf, n); }

    int tcget(termios& t) override { return in.tcget(t); }
    int tcset(const termios& t) override { return in.tcset(t); }
    int readbyte(std::uint8_t& c) override { return in.readbyte(c); }
    int waiting() override { return in.waiting(); }
    int insertbyte(std::uint8_t c) override { return in.insertbyte(c); }
    int shiftstate(std::uint8_t& s) override { return in.shiftstate(s); }
    int ledflags(std::uint8_t& f) override { return in.ledflags(f); }
    int writebyte(std::uint8_t c) override { return in.writebyte(c); }

    int fileopen(const char* path) override { return in.fileopen(path); }
    int filecreate(const char* path) override { return in.filecreate(path); }
    long fileread(int fd, void* buf, std::size_t n) override { return in.fileread(fd, buf, n); }
    long filewrite(int fd, const void* buf, std::size_t n) override { return in.filewrite(fd, buf, n); }
    long fileseek(int fd, long offset) override { return in.fileseek(fd, offset); }
    int fileclose(int fd) override { return in.fileclose(fd); }
    int filesync(int fd) override { return in.filesync(fd); }
    int filerename(const char* from, const char* to) override { return in.filerename(from, to); }
    int folderopen(const char* path) override { return in.folderopen(path); }
    int foldermake(const char* path) override { return in.foldermake(path); }
    int filelock(int fd) override { return in.filelock(fd); }
    int fileerror() override { return in.fileerror(); }

    timeval now() override { return in.now(); }
    void localtime(std::time_t t, std::tm& out) override { in.localtime(t, out); }
    void delay(std::int32_t us) override { in.delay(us); }

    void* pcmopen() override { return in.pcmopen(); }
    int pcmsetparams(void* pcm, unsigned rate, unsigned latency_us) override {
        return in.pcmsetparams(pcm, rate, latency_us);
    }
    long pcmwrite(void* pcm, const std::uint8_t* buf, unsigned long frames) override {
        return in.pcmwrite(pcm, buf, frames);
    }
    void pcmclose(void* pcm) override { in.pcmclose(pcm); }
    void startplayer(const char* name) override { in.startplayer(name); }
    void onchildended(void (*handler)(int)) override { in.onchildended(handler); }
    int reapchild() override { return in.reapchild(); }

    int idlewait(int micefd, int timeout_ms) override { return in.idlewait(micefd, timeout_ms); }
    void nap(int us) override { in.nap(us); }
    void giveback() override { in.giveback(); }

    int kdgetmode(int& mode) override { return in.kdgetmode(mode); }
    int kdsetmode(int mode) override { return in.kdsetmode(mode); }
    int kbgetmode(int& mode) override { return in.kbgetmode(mode); }
    int kbsetmode(int mode) override { return in.kbsetmode(mode); }
    int vtgetmode(vt_mode& m) override { return in.vtgetmode(m); }
    int vtsetmode(const vt_mode& m) override { return in.vtsetmode(m); }
    int vtreldisp(int how) override { return in.vtreldisp(how); }
    int vtwrite(const char* s, int n) override { return in.vtwrite(s, n); }
    int fbgetcmap(int fd, fb_cmap& c) override { return in.fbgetcmap(fd, c); }
    int fbaside(void* p, std::size_t len) override { return in.fbaside(p, len); }
    int fbback(int fd, void* p, std::size_t len) override { return in.fbback(fd, p, len); }
    int onsignal(int sig, void (*handler)(int), bool restart) override { return in.onsignal(sig, handler, restart); }
    void resignal(int sig) override { in.resignal(sig); }

protected:
    host& in;  // where every request not answered here goes
};

}  // namespace nat
