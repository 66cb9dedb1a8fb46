#include "nat/host/window/window.h"

#include "nat/host/frame.h"
#include "nat/host/window/keys.h"
#include "nat/nat.h"

#include <strings.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace nat {

namespace {

// Microseconds between event pumps from the polls: the game polls far more often, and a key or
// click must still be seen within a millisecond of SDL having it.
constexpr std::uint64_t pumpgap = 500;
constexpr std::uint64_t framegap = 16667;  // us between pictures: about 60 a second

// SDL's button numbers as the packet's bits.
int buttonbit(int sdlbutton) {
    switch (sdlbutton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

// True when SDL_VIDEODRIVER (a name, or names separated by commas) names driver.
bool asked(const char* driver) {
    const char* list = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    std::size_t n = std::strlen(driver);
    for (const char* p = list; p && *p;) {
        const char* end = std::strchr(p, ',');
        std::size_t len = end ? std::size_t(end - p) : std::strlen(p);
        if (len == n && strncasecmp(p, driver, n) == 0) return true;
        p = end ? end + 1 : nullptr;
    }
    return false;
}

// SDL falls back on these when no display can be reached; a window there is seen by nobody.
bool unseen(const char* driver) {
    return driver && (strcasecmp(driver, "offscreen") == 0 || strcasecmp(driver, "dummy") == 0);
}

std::string nodisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!w || !*w)) return "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    std::string r = "no display could be reached (";
    if (x && *x) r += std::string("DISPLAY=") + x;
    if (x && *x && w && *w) r += ", ";
    if (w && *w) r += std::string("WAYLAND_DISPLAY=") + w;
    return r + ")";
}

// The picture changes a few times a second at most, so SDL's own software renderer draws it,
// without a GL context: on a desktop with no GPU (or a virtual X server) that would be a
// software rasterizer whose pool of threads every present wakes, one per core. Where the window
// has no surface of its own (Wayland) SDL's first renderer does; SDL_RENDER_DRIVER and
// SDL_FRAMEBUFFER_ACCELERATION still choose otherwise.
SDL_Renderer* renderer(SDL_Window* win) {
    if (!SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        if (SDL_Renderer* r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE)) return r;
    }
    return SDL_CreateRenderer(win, -1, 0);
}

}  // namespace

// A PC console's mode; the game asks for its own at once.
window::window() : sim(800, 600, 32) {}

window::~window() {
    if (tex) SDL_DestroyTexture(tex);
    if (ren) SDL_DestroyRenderer(ren);
    if (win) SDL_DestroyWindow(win);
    if (win) SDL_Quit();
}

