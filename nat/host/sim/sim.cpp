#include "nat/host/sim/sim.h"

#include "nat/host/frame.h"
#include "nat/host/lowmem.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <cstring>

namespace nat {

namespace {

constexpr std::size_t simmem = 16u << 20;  // enough for 1280 x 1024 x 32 bits, two pages
constexpr std::size_t guard = 1u << 20;    // unwritable, after the frame memory: a write past it faults
constexpr int micefd0 = 200;

}  // namespace

sim::sim(unsigned width, unsigned height, unsigned bits) {
    fb.mem = static_cast<std::uint8_t*>(lowmap(simmem + guard));
    if (fb.mem) mprotect(fb.mem + simmem, guard, PROT_NONE);
    fb.memsize = fb.mem ? simmem : 0;
    setgeometry(width, height, height, bits);
    std::strncpy(fb.fix.id, "simfb", sizeof fb.fix.id - 1);
    fb.fix.smem_len = static_cast<std::uint32_t>(fb.memsize);
    fb.fix.type = FB_TYPE_PACKED_PIXELS;
    // A terminal as a login shell leaves it: cooked input, echo, signals.
    term.tio.c_iflag = ICRNL | IXON | BRKINT | IMAXBEL;
    term.tio.c_oflag = OPOST | ONLCR;
    term.tio.c_cflag = CS8 | CREAD | B38400;
    term.tio.c_lflag = ISIG | ICANON | ECHO | ECHOE | ECHOK | IEXTEN | ECHOCTL | ECHOKE;
    term.tio.c_cc[VMIN] = 1;
    term.tio.c_cc[VTIME] = 0;
    term.tio.c_cc[VINTR] = 3;
    con.mode.mode = VT_AUTO;
    con.width = width;
    con.height = height;
    con.bits = bits;
    // The console's sixteen text colours, as fbcon puts them on an indexed device.
    for (int i = 0; i < 16; i++) {
        std::uint16_t hi = i & 8 ? 0xFFFF : 0xAAAA, lo = i & 8 ? 0x5555 : 0;
        con.red[i] = i & 4 ? hi : lo;
        con.green[i] = i & 2 ? hi : lo;
        con.blue[i] = i & 1 ? hi : lo;
    }
    std::copy(con.red, con.red + 16, fb.red);
    std::copy(con.green, con.green + 16, fb.green);
    std::copy(con.blue, con.blue + 16, fb.blue);
}

// What the program left open ends with the machine, as a process's files end with it: a
// program never closes the file it reads its data from, and a run after run in one test
// process would otherwise use up the process's handles.
sim::~sim() {
    for (int fd : files) ::close(fd);
    if (fb.mem) lowunmap(fb.mem, simmem + guard);
}

void sim::setgeometry(unsigned w, unsigned h, unsigned vh, unsigned bits) {
    fb.var.xres = fb.var.xres_virtual = w;
    fb.var.yres = h;
    fb.var.yres_virtual = vh;
    fb.var.xoffset = fb.var.yoffset = 0;
    fb.var.bits_per_pixel = bits;
    fb.var.pixclock = 25000;
    fb.fix.line_length = w * bits / 8;
    fb.fix.visual = bits == 8 ? FB_VISUAL_PSEUDOCOLOR : FB_VISUAL_TRUECOLOR;
}

void sim::setclock(std::uint64_t seconds, std::uint32_t micro) { clk.us = seconds * 1000000 + micro; }

void sim::movemouse(int dx, int dy, int buttons) {
    std::uint8_t flags = static_cast<std::uint8_t>(0x08 | (buttons & 7) | (dx < 0 ? 0x10 : 0) | (dy < 0 ? 0x20 : 0));
    mice.packets.push_back({flags, static_cast<std::uint8_t>(dx), static_cast<std::uint8_t>(dy)});
}

void sim::type(const std::string& bytes) {
    for (char c : bytes) term.input.push_back(static_cast<std::uint8_t>(c));
}

std::vector<std::uint32_t> sim::screen() const {
    std::vector<std::uint32_t> out(std::size_t(fb.var.xres) * fb.var.yres);
    const std::uint8_t* shown = con.aside ? con.device.data() : fb.mem;
    frameview f{shown, fb.var.xres, fb.var.yres, fb.var.bits_per_pixel, fb.fix.line_length,
                fb.var.yoffset, fb.red, fb.green, fb.blue};
    toargb(f, out.data());
    return out;
}

bool sim::writepng(const char* path) const {
    auto px = screen();
    return nat::writepng(path, px.data(), fb.var.xres, fb.var.yres);
}

std::uint8_t* sim::pixel(unsigned x, unsigned y) const {
    return fb.mem + std::size_t(y) * fb.fix.line_length + std::size_t(x) * (fb.var.bits_per_pixel / 8);
}

void sim::idle() {
    if (onidle) onidle(*this);
}

// ---- framebuffer ----

int sim::fbopen() {
    if (!fb.present) return -1;
    return 100 + fb.opens++;
}

int sim::fbgetvar(int fd, fb_var_screeninfo& v) {
    if (!validfb(fd)) return -1;
    v = fb.var;
    return 0;
}

int sim::fbputvar(int fd, fb_var_screeninfo& v) {
    if (!validfb(fd) || fb.refuseput) return -1;
    fb.putvars++;
    switch (fb.kind) {
    case fbkind::fixed:
        break;
    case fbkind::drm:
        // the geometry may change, but the depth and the single page stay
        setgeometry(v.xres, v.yres, v.yres, 32);
        break;
    case fbkind::legacy: {
        unsigned bits = v.bits_per_pixel;
        if (bits != 8 && bits != 16 && bits != 32) return -1;
        // as a driver checks it: the size of the virtual screen, counted without wrapping
        std::uint64_t pixels;
        bool huge = __builtin_mul_overflow(std::uint64_t(v.xres_virtual), v.yres_virtual, &pixels) ||
                    pixels > fb.memsize / (bits / 8);
        if (huge || v.xres == 0 || v.yres == 0 || v.yres_virtual < v.yres || v.xres_virtual < v.xres) return -1;
        setgeometry(v.xres, v.yres, v.yres_virtual, bits);
        fb.var.xres_virtual = v.xres_virtual;
        fb.fix.line_length = v.xres_virtual * bits / 8;
        break;
    }
    }
    v = fb.var;
    return 0;
}

int sim::fbgetfix(int fd, fb_fix_screeninfo& f) {
    if (!validfb(fd) || fb.refusefix) return -1;
    f = fb.fix;
    return 0;
}

int sim::fbputcmap(int fd, const fb_cmap& c) {
    if (!validfb(fd)) return -1;
    // DRM emulation keeps only the sixteen entries of the console's text colours.
    std::uint32_t size = fb.kind == fbkind::drm ? 16 : fb.var.bits_per_pixel == 8 ? 256 : 0;
    if (std::uint64_t(c.start) + c.len > size) return -1;
    for (std::uint32_t i = 0; i < c.len; i++) {
        fb.red[c.start + i] = c.red[i];
        fb.green[c.start + i] = c.green[i];
        fb.blue[c.start + i] = c.blue[i];
    }
    fb.cmaps++;
    return 0;
}

int sim::fbpan(int fd, const fb_var_screeninfo& v) {
    if (!validfb(fd)) return -1;
    if (fb.kind == fbkind::drm || fb.kind == fbkind::fixed) return 0;  // answers 0, shows page 0
    if (v.yoffset + fb.var.yres > fb.var.yres_virtual || v.xoffset + fb.var.xres > fb.var.xres_virtual) return -1;
    fb.var.xoffset = v.xoffset;
    fb.var.yoffset = v.yoffset;
    return 0;
}

int sim::fbblank(int fd, int blank) {
    if (!validfb(fd)) return -1;
    fb.blank = blank;
    return 0;
}

int sim::fbvsync(int fd) {
    if (!validfb(fd)) return -1;
    fb.vsyncs++;
    return 0;
}

void* sim::fbmap(int fd, std::size_t len) {
    if (!validfb(fd) || fb.refusemap || len > fb.memsize || !fb.mem) return nullptr;
    return fb.mem;  // every mapping shows the same device memory
}

void sim::fbunmap(void*, std::size_t) {}
void sim::fbclose(int) {}

// ---- mouse ----

int sim::miceopen() {
    if (!mice.present) return -2;  // -ENOENT
    return micefd0 + mice.opens++;
}

int sim::miceread(int fd, std::uint8_t* buf, int n) {
    if (fd < micefd0 || fd >= micefd0 + mice.opens) return -1;
    if (mice.packets.empty()) idle();
    if (mice.packets.empty()) return -1;  // EAGAIN
    auto p = mice.packets.front();
    mice.packets.pop_front();
    int k = n < 3 ? n : 3;
    std::memcpy(buf, p.data(), k);
    return k;
}

// ---- terminal ----

int sim::tcget(termios& t) {
    t = term.tio;
    return 0;
}

int sim::tcset(const termios& t) {
    if (term.hungup || (term.background && sig.handler[SIGTTOU] != SIG_IGN)) {
        errno = EIO;
        return -1;
    }
    term.tio = t;
    term.sets++;
    return 0;
}

int sim::readbyte(std::uint8_t& c) {
    int signals = sig.interrupts;
    if (term.input.empty()) idle();
    if (sig.interrupts != signals) {
        errno = EINTR;
        return -1;
    }
    if (term.input.empty()) return 0;  // end of input
    c = term.input.front();
    term.input.pop_front();
    return 1;
}

// What is queued now decides; only then may a script feed its next step, which so arrives
// after the check as a later key press does (a lone Escape stays a lone Escape).
int sim::waiting() {
    int n = static_cast<int>(term.input.size());
    if (n == 0) idle();
    return n;
}

int sim::insertbyte(std::uint8_t c) {
    term.inserted.push_back(c);
    term.input.push_back(c);
    return 0;
}

int sim::shiftstate(std::uint8_t& s) {
    if (!term.console) return -1;
    s = term.shift;
    return 0;
}

int sim::ledflags(std::uint8_t& f) {
    if (!term.console) return -1;
    f = term.leds;
    return 0;
}

int sim::writebyte(std::uint8_t c) {
    track(c);
    term.output.push_back(static_cast<char>(c));
    term.writes++;
    return 1;
}

// ---- files ----

namespace {

bool terminalfd(int fd) { return fd >= 0 && fd <= 2; }

// A file handle the system numbered below 3 (a test process with a standard stream closed)
// would be taken for the terminal: it is moved above.
int abovestd(int fd) {
    if (!terminalfd(fd)) return fd;
    int moved = fcntl(fd, F_DUPFD, 3);
    ::close(fd);
    return moved;
}

}  // namespace

// Handles 0, 1 and 2 are the simulated terminal; every other handle is a file of the real file
// system (a test's own folder), so nothing reaches the test process's own standard streams.
int sim::fileopen(const char* path) {
    int fd = kept(abovestd(::open(path, O_RDONLY)));
    if (fd < 0) dsk.err = errno;
    return fd;
}
int sim::filecreate(const char* path) {
    int fd = kept(abovestd(::open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666)));
    if (fd < 0) {
        dsk.err = errno;
        return fd;
    }
    named[fd] = path;
    unsynced.insert(path);
    return fd;
}

