// The runtime's one global state record. Every field carries its meaning and, as its default
// member initialiser, the value it has when the process starts; dsreset() puts all of them
// back, which is how a test begins from a fresh process.
#pragma once

#include "nat/host/host.h"
#include "nat/nat.h"

namespace nat {

// Thrown to leave the application: nothing in game code catches it (see run.cpp).
struct unwind {
    enum kind { fatal, restart, leave, ctrlc } why;
    word value;  // the exit value it carries
};

// The pan record before the first mode switch fills it: the geometry the runtime assumes of a
// console it has not asked yet, 1280 x 720 at 16 bits with no second page.
inline fb_var_screeninfo panstart() {
    fb_var_screeninfo v{};
    v.xres = v.xres_virtual = 1280;
    v.yres = v.yres_virtual = 720;
    v.bits_per_pixel = 16;
    return v;
}

struct dseg {
    // ---- process ----
    host* hostp = nullptr;      // the platform, set by run()
    int argc = 0;               // the command line, kept for restarts
    char** argv = nullptr;
    word errnum = 0;            // last run-time error; 0 none; never reset by a restart
    word traps = -1;            // bit n-1 set: error n is fatal; never reset by a restart
    word rerunf = 0;            // true once the application has been restarted
    termios saved{};            // standard input's settings at process start
    char lastline[256] = {};    // written after everything is given back; empty: nothing

    // ---- heap ----
    byte* heaplo = nullptr;     // the 64 MiB arena, below 4 GiB, zero at process start
    uword heaptop = 0;          // address of the first free byte
    uword heaphi = 0;           // heaplo + 64 MiB; the top stays strictly below it

    // ---- integers and random numbers ----
    word remain = 0;            // remainder of the last signed division
    word seed = 0;              // Lehmer generator state, set from the clock at every start

    // ---- devices ----
    word nowdev = 0;            // the current device
    word lastch = 0;            // the last character a read delivered
    word backfl = 0;            // set: the next read returns lastch again
    byte pbuf[256] = {};        // string device ring
    word pswrite = 0;           // where the next byte is written
    word psstart = 0;           // the oldest byte held
    word psread = 0;            // the next byte to read

    // ---- keyboard and console ----
    word scancode = 0;          // key code for the next device-1 read; 0 none
    byte kbbuf[128] = {};       // device-0 line buffer
    word kbbufsiz = 0;          // bytes of the current line
    word kbinx = 0;             // next byte of the line to deliver
    word ctcflag = 0;           // true: Ctrl-C is captured instead of ending the program
    word cinflag = 0;           // true: a captured Ctrl-C was read
    word stdinend = 0;          // true: the last read of standard input got no byte (its end or a failure)

    // ---- file device ----
    word infd = 0;              // input handle
    word outfd = 0;             // output handle
    word inbufflg = 0;          // 'I' buffered input, anything else unbuffered
    word outbufflg = 0;         // 'O' buffered output, anything else unbuffered
    byte inbuf[1024] = {};      // input buffer
    word inbufsiz = 0;          // valid bytes in inbuf
    word ininx = 0;             // next byte to take from inbuf
    byte outbuf[1024] = {};     // output buffer
    word outbufsiz = 1024;      // output buffer capacity
    word outinx = 0;            // bytes waiting in outbuf
    word charin = 0;            // last byte taken from the input side
    word inended = 0;           // true: the last read of the input side found the file's end

    // ---- time ----
    byte dtime[8] = {};         // date and time record of intr95
    byte round = 0;             // what the polls since the last mouse poll found (waiting.cpp)
    word lastcount = 0;         // the microsecond count the clock last gave
    byte clockreads = 0;        // clock reads in a row with no other poll or delay between (waiting.cpp)

    // ---- screen ----
    scrfields scr;              // the fields intr97 hands out, in their fixed order
    word fbfd = 0;              // framebuffer handle for sync, pan and blank
    word palfbfd = -1;          // framebuffer handle for palette requests; set by a mode switch
    fb_var_screeninfo pan = panstart();  // pan record: the first eight fields are the runtime's
    fb_var_screeninfo vinfo{};  // variable screen information as last read or written
    fb_var_screeninfo vinfo2{}; // the same, used by the exit
    fb_fix_screeninfo finfo{};  // fixed screen information as last read
    void* fbp = nullptr;        // the last mapping made by a mode switch
    std::size_t fblen = 0;      // its length, so that the next switch can release it
    std::uint64_t plots = 0;    // points the point routine was asked to plot: the work a drawing did
    word image = 0;             // intr81: the last block-copy source
    word imagehi = 0;           // intr81: its height

    // ---- palette ----
    std::uint16_t redval = 0;   // intr90's one-entry request
    std::uint16_t grnval = 0;
    std::uint16_t bluval = 0;

    // ---- text on the screen ----
    const byte* pfont8 = nullptr;   // 8x8 font
    const byte* pfont14 = nullptr;  // 8x14 font
    const byte* pfont16 = nullptr;  // large font; intr92 replaces it
    word fontheight6 = 16;          // height of the large font
    word fontheight = 16;           // cell height in use
    word penx0 = 0;                 // cell of the character being drawn
    word peny0 = 0;

    // ---- mouse ----
    word micefd = -1;           // mouse handle; negative when closed or the open failed
    byte miceb[3] = {};         // the last packet: flags, x, y
    word micedx = 0;            // movement of the last packet, 0 when none came
    word micedy = 0;
    word mickx = 0;             // movement totals since the open, y upward
    word micky = 0;
    word mickx0 = 0;            // totals at the last intr87
    word micky0 = 0;
    mickrec mick;               // intr87's record
    micerec mice;               // intr86's record

    // ---- runtime pointer ----
    word mouseptron = 0;        // non-zero while the runtime pointer is shown
    word mousex = 0;            // its tip, where its background was saved
    word mousey = 0;
    word mousebg[252] = {};     // the saved 12 x 21 area
};

extern dseg ds;

// Puts every field back to its process-start value (keeps nothing).
void dsreset();

// The host of the running process.
inline host& hw() { return *ds.hostp; }

}  // namespace nat