bool window::open() {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Where the picture must go through GL after all (Wayland, whose windows have no surface
    // of SDL's own) and the GL is Mesa's software rasterizer (no GPU), its pool of threads, one
    // per core, would wake at every present: an 800 x 600 picture is drawn in the calling
    // thread instead. A GPU's driver reads no such setting; one set already is kept.
    setenv("LP_NUM_THREADS", "0", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        reason = SDL_GetError();
        return false;
    }
    if (const char* d = SDL_GetCurrentVideoDriver(); unseen(d) && !asked(d)) {
        reason = nodisplay();
        SDL_Quit();
        return false;
    }
    win = SDL_CreateWindow(name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600,
                           SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (win) ren = renderer(win);
    if (!win || !ren) {
        reason = SDL_GetError();
        if (win) SDL_DestroyWindow(win);
        win = nullptr;
        SDL_Quit();
        return false;
    }
    SDL_StartTextInput();
    present();
    return true;
}

void window::retitle(const std::string& title) {
    if (win) SDL_SetWindowTitle(win, title.c_str());
}

// ---- what the game's polls see ----

int window::miceopen() {
    int fd = sim::miceopen();
    if (fd < 0) return fd;
    mice.packets.clear();
    feed.open(static_cast<int>(fb.var.xres), static_cast<int>(fb.var.yres));
    if (wx < 0 && win && SDL_GetMouseFocus() == win) SDL_GetMouseState(&wx, &wy);
    if (wx >= 0) {
        point p = framepoint(wx, wy);
        feed.point(p.x, p.y);
    }
    return fd;
}

int window::miceread(int fd, std::uint8_t* buf, int n) {
    pump();
    quitcheck();
    if (mice.packets.empty()) {
        packet p;
        if (feed.next(p)) mice.packets.push_back(p);
    }
    return sim::miceread(fd, buf, n);
}

int window::readbyte(std::uint8_t& c) {
    for (;;) {
        pump();
        quitcheck();
        if (!term.input.empty() || quitsent) break;
        rest(steadyus() + 1000000, -1, true);
    }
    return sim::readbyte(c);
}

int window::waiting() {
    pump();
    quitcheck();
    return sim::waiting();
}

int window::shiftstate(std::uint8_t& s) {
    s = shiftbits(static_cast<std::uint16_t>(SDL_GetModState()));
    return 0;
}

int window::ledflags(std::uint8_t& f) {
    f = ledbits(static_cast<std::uint16_t>(SDL_GetModState()));
    return 0;
}

int window::writebyte(std::uint8_t c) {
    sim::writebyte(c);
    if (filter.pass(c) && ::write(STDOUT_FILENO, &c, 1) != 1) return -1;
    return 1;
}

timeval window::now() {
    pump();
    timeval t;
    gettimeofday(&t, nullptr);
    return t;
}

void window::localtime(std::time_t t, std::tm& out) { localtime_r(&t, &out); }

// ---- waiting: asleep in SDL's own wait for events ----

int window::idlewait(int micefd, int, int timeout_ms) {
    std::uint64_t end = steadyus() + std::uint64_t(std::max(timeout_ms, 0)) * 1000;
    return rest(end, micefd, true) ? 1 : 0;
}

void window::nap(int us) {
    if (us > 0) rest(steadyus() + std::uint64_t(us), -1, false);
}

// Input the game has not yet read: a byte, a mouse packet owed (when it reads the mouse), or
// the close it must be told of.
bool window::ready(int micefd) const {
    if (!term.input.empty() || (closed && !quitsent)) return true;
    return micefd >= 0 && (!mice.packets.empty() || feed.owed());
}

// Waits for events until end, handling each as it comes, and presents a changed picture as soon
// as one is due, so that nothing drawn waits longer than a frame to be seen. With wake, returns
// true at once when the game has input to read (the idle wait); else sleeps to the end (a
// delay's nap), which it may overshoot by the wake-up's own lateness only. An idle wait may end
// up to a millisecond late, so that it is one wake-up and not a second for the rest.
bool window::rest(std::uint64_t end, int micefd, bool wake) {
    if (!win) {
        std::uint64_t t = steadyus();
        if (t < end) {
            timespec ts{long((end - t) / 1000000), long((end - t) % 1000000) * 1000};
            nanosleep(&ts, nullptr);
        }
        return false;
    }
    for (;;) {
        drain();
        if (wake && ready(micefd)) return true;
        std::uint64_t t = steadyus(), until = end;
        if (dirty()) {
            if (t - shows.last >= framegap) {
                present();
                t = steadyus();
            } else {
                until = std::min(until, shows.last + framegap);
            }
        }
        if (t >= end) return false;
        if (until <= t) continue;
        std::uint64_t us = until - t;
        if (wake) us = (us + 999) / 1000 * 1000;
        SDL_Event e;
        if (waitevent(e, us)) handle(e);
    }
}

std::uint64_t window::steadyus() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// SDL waits in whole milliseconds: the rest of one is slept here, after a look at the queue.
bool window::waitevent(SDL_Event& e, std::uint64_t us) {
    if (us >= 1000) return SDL_WaitEventTimeout(&e, static_cast<int>(std::min<std::uint64_t>(us / 1000, 1u << 30))) == 1;
    if (SDL_PollEvent(&e) == 1) return true;
    if (us == 0) return false;
    timespec ts{0, long(us) * 1000};
    nanosleep(&ts, nullptr);
    return SDL_PollEvent(&e) == 1;
}

// The unwind is thrown once, from a poll of the mouse or the keyboard: those come only from the
// application's own loops, inside nat::run's catch. The clock is also read between a restart
// and the application's new start, where an unwind would find nobody to catch it.
void window::quitcheck() {
    if (!closed || quitsent) return;
    quitsent = true;
    intr16();
}

// ---- events ----

void window::pump() {
    if (!win) return;
    std::uint64_t t = steadyus();
    if (t - lastpump < pumpgap) return;
    lastpump = t;
    drain();
    // A game that draws without waiting (the pointer following a moving mouse) is looked at
    // once a frame: the comparison is cheap, but not so cheap as to make at every poll.
    if (t - shows.last >= framegap && t - lastlook >= framegap) {
        lastlook = t;
        if (dirty()) present();
    }
}

void window::drain() {
    SDL_Event e;
    while (waitevent(e, 0)) handle(e);
}

void window::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        closed = true;
        SDL_HideWindow(win);
        break;
    case SDL_WINDOWEVENT:  // shown, exposed, resized, restored...: paint it again
        stale = true;
        break;
    // SDL also makes mouse events of every touch: those are left out, the finger's own events
    // are taken instead, so that a tap is one click.
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID) onmouse(e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID)
            onbutton(e.button.x, e.button.y, e.button.button, e.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        onfinger(e.tfinger);
        break;
    case SDL_KEYDOWN:
        onkey(e.key);
        break;
    case SDL_TEXTINPUT:
        type(textbytes(e.text.text, static_cast<std::uint16_t>(SDL_GetModState())));
        break;
    default:
        break;
    }
}