int sim::kept(int fd) {
    if (fd >= 0) files.insert(fd);
    return fd;
}

// The terminal gives what is typed, at least one byte when anything comes; 0 at its end.
long sim::fileread(int fd, void* buf, std::size_t n) {
    if (!terminalfd(fd)) return ::read(fd, buf, n);
    int signals = sig.interrupts;
    if (term.input.empty()) idle();
    if (sig.interrupts != signals) {
        errno = EINTR;
        return -1;
    }
    std::size_t k = std::min(n, term.input.size());
    auto* out = static_cast<std::uint8_t*>(buf);
    for (std::size_t i = 0; i < k; i++) {
        out[i] = term.input.front();
        term.input.pop_front();
    }
    return static_cast<long>(k);
}

long sim::filewrite(int fd, const void* buf, std::size_t n) {
    if (!terminalfd(fd)) {
        dsk.writes++;
        if (armed(disk::nospace)) {
            dsk.err = ENOSPC;
            return -1;
        }
        if (dsk.fault == disk::shortwrite && n > 1) n /= 2;
        long k = ::write(fd, buf, n);
        if (k < 0) dsk.err = errno;
        return k;
    }
    term.output.append(static_cast<const char*>(buf), n);
    term.writes++;
    return static_cast<long>(n);
}

