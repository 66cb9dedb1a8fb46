#include "nat/host/linux/linux.h"

#include "nat/host/lowmem.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/tiocl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace nat {

int linuxhost::fbopen() {
    int fd = open(fbpath, O_RDWR);
    if (fd < 0) fberror = errno;
    return fd;
}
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
    int fd = open(micepath, O_RDONLY | O_NONBLOCK);
    if (fd < 0) miceerror = errno;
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

int linuxhost::fileopen(const char* path) { return open(path, O_RDONLY); }
int linuxhost::filecreate(const char* path) { return open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666); }
long linuxhost::fileread(int fd, void* buf, std::size_t n) { return read(fd, buf, n); }
long linuxhost::filewrite(int fd, const void* buf, std::size_t n) { return write(fd, buf, n); }
long linuxhost::fileseek(int fd, long offset) { return lseek(fd, offset, SEEK_SET); }
int linuxhost::fileclose(int fd) { return ::close(fd); }
int linuxhost::filesync(int fd) { return fsync(fd); }
int linuxhost::filerename(const char* from, const char* to) { return rename(from, to); }
int linuxhost::folderopen(const char* path) { return open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC); }
int linuxhost::foldermake(const char* path) { return mkdir(path, 0700); }
int linuxhost::filelock(int fd) { return flock(fd, LOCK_EX); }
int linuxhost::fileerror() { return errno; }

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
    // The child: the player's output goes nowhere, the child waits for it and ends with 0. The
    // game's signal handlers are not its own, and the player gets a broken pipe's default.
    for (int sig = 1; sig < NSIG; sig++)
        if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
        dup2(devnull, 1);
        dup2(devnull, 2);
    }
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

// ---- waiting ----

int linuxhost::idlewait(int micefd, int timeout_ms) {
    pollfd p[2] = {{0, POLLIN, 0}, {micefd, POLLIN, 0}};
    return poll(p, 2, timeout_ms);
}

void linuxhost::nap(int us) {
    timespec t{us / 1000000, (us % 1000000) * 1000L};
    nanosleep(&t, nullptr);
}

// ---- the virtual terminal ----

int linuxhost::kdgetmode(int& mode) {
    long m = 0;  // the kernel stores a whole int through the pointer
    int r = ioctl(0, KDGETMODE, &m);
    mode = static_cast<int>(m);
    return r;
}

int linuxhost::kdsetmode(int mode) { return ioctl(0, KDSETMODE, mode); }

int linuxhost::kbgetmode(int& mode) {
    long m = 0;
    int r = ioctl(0, KDGKBMODE, &m);
    mode = static_cast<int>(m);
    return r;
}

int linuxhost::kbsetmode(int mode) { return ioctl(0, KDSKBMODE, mode); }
int linuxhost::vtgetmode(vt_mode& m) { return ioctl(0, VT_GETMODE, &m); }
int linuxhost::vtsetmode(const vt_mode& m) { return ioctl(0, VT_SETMODE, &m); }
int linuxhost::vtreldisp(int how) { return ioctl(0, VT_RELDISP, how); }
// Standard input may be open for reading only: the same terminal is opened again for writing
// (through its descriptor's link, so even a terminal that is not the controlling one), and only
// for this write, so that a signal handler may call it.
int linuxhost::vtwrite(const char* s, int n) {
    int fd = open("/proc/self/fd/0", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    int r = static_cast<int>(write(fd, s, static_cast<std::size_t>(n)));
    ::close(fd);
    return r;
}

int linuxhost::reopen() {
    int fd = open("/proc/self/fd/0", O_RDWR | O_NOCTTY);
    if (fd < 0) return -1;
    int r = fd == 0 ? 0 : dup2(fd, 0);
    if (fd != 0) ::close(fd);
    return r < 0 ? -1 : 0;
}

int linuxhost::vtactive() {
    vt_stat st{};
    return ioctl(0, VT_GETSTATE, &st) < 0 ? -1 : st.v_active;
}

// The VTs are character devices of major 4, minors 1 to 63.
int linuxhost::vtnumber() {
    struct stat st {};
    if (fstat(0, &st) < 0 || !S_ISCHR(st.st_mode) || major(st.st_rdev) != 4) return -1;
    unsigned n = minor(st.st_rdev);
    return n >= 1 && n <= 63 ? static_cast<int>(n) : -1;
}
int linuxhost::fbgetcmap(int fd, fb_cmap& c) { return ioctl(fd, FBIOGETCMAP, &c); }

// Both moves keep the address the runtime drew through, so nothing above notices them.
int linuxhost::fbaside(void* p, std::size_t len) {
    void* copy = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (copy == MAP_FAILED) return -1;
    std::memcpy(copy, p, len);
    if (mremap(copy, len, len, MREMAP_MAYMOVE | MREMAP_FIXED, p) == MAP_FAILED) {
        munmap(copy, len);
        return -1;
    }
    return 0;
}

int linuxhost::fbback(int fd, void* p, std::size_t len) {
    void* dev = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (dev == MAP_FAILED) return -1;
    std::memcpy(dev, p, len);
    munmap(dev, len);
    // The frame memory now holds the picture; the same pages take the place of the copy.
    return mmap(p, len, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0) == MAP_FAILED ? -1 : 0;
}

// ---- signals ----

int linuxhost::onsignal(int sig, void (*handler)(int), bool restart) {
    struct sigaction a{};
    a.sa_handler = handler ? handler : SIG_DFL;
    sigfillset(&a.sa_mask);
    a.sa_flags = restart ? SA_RESTART : 0;
    return sigaction(sig, &a, nullptr);
}

void linuxhost::resignal(int sig) {
    signal(sig, SIG_DFL);
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, sig);
    raise(sig);
    // Raised inside its own handler the signal waits for the handler's end; unblocked, it acts now.
    sigprocmask(SIG_UNBLOCK, &s, nullptr);
}

// ---- the watcher's processes ----

int linuxhost::spawn() {
    pid_t parent = getpid();
    pid_t child = fork();
    if (child != 0) return child;
    // The parent gone (killed outright), the child follows, giving the console back; gone
    // before the request was made, the child is told at once.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) raise(SIGTERM);
    return 0;
}

int linuxhost::waitchild(int pid, int& status, bool nohang) {
    int r = waitpid(pid, &status, WUNTRACED | WCONTINUED | (nohang ? WNOHANG : 0));
    return r < 0 ? -errno : r;
}

int linuxhost::sendsignal(int pid, int sig) { return kill(pid, sig); }

void linuxhost::nocore() {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
}

// Best effort: where /tmp cannot be entered the core is written beside the game's, as before.
void linuxhost::coreaside() {
    if (chdir("/tmp") != 0) return;
}

void linuxhost::exitnow(int status) { _exit(status); }

}  // namespace nat