void window::onmouse(int x, int y) {
    wx = x;
    wy = y;
    point p = framepoint(x, y);
    feed.point(p.x, p.y);
    bool over = inside(place(), x, y);
    if (over == cursorshown) {
        SDL_ShowCursor(over ? SDL_DISABLE : SDL_ENABLE);
        cursorshown = !over;
    }
}

void window::onbutton(int x, int y, int sdlbutton, bool down) {
    onmouse(x, y);
    int bit = buttonbit(sdlbutton);
    if (!bit) return;
    held = down ? held | bit : held & ~bit;
    point p = framepoint(x, y);
    feed.press(p.x, p.y, held);
}

// The first finger down is the left button held where it is, until it is lifted; fingers that
// come meanwhile are not followed. A finger's place is a fraction of the window.
void window::onfinger(const SDL_TouchFingerEvent& f) {
    if (f.type == SDL_FINGERDOWN && !touching) {
        touching = true;
        finger = f.fingerId;
    } else if (!touching || f.fingerId != finger) {
        return;
    }
    int w = 0, h = 0;
    SDL_GetWindowSize(win, &w, &h);
    int x = static_cast<int>(f.x * static_cast<float>(w)), y = static_cast<int>(f.y * static_cast<float>(h));
    if (f.type == SDL_FINGERMOTION) return onmouse(x, y);
    if (f.type == SDL_FINGERUP) touching = false;
    onbutton(x, y, SDL_BUTTON_LEFT, f.type == SDL_FINGERDOWN);
}

void window::onkey(const SDL_KeyboardEvent& k) {
    if (k.keysym.sym == SDLK_F11) {
        if (!k.repeat) {
            if (fullscreen()) {
                // SDL leaves only a full screen it knows of: one the window manager made is
                // first taken over, so that leaving it gives the manager's window back.
                if (!(SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN)) SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN_DESKTOP);
                SDL_SetWindowFullscreen(win, 0);
                // SDL gives back the size the window had before it was maximised.
                if (maximized) SDL_MaximizeWindow(win);
            } else {
                maximized = SDL_GetWindowFlags(win) & SDL_WINDOW_MAXIMIZED;
                SDL_SetWindowFullscreen(win, SDL_WINDOW_FULLSCREEN_DESKTOP);
            }
            stale = true;
        }
        return;
    }
    type(keybytes(k.keysym.sym, k.keysym.mod));
}

// Full screen as the player sees it: made by F11, or by the window manager's own command (its
// key or window menu), of which SDL is not told; the window then covers its whole display.
bool window::fullscreen() const {
    if (SDL_GetWindowFlags(win) & SDL_WINDOW_FULLSCREEN) return true;
    SDL_Rect d;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(win), &d) != 0) return false;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(win, &x, &y);
    SDL_GetWindowSize(win, &w, &h);
    return x == d.x && y == d.y && w == d.w && h == d.h;
}

rect window::place() const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(win, &ww, &wh);
    return letterbox(ww, wh, static_cast<int>(fb.var.xres), static_cast<int>(fb.var.yres));
}

point window::framepoint(int x, int y) const {
    return toframe(place(), static_cast<int>(fb.var.xres), static_cast<int>(fb.var.yres), x, y);
}

// ---- the picture ----

