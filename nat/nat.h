// The application's whole view of the runtime: words, texts, the intrinsics, mkarray, sdivx
// and the record types the intrinsics hand out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace nat {

class host;

// A word is the platform's 32-bit integer. Arithmetic on words wraps; compute in uword and
// convert back so that no signed overflow is ever undefined.
using word = std::int32_t;
using uword = std::uint32_t;
using byte = std::uint8_t;

constexpr word yes = -1;  // every boolean the runtime hands out is -1 or 0
constexpr word no = 0;

inline word wadd(word a, word b) { return static_cast<word>(static_cast<uword>(a) + static_cast<uword>(b)); }
inline word wsub(word a, word b) { return static_cast<word>(static_cast<uword>(a) - static_cast<uword>(b)); }
inline word wmul(word a, word b) { return static_cast<word>(static_cast<uword>(a) * static_cast<uword>(b)); }

// Addresses the application keeps in words (heap blocks, array tables, framebuf) are 32-bit
// values; the runtime keeps those areas below 4 GiB so they fit on every target. These two
// are the only conversions between a word and a pointer.
word addr(const void* p);
template <class T> T* at(word a) { return reinterpret_cast<T*>(static_cast<std::uintptr_t>(static_cast<uword>(a))); }

// An application text: bytes below 128, the last one with bit 7 set, no terminating zero.
using apptext = const byte*;

template <std::size_t N> struct textlit {
    byte b[N - 1];
    constexpr textlit(const char (&s)[N]) : b{} {
        static_assert(N > 1, "an application text holds at least one character");
        for (std::size_t i = 0; i + 1 < N; i++) b[i] = static_cast<byte>(s[i]);
        b[N - 2] = static_cast<byte>(b[N - 2] | 0x80);
    }
};

namespace literals {
// "..."_t makes an application text at compile time; the template parameter object gives it
// static storage.
template <textlit L> constexpr apptext operator""_t() { return L.b; }
}  // namespace literals

// ---- records the intrinsics hand out ----

// intr97: the screen fields, in this fixed order (the application may read any of them).
struct scrfields {
    word scrwidth = 1280;     // visible width in pixels
    word scrheight = 720;     // visible height in pixels
    word scrdepth = 16;       // depth code 0, 8, 16, 24 or 32
    word framebuf = 0;        // address of the mapped frame memory
    word penx = 0;            // graphics and text pen, x in pixels
    word peny = 0;            // graphics and text pen, y in pixels
    word scrwidth0 = 1280;    // the console's width at start-up; mode 3 returns to it
    word scrheight0 = 720;    // the console's height at start-up
    word scrdepth0 = 16;      // the console's depth at start-up
    word scrheight2 = 720;    // drawable height: twice the visible height after a mode switch
    word bytesPerLine = 2560; // the device's line length in bytes
    word form1 = 5;           // real output layout: >0 fixed width, 0 scientific, <0 engineering
    word form2 = 5;           // decimals of real output
    word attrib = 7;          // text attribute
    word windx0 = 0;          // text window, first column
    word windy0 = 0;          // text window, first row
    word windx1 = 159;        // text window, last column
    word windy1 = 44;         // text window, last row
    word windmode = 0;        // 0 scroll, 1 wrap, 2 clip
};

// intr86: position and buttons.
struct micerec {
    word micex = 0;    // pointer x, 0 .. scrwidth
    word micey_ = 0;   // pointer y from the top edge
    word micebut = 0;  // buttons of the last packet: bit 0 left, 1 right, 2 middle
    word micey = 0;    // pointer y from the bottom edge, 0 .. scrheight
};

// intr87: movement since the previous call.
struct mickrec {
    word mickdx = 0;
    word mickdy = 0;
};

// intr46: a real-array reference, the address and the marker 0x3FF00000.
struct realref {
    word address;
    word marker;
};

// ---- the process ----

using program = word (*)();

// The process entry: runs progrm on the given host and returns the exit status.
int run(int argc, char** argv, host& h, program progrm);

// ---- 3.1 process frame ----
[[noreturn]] void intr6();   // restart
[[noreturn]] void intr16();  // leave the application
void intr17(word mask);      // trap mask
word intr19();               // rerun flag
word intr22();               // take the error number
void intr25(word flag);      // set the rerun flag
// A line for the user that the shutdown writes last, once the screen, the console and the
// terminal are given back, so that it can be read whatever ends the run (a fatal run-time
// error too). The runtime keeps its own copy, cut to 255 bytes; nullptr or "" takes it back.
void farewell(const char* line);
// Leaves the application because it cannot go on: farewell(line), then the shutdown as after
// intr16, and the process ends with status 1.
[[noreturn]] void giveup(const char* line);
// Leaves the application as intr16 does, with a defined exit status: for a program that ends
// because it could not start, which a shell must not take for success.
[[noreturn]] void leavewith(word status);

// ---- 3.2 heap and arrays ----
word intr3(word count);
word intr18();
word intr20();
void intr21(word a);
void* intr73(word count);
void intr74(void* block);
// Array allocator: fills slot (two words when e = 8) and returns the top block's address.
word mkarray(word* slot, word e, std::initializer_list<word> counts);