long sim::fileseek(int fd, long offset) {
    if (terminalfd(fd)) return -1;  // ESPIPE: a terminal has no position
    return lseek(fd, offset, SEEK_SET);
}

int sim::fileclose(int fd) {
    if (terminalfd(fd)) return 0;
    files.erase(fd);
    named.erase(fd);
    folders.erase(fd);
    return ::close(fd);
}

bool sim::armed(disk::kind f) {
    if (dsk.fault != f) return false;
    if (dsk.skip > 0) {
        dsk.skip--;
        return false;
    }
    dsk.fault = disk::none;
    return true;
}

int sim::filesync(int fd) {
    if (folders.count(fd)) {
        dsk.foldersyncs++;
        if (armed(disk::cutbeforesync)) powercut();
        renamed.clear();
    } else {
        dsk.syncs++;
        if (armed(disk::ioerror)) {
            dsk.err = EIO;
            return -1;
        }
        if (auto it = named.find(fd); it != named.end()) unsynced.erase(it->second);
    }
    if (::fsync(fd) == 0) return 0;
    dsk.err = errno;
    return -1;
}

int sim::filerename(const char* from, const char* to) {
    dsk.renames++;
    if (armed(disk::cutbeforerename)) powercut();
    std::ifstream old(to, std::ios::binary);
    replaced r{to, old.good(), std::string(std::istreambuf_iterator<char>(old), {})};
    if (::rename(from, to) != 0) {
        dsk.err = errno;
        return -1;
    }
    renamed.push_back(std::move(r));
    if (unsynced.erase(from)) unsynced.insert(to);
    return 0;
}

