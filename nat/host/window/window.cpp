#include "nat/host/window/window.h"

#include "nat/host/frame.h"
#include "nat/host/window/keys.h"
#include "nat/nat.h"

#include <sys/time.h>
#include <unistd.h>

#include <chrono>

namespace nat {

namespace {

constexpr std::uint64_t pumpgap = 2000;   // us between event pumps: the game polls far more often
constexpr std::uint64_t framegap = 16667; // us between pictures: about 60 a second

std::uint64_t steady() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// SDL's button numbers as the packet's bits.
int buttonbit(int sdlbutton) {
    switch (sdlbutton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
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
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        reason = SDL_GetError();
        return false;
    }
    win = SDL_CreateWindow("Quorvane Solitaire", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 800, 600,
                           SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (win) ren = SDL_CreateRenderer(win, -1, 0);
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
        if (feed.next(p))
            mice.packets.push_back(p);
        else
            SDL_Delay(1);  // the game polls in a busy loop; give the processor back while idle
    }
    return sim::miceread(fd, buf, n);
}

int window::readbyte(std::uint8_t& c) {
    for (;;) {
        pump();
        quitcheck();
        if (!term.input.empty() || quitsent) break;
        SDL_WaitEventTimeout(nullptr, 5);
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
    std::uint64_t t = steady();
    if (t - lastpump < pumpgap) return;
    lastpump = t;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    if (t - lastshow >= framegap) {
        lastshow = t;
        present();
    }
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
    case SDL_MOUSEMOTION:
        onmouse(e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        onbutton(e.button.x, e.button.y, e.button.button, e.type == SDL_MOUSEBUTTONDOWN);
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

void window::present() {
    int w = static_cast<int>(fb.var.xres), h = static_cast<int>(fb.var.yres);
    if (w <= 0 || h <= 0 || !fb.mem) return;
    pic.resize(std::size_t(w) * h);
    if (fb.blank > 0) {
        std::fill(pic.begin(), pic.end(), 0xFF000000u);
    } else {
        frameview f{fb.mem, fb.var.xres, fb.var.yres, fb.var.bits_per_pixel, fb.fix.line_length,
                    fb.var.yoffset, fb.red, fb.green, fb.blue};
        toargb(f, pic.data());
    }
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(ren, &ow, &oh);
    if (!stale && pic == shown && ow == outw && oh == outh) return;
    if (!tex || texw != w || texh != h) {
        if (tex) SDL_DestroyTexture(tex);
        tex = SDL_CreateTexture(ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        texw = w;
        texh = h;
        if (!tex) return;
    }
    SDL_UpdateTexture(tex, nullptr, pic.data(), w * 4);
    outw = ow;
    outh = oh;
    rect r = letterbox(ow, oh, w, h);
    SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_SetRenderDrawColor(ren, 0, 0, 0, 255);
    SDL_RenderClear(ren);
    SDL_RenderCopy(ren, tex, nullptr, &dst);
    SDL_RenderPresent(ren);
    shown.swap(pic);
    stale = false;
}

}  // namespace nat
