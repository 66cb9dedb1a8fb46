// Routines the runtime's services call of each other. Runtime-internal: the application sees
// only nat.h.
#pragma once

#include "nat/dseg.h"

namespace nat {

// ---- process frame (core/run.cpp, core/error.cpp) ----
void error(word n);             // raises run-time error n; returns only when it is not fatal
void text(const char* s);       // zero-terminated, one byte at a time
void crlf();
void putcharnow(word c);        // one byte, one write request
void setraw();                  // standard input to raw mode
termios rawmode(termios t);     // the settings raw mode makes of t
void reapzombies(int sig);      // the child-ended handler
void nopage2();                 // the framebuffer back to one page
void setint();                  // seed, full text window, file device reset
[[noreturn]] void leave(unwind::kind why, word value);

// ---- heap (core/heap.cpp) ----
void heapinit();                // maps the arena once per process
void heapreset();               // top back to heaplo, nothing cleared

// ---- integers (core/integers.cpp, core/random.cpp) ----
word sdiv(word dividend, word divisor);  // remainder to ds.remain
struct udivres { uword q, r; };
udivres udiv(uword dividend, uword divisor);
void ranint();

// ---- devices (core/devices.cpp) ----
void openi();
void openo();
word chin();
void chout(word c);
void close();
word dumio();
void intout(word n);
void numout(uword n);
void hex8out(word v);
void intr12b(const char* s);
void fchout(word c);
void psappend(const char* s);   // appends to the string device
void openi8();                  // device 8's operations (core/stringdev.cpp)
void openo8();
word chin8();
void chout8(word c);
void appendargs();              // the command-line words, each with a blank

// ---- keyboard and console (core/console.cpp, core/keyboard.cpp) ----
void conout(word c);
word readstd();
word getscan();
word chin0();
word chin1();
void openi0();
void openi1();

// ---- waiting (core/waiting.cpp) ----
// The polling loops run mouse, key and clock polls in turn; when one whole round found
// nothing, the next mouse poll first waits for input or the clock's next second.
enum : byte { foundnomouse = 1, foundnokey = 2, readclock = 4, delayed = 8 };
inline void noted(byte what) {
    ds.round = static_cast<byte>(ds.round | what);
    if (what != readclock) ds.clockreads = 0;
}
inline void found() { ds.round = 0, ds.clockreads = 0; }
bool idleround(byte round);     // the round found no packet, no key, and read the clock only
std::int64_t untilnextsecond(word count);  // microseconds until count / 10^6 changes
int idletimeout(word count);    // milliseconds from count to just past that, at most 1001
void idle();                    // waits when the round was idle; starts the next round
word clockcount();              // the microsecond count, read as intr82 reads it, and kept
void clockwait();               // a clock read after many in a row with nothing between: sleeps
constexpr word spinus = 300;    // a delay spins only its last stretch, after a sleep

// ---- file device (core/files.cpp) ----
void openi3();
void openo3();
word chin3();
void chout3(word c);
void close3();
void filereset();               // open for input, then for output
// A run of reads (nat.h): intr7 on device 3 takes runtake() while runwaiting(). runsync()
// writes what the run's reads left into ds and ends the run: whatever reads or writes device
// 3's input side, the current device, lastch or backfl calls it first (usedev() for the
// current device). runforget() drops a run unwritten, for a reset of ds.
bool runwaiting();
word runtake();
void runsync();
void runforget();
inline void usedev(word dev) {
    runsync();
    ds.nowdev = dev;
}

// ---- framebuffer (screen/video.cpp) ----
void setfbp();

// ---- pixels (screen/pixels.cpp) ----
void intr41a(word x, word y, word colour);
void pointpath();               // the point's common case from the geometry; after every change of frame or geometry
void nopointpath();             // every point by the general path; before the frame or geometry changes
word intr44a(word x, word y);

// ---- palette (screen/palette.cpp) ----
void loadpalette();
struct colours { word fg, bg; };
colours attrcolours(word attribute);

// ---- text on the screen (screen/text.cpp) ----
void openi6();
void openo6();
word chin6();
void chout6(word c);
void fullwind();
extern const byte font8[256 * 8];
extern const byte font14[256 * 14];
extern const byte font16[256 * 16];

// ---- numbers (numbers/) ----
double flin();
// v scaled by 10^k for the reader, one rounded operation per power; steps, when given, gets
// how many operations it took.
double scale10(double v, word k, unsigned* steps = nullptr);
void flout(double x);

// ---- mouse (mouse/) ----
void readmice();
void savembg();
void restmbg();
void showmptr();

}  // namespace nat