int sim::folderopen(const char* path) {
    int fd = kept(abovestd(::open(path, O_RDONLY | O_DIRECTORY)));
    if (fd < 0) dsk.err = errno;
    else folders.insert(fd);
    return fd;
}

int sim::foldermake(const char* path) {
    dsk.made++;
    if (::mkdir(path, 0700) == 0) return 0;
    dsk.err = errno;
    return -1;
}

int sim::filelock(int fd) {
    dsk.locks++;
    if (::flock(fd, LOCK_EX) == 0) return 0;
    dsk.err = errno;
    return -1;
}

int sim::fileerror() { return dsk.err; }

// The data of files never synced is gone, and so is every rename whose folder was not synced
// after it: the folder names the file it replaced again.
void sim::powercut() {
    for (const std::string& name : unsynced)
        if (::truncate(name.c_str(), 0) != 0) continue;  // a file removed since has nothing to lose
    for (auto r = renamed.rbegin(); r != renamed.rend(); ++r) {
        if (r->existed) {
            std::ofstream back(r->to, std::ios::binary | std::ios::trunc);
            back << r->bytes;
        } else {
            ::unlink(r->to.c_str());
        }
    }
    unsynced.clear();
    renamed.clear();
    dsk.fault = disk::none;
    throw cut{};
}

// ---- clock ----

timeval sim::now() {
    clk.us += clk.quantum;
    clk.reads++;
    if (onclock) onclock(*this);
    if (clk.limit && clk.us > clk.limit) throw timeout{};
    timeval t;
    t.tv_sec = static_cast<time_t>(clk.us / 1000000);
    t.tv_usec = static_cast<suseconds_t>(clk.us % 1000000);
    return t;
}

void sim::localtime(std::time_t t, std::tm& out) {
    std::time_t local = t + clk.tzoffset;
    gmtime_r(&local, &out);
}

