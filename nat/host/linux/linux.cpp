#include "nat/host/linux/linux.h"

#include "nat/host/lowmem.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/tiocl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

namespace nat {

int linuxhost::fbopen() { return open("/dev/fb0", O_RDWR); }
int linuxhost::fbgetvar(int fd, fb_var_screeninfo& v) { return ioctl(fd, FBIOGET_VSCREENINFO, &v); }
int linuxhost::fbputvar(int fd, fb_var_screeninfo& v) { return ioctl(fd, FBIOPUT_VSCREENINFO, &v); }
int linuxhost::fbgetfix(int fd, fb_fix_screeninfo& f) { return ioctl(fd, FBIOGET_FSCREENINFO, &f); }
int linuxhost::fbputcmap(int fd, const fb_cmap& c) { return ioctl(fd, FBIOPUTCMAP, &c); }
int linuxhost::fbpan(int fd, const fb_var_screeninfo& v) { return ioctl(fd, FBIOPAN_DISPLAY, &v); }
int linuxhost::fbblank(int fd, int blank) { return ioctl(fd, FBIOBLANK, blank); }
int linuxhost::fbvsync(int fd) { return ioctl(fd, FBIO_WAITFORVSYNC, nullptr); }

void* linuxhost::fbmap(int fd, std::size_t len) {
    int flags = MAP_SHARED;
#ifdef MAP_32BIT
    flags |= MAP_32BIT;
#endif
    // A low hint elsewhere; the address is checked, since framebuf must fit in a word.
    void* p = mmap(reinterpret_cast<void*>(0x40000000), len, PROT_READ | PROT_WRITE, flags, fd, 0);
    if (p == MAP_FAILED) return nullptr;
    if (!below4g(p, len)) {
        munmap(p, len);
        return nullptr;
    }
    return p;
}

void linuxhost::fbunmap(void* p, std::size_t len) { munmap(p, len); }
void linuxhost::fbclose(int fd) { ::close(fd); }

int linuxhost::miceopen() {
    int fd = open("/dev/input/mice", O_RDONLY | O_NONBLOCK);
    return fd < 0 ? -errno : fd;
}

int linuxhost::miceread(int fd, std::uint8_t* buf, int n) { return static_cast<int>(read(fd, buf, n)); }

int linuxhost::tcget(termios& t) { return tcgetattr(0, &t); }
int linuxhost::tcset(const termios& t) { return tcsetattr(0, TCSANOW, &t); }
int linuxhost::readbyte(std::uint8_t& c) { return static_cast<int>(read(0, &c, 1)); }

int linuxhost::waiting() {
    int n = 0;
    return ioctl(0, FIONREAD, &n) < 0 ? 0 : n;
}

int linuxhost::insertbyte(std::uint8_t c) {
    char b = static_cast<char>(c);
    return ioctl(0, TIOCSTI, &b);
}

int linuxhost::shiftstate(std::uint8_t& s) {
    char c = TIOCL_GETSHIFTSTATE;
    int r = ioctl(0, TIOCLINUX, &c);
    s = static_cast<std::uint8_t>(c);
    return r;
}

int linuxhost::ledflags(std::uint8_t& f) {
    char c = 0;
    int r = ioctl(0, KDGKBLED, &c);
    f = static_cast<std::uint8_t>(c);
    return r;
}

int linuxhost::writebyte(std::uint8_t c) { return static_cast<int>(write(1, &c, 1)); }

timeval linuxhost::now() {
    timeval t;
    gettimeofday(&t, nullptr);
    return t;
}

void linuxhost::localtime(std::time_t t, std::tm& out) { localtime_r(&t, &out); }

void* linuxhost::pcmopen() {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
    return pcm;
}

int linuxhost::pcmsetparams(void* pcm, unsigned rate, unsigned latency_us) {
    return snd_pcm_set_params(static_cast<snd_pcm_t*>(pcm), SND_PCM_FORMAT_U8, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                              rate, 0, latency_us);
}

long linuxhost::pcmwrite(void* pcm, const std::uint8_t* buf, unsigned long frames) {
    return snd_pcm_writei(static_cast<snd_pcm_t*>(pcm), buf, frames);
}

void linuxhost::pcmclose(void* pcm) { snd_pcm_close(static_cast<snd_pcm_t*>(pcm)); }

void linuxhost::startplayer(const char* name) {
    if (fork() != 0) return;
    // The child: the player's output goes nowhere, the child waits for it and ends with 0.
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
        dup2(devnull, 1);
        dup2(devnull, 2);
    }
    signal(SIGCHLD, SIG_DFL);
    pid_t p = fork();
    if (p == 0) {
        // "--" ends the options, so a name that begins with "-" is still the file.
        execlp("aplay", "aplay", "-q", "--", name, static_cast<char*>(nullptr));
        _exit(127);
    }
    if (p > 0) waitpid(p, nullptr, 0);
    _exit(0);
}

void linuxhost::onchildended(void (*handler)(int)) { signal(SIGCHLD, handler); }

int linuxhost::reapchild() { return waitpid(-1, nullptr, WNOHANG); }

}  // namespace nat