// The frame differs from what was last presented, or the window needs painting anyway. When
// only some rows of the page changed, [from, to) names them and partial is set.
bool window::dirty() {
    partial = false;
    if (stale || !fb.mem || !tex) return true;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(ren, &ow, &oh);
    if (ow != outw || oh != outh) return true;
    const fb_var_screeninfo& v = fb.var;
    if (v.xres != shown.w || v.yres != shown.h || v.bits_per_pixel != shown.bits || fb.fix.line_length != shown.line ||
        v.yoffset != shown.yoffset || fb.blank != shown.blank || int(v.xres) != texw || int(v.yres) != texh)
        return true;
    if (v.bits_per_pixel == 8 && (std::memcmp(fb.red, shown.map.data(), 512) != 0 ||
                                  std::memcmp(fb.green, shown.map.data() + 256, 512) != 0 ||
                                  std::memcmp(fb.blue, shown.map.data() + 512, 512) != 0))
        return true;
    std::size_t line = fb.fix.line_length, at = std::size_t(v.yoffset) * line;
    if (line == 0 || at + std::size_t(v.yres) * line > fb.memsize || shown.page.size() != std::size_t(v.yres) * line)
        return true;
    const std::uint8_t* now = fb.mem + at;
    if (std::memcmp(now, shown.page.data(), shown.page.size()) == 0) return false;
    auto same = [&](unsigned y) { return std::memcmp(now + y * line, shown.page.data() + y * line, line) == 0; };
    from = 0;
    while (same(from)) from++;
    to = v.yres;
    while (same(to - 1)) to--;
    partial = fb.blank <= 0;
    return true;
}

// Remembers the frame as presented: only the rows that changed, when only some did.
void window::keep() {
    const fb_var_screeninfo& v = fb.var;
    std::size_t line = fb.fix.line_length;
    if (partial) {
        std::memcpy(shown.page.data() + from * line, fb.mem + (v.yoffset + from) * line, (to - from) * line);
        return;
    }
    shown.w = v.xres;
    shown.h = v.yres;
    shown.bits = v.bits_per_pixel;
    shown.line = fb.fix.line_length;
    shown.yoffset = v.yoffset;
    shown.blank = fb.blank;
    std::memcpy(shown.map.data(), fb.red, 512);
    std::memcpy(shown.map.data() + 256, fb.green, 512);
    std::memcpy(shown.map.data() + 512, fb.blue, 512);
    std::size_t at = std::min(std::size_t(v.yoffset) * line, fb.memsize);
    std::size_t len = std::min(std::size_t(v.yres) * line, fb.memsize - at);
    shown.page.assign(fb.mem + at, fb.mem + at + len);
}

// Uploads and presents the picture. Called only when it changed (or the window needs
// painting), so a waiting game costs the desktop nothing; when only some rows changed (the
// clock, a card), only those are converted and uploaded.
void window::present() {
    shows.last = steadyus();
    int w = static_cast<int>(fb.var.xres), h = static_cast<int>(fb.var.yres);
    if (w <= 0 || h <= 0 || !fb.mem) {
        stale = false;
        partial = false;
        return;
    }
    if (!tex || texw != w || texh != h) partial = false;  // a new texture is filled whole
    if (!partial) {
        from = 0;
        to = static_cast<unsigned>(h);
    }
    keep();
    stale = false;
    partial = false;
    pic.resize(std::size_t(w) * h);
    std::uint32_t* rows = pic.data() + std::size_t(from) * w;
    if (fb.blank > 0) {
        std::fill(pic.begin(), pic.end(), 0xFF000000u);
    } else {
        frameview f{fb.mem, fb.var.xres, to - from, fb.var.bits_per_pixel, fb.fix.line_length,
                    fb.var.yoffset + from, fb.red, fb.green, fb.blue};
        toargb(f, rows);
    }
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(ren, &ow, &oh);
    outw = ow;
    outh = oh;
    if (!tex || texw != w || texh != h) {
        if (tex) SDL_DestroyTexture(tex);
        tex = SDL_CreateTexture(ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        texw = w;
        texh = h;
        if (!tex) return;
    }
    SDL_Rect changed{0, static_cast<int>(from), w, static_cast<int>(to - from)};
    SDL_UpdateTexture(tex, &changed, rows, w * 4);
    rect r = letterbox(ow, oh, w, h);
    SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
    SDL_RenderClear(ren);
    SDL_RenderCopy(ren, tex, nullptr, &dst);
    SDL_RenderPresent(ren);
    shows.presents++;
}

}  // namespace nat