// Counted, then waited on the virtual clock as any host polls it.
void sim::delay(std::int32_t us) {
    clk.delays++;
    if (clk.ondelay) clk.ondelay(*this, us);
    host::delay(us);
}

// ---- sound ----

void* sim::pcmopen() {
    if (!snd.present) return nullptr;
    snd.opens++;
    return &snd;
}

int sim::pcmsetparams(void*, unsigned rate, unsigned latency_us) {
    snd.rate = rate;
    snd.latency = latency_us;
    return 0;
}

long sim::pcmwrite(void*, const std::uint8_t* buf, unsigned long frames) {
    snd.writes.emplace_back(buf, buf + frames);
    return static_cast<long>(frames);
}

void sim::pcmclose(void*) { snd.closes++; }

void sim::startplayer(const char* name) { snd.players.emplace_back(name); }

void sim::onchildended(void (*handler)(int)) { snd.childhandler = handler; }

int sim::reapchild() { return 0; }

// ---- waiting ----

int sim::idlewait(int micefd, int timeout_ms) {
    auto ready = [&] { return !term.input.empty() || (micefd >= micefd0 && !mice.packets.empty()); };
    if (!ready()) idle();
    if (ready()) return 1;
    wait.idle++;
    wait.idleus += std::uint64_t(timeout_ms) * 1000;
    clk.us += std::uint64_t(timeout_ms) * 1000;
    return 0;
}

void sim::nap(int us) {
    wait.naps++;
    wait.napus += std::uint64_t(us);
    clk.us += std::uint64_t(us);
}

// ---- the virtual terminal ----

int sim::kdgetmode(int& mode) {
    if (!con.vt) return -1;
    con.requests++;
    mode = con.kdmode;
    return 0;
}

int sim::kdsetmode(int mode) {
    if (term.hungup) return -1;
    if (!con.vt || (mode != KD_TEXT && mode != KD_GRAPHICS)) return -1;
    con.requests++;
    if (mode == KD_TEXT && con.kdmode != KD_TEXT) con.textat = term.output.size();
    con.kdmode = mode;
    return 0;
}

int sim::kbgetmode(int& mode) {
    if (!con.vt) return -1;
    con.requests++;
    mode = con.kbmode;
    return 0;
}

int sim::kbsetmode(int mode) {
    if (term.hungup) return -1;
    if (!con.vt) return -1;
    con.requests++;
    con.kbmode = mode;
    return 0;
}

int sim::vtgetmode(vt_mode& m) {
    if (!con.vt) return -1;
    con.requests++;
    m = con.mode;
    return 0;
}

int sim::vtsetmode(const vt_mode& m) {
    if (term.hungup) return -1;
    if (!con.vt || (m.mode != VT_AUTO && m.mode != VT_PROCESS)) return -1;
    con.requests++;
    con.mode = m;
    return 0;
}

int sim::vtreldisp(int how) {
    if (!con.vt) return -1;
    con.requests++;
    if (how == 1 && con.releasing) {
        con.releasing = false;
        con.releases++;
        away();
        return 0;
    }
    if (how == VT_ACKACQ && con.acquiring) {
        con.acquiring = false;
        con.acquires++;
        return 0;
    }
    return -1;  // EINVAL: nothing to answer
}

// The terminal opened for writing, a VT or not.
int sim::vtwrite(const char* s, int n) {
    for (int i = 0; i < n; i++) writebyte(static_cast<std::uint8_t>(s[i]));
    return n;
}

void sim::track(std::uint8_t c) {
    tail.push_back(static_cast<char>(c));
    if (tail.size() > 6) tail.erase(0, tail.size() - 6);
    if (tail == "\x1b[?25h") con.cursor = true;
    if (tail == "\x1b[?25l") con.cursor = false;
}

int sim::fbgetcmap(int fd, fb_cmap& c) {
    if (!validfb(fd) || std::uint64_t(c.start) + c.len > 256) return -1;
    std::copy(fb.red + c.start, fb.red + c.start + c.len, c.red);
    std::copy(fb.green + c.start, fb.green + c.start + c.len, c.green);
    std::copy(fb.blue + c.start, fb.blue + c.start + c.len, c.blue);
    return 0;
}