// A typed view of what mkarray built, for C++ callers: arr<word, 2>(slot)[i][j].
template <class T, int N> struct arr {
    word ref;
    explicit arr(word r) : ref(r) {}
    // pointer tables hold two words an entry when the elements are 8 bytes
    arr<T, N - 1> operator[](word i) const { return arr<T, N - 1>(at<word>(ref)[i * (sizeof(T) == 8 ? 2 : 1)]); }
};
template <class T> struct arr<T, 1> {
    word ref;
    explicit arr(word r) : ref(r) {}
    T& operator[](word i) const { return at<T>(ref)[i]; }
};

// ---- 3.3 integers and random numbers ----
word intr0(word n);
word intr1(word n);
word intr2();
word intr4(word x);
word intr5(word x);
void intr79(word s);
// The generator's state as it is now, which the next draw starts from: a deal seeded with it
// (intr79) draws the same numbers again.
word seednow();
word sdivx(word dividend, word divisor);

// ---- 3.4 devices ----
word intr7(word dev);
void intr8(word dev, word c);
void intr9(word dev);
word intr10(word dev);
void intr11(word dev, word n);
void intr12(word dev, apptext t);
void intr255(word dev, const char* s);
void intr13(word dev);
void intr14(word dev);
void intr15(word dev);
word intr26(word dev);
void intr27(word dev, word v);
void intr83();

// ---- 3.5 keyboard and console ----
word intr33();
void intr75(word flag);
word intr76();
void intr88(word show);
word intr89();
word intr93();
word intr96(word c);

// ---- 3.6 file device ----
void intr24(word handle, word letter);
word intr29(apptext name, word mode);
void intr32(word handle);
// Whether the last read of device 3 found its file at the end. A file may hold bytes of value
// 26, the same as the end mark, so only this tells them apart: true (-1) when the 26 that read
// returned was the end, false after every read that delivered a byte of the file. Opening
// device 3 for input makes it false again.
word fileended();
// A run of reads, for a reader of a whole file. Of the next reads of device 3, up to n that find
// their byte waiting in the buffer take it and do nothing else: the input side's record, lastch
// and the current device are written once, as those reads would have left them, by the first
// read that is not one of the run's, by any other use of a device and by filerunend(). A run
// never reaches past the bytes waiting now, so none of its reads asks the system for more or
// returns the end mark. filewaiting() is true while the next read of device 3 is one of the
// run's.
void filerun(word n);
bool filewaiting();
void filerunend();

// ---- 3.7 time ----
word intr82();
void intr94(word us);
const byte* intr95();  // the 8-byte date-and-time record

// ---- 3.8 sound ----
void intr39(word on, word ticks, word divisor);
void intr103(const byte* name);  // an application text or a zero-terminated string

// ---- 4.1 framebuffer and video modes ----
void intr45(word mode);
void intr84(word width, word height, word depth);
scrfields* intr97();
word intr98();
word intr99(word page);
word intr102(word blank);

// ---- 4.2 pixels ----
void intr40();
void intr41(word x, word y, word colour);
void intr42(word x, word y, word colour);
void intr43(word x, word y);
word intr44(word x, word y);
void intr81(word x, word y, word width, word height, const void* source);
void intr100(void* dst, const void* src, word count);
void intr101(void* dst, word value, word count);

// ---- 4.3 palette ----
word intr90(word index, word red, word green, word blue);

// ---- 4.4 text on the screen ----
void intr23(word column, word row);
void intr69(word attribute);
void intr70(word x0, word y0, word x1, word y1, word mode, word clear);
void intr71(word dev, const byte* s);
void intr72(word col1, word row1, word col2, word row2, word attribute);
const byte* intr91(word n);
void intr92(word height, const byte* font);

// ---- 5.1 real numbers ----
realref intr46(word n);
double intr47(word dev);
void intr48(word dev, double x);
double intr49(word i);
word intr50(double x);
void intr52(word width, word decimals);

// ---- 5.2 mathematical functions ----
double intr51(double x);
double intr53(double x);
double intr54(double x);
double intr55(double x);
double intr56(double x);
double intr57(double y, double x);
double intr58(double x, double y);
double intr59(double x);
double intr60(double x);
double intr61(double x);
double intr62(double x);
double intr63(double x);

// ---- a player's own files (the saved game, the statistics) ----
// Whole small files through the host's file requests. A write never tears what is on the disk:
// the bytes go to NAME.new in the folder, are synced, renamed over NAME, and the folder is
// synced, so a power cut at any instant leaves the old file or the new one. Results are 0 or
// the errno of the request that failed (ENOENT from storeread: there is no such file).
int storeread(const std::string& path, std::string& bytes);
int storewrite(const std::string& folder, const std::string& name, const std::string& bytes);
int storeaside(const std::string& path, const std::string& aside);  // renamed, to keep a bad file
int storefolder(const std::string& path);  // made, with every folder above it that is missing
// The folder's lock, held by one process at a time (waited for): a handle, or -errno.
int storelock(const std::string& folder);
void storeunlock(int handle);

// ---- 6.1 mouse ----
word intr85();
const micerec* intr86();
const mickrec* intr87();

// ---- 6.2 runtime pointer ----
void intr77(word on);
void intr78();

}  // namespace nat