// The machine has one frame memory that every mapping shows; aside, the device keeps a copy
// of its own that the game's drawing no longer reaches.
int sim::fbaside(void* p, std::size_t len) {
    if (p != fb.mem || len > fb.memsize) return -1;
    if (!con.aside) con.device.assign(fb.mem, fb.mem + fb.memsize);
    con.aside = true;
    return 0;
}

int sim::fbback(int fd, void* p, std::size_t len) {
    if (!validfb(fd) || p != fb.mem || len > fb.memsize) return -1;
    con.aside = false;
    return 0;
}

// Another VT takes the device: its text over the frame memory it shows, its own mode and
// colours.
void sim::away() {
    con.away = true;
    if (con.othermode) setgeometry(con.width, con.height, con.height, con.bits);
    std::copy(con.red, con.red + 16, fb.red);
    std::copy(con.green, con.green + 16, fb.green);
    std::copy(con.blue, con.blue + 16, fb.blue);
    std::uint8_t* shown = con.aside ? con.device.data() : fb.mem;
    std::memset(shown, 0x07, std::size_t(fb.fix.line_length) * con.height);
}

bool sim::leave() {
    if (!con.vt || con.away) return false;
    if (con.mode.mode == VT_PROCESS) {
        con.releasing = true;
        deliver(con.mode.relsig);
        return true;
    }
    if (con.kdmode == KD_GRAPHICS) return false;
    away();
    return true;
}

void sim::back() {
    if (!con.away) return;
    con.away = false;
    if (con.mode.mode == VT_PROCESS) {
        con.acquiring = true;
        deliver(con.mode.acqsig);
    }
}

// ---- signals ----

int sim::reopen() {
    term.hungup = false;
    term.reopens++;
    return 0;
}

int sim::vtactive() { return con.vt ? (con.away ? 2 : 1) : -1; }
int sim::vtnumber() { return con.vt ? 1 : -1; }

int sim::onsignal(int signo, void (*handler)(int), bool restart) {
    if (signo <= 0 || signo > 64) return -1;
    sig.handler[signo] = handler;
    sig.restart[signo] = restart;
    return 0;
}

// ---- the watcher's processes ----

int sim::spawn() {
    proc.spawns++;
    proc.sigchldignored = sig.handler[SIGCHLD] == SIG_IGN;
    return proc.child;
}

int sim::waitchild(int pid, int& status, bool nohang) {
    if (pid != proc.child || proc.child <= 0) return -ECHILD;
    if (!nohang && proc.onwait) proc.onwait(*this);
    if (proc.sigchldignored || proc.statuses.empty()) return nohang ? 0 : -ECHILD;
    if (nohang && !WIFCONTINUED(proc.statuses.front())) return 0;
    status = proc.statuses.front();
    proc.statuses.pop_front();
    return pid;
}

int sim::sendsignal(int pid, int signo) {
    proc.sent.push_back({pid, signo});
    return 0;
}

void sim::resignal(int signo) {
    sig.raised++;
    if (signo > 0 && signo <= 64) sig.handler[signo] = nullptr;
    defaultaction(signo);
}

void sim::deliver(int signo) {
    if (signo == SIGCONT) sig.stopped = false;
    if (signo > 0 && signo <= 64 && sig.handler[signo]) {
        if (sig.handler[signo] == SIG_IGN) return;
        if (!sig.restart[signo]) sig.interrupts++;
        sig.handler[signo](signo);
        return;
    }
    defaultaction(signo);
}

void sim::defaultaction(int signo) {
    switch (signo) {
    case SIGTSTP: case SIGTTIN: case SIGTTOU: case SIGSTOP:
        if (signo != SIGSTOP && sig.orphaned) return;
        sig.stopped = true;
        if (onstop) onstop(*this);
        // What continues a stopped process is a SIGCONT, which its handler sees.
        deliver(SIGCONT);
        return;
    case SIGCONT: case SIGCHLD: case SIGWINCH: case SIGURG: return;
    default:
        sig.killedby = signo;
        throw killed{signo};
    }
}

}  // namespace nat
