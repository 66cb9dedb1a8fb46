// The process frame: main's steps in order, the one shutdown every way out of the
// application comes back to, and restart.
#include "nat/internal.h"

#include <cerrno>

namespace nat {

dseg ds;

// The font addresses are the one part of the record whose start values live elsewhere (the
// generated font tables), so they are set here rather than as member initialisers.
void dsreset() {
    ds = dseg{};
    ds.pfont8 = font8;
    ds.pfont14 = font14;
    ds.pfont16 = font16;
    nopointpath();  // the point's copy of the geometry goes with the frame
    runforget();    // and a run of reads with the buffer it was reading
}

word addr(const void* p) {
    auto a = reinterpret_cast<std::uintptr_t>(p);
    return static_cast<word>(static_cast<uword>(a));
}

void putcharnow(word c) { hw().writebyte(static_cast<std::uint8_t>(c)); }

void text(const char* s) {
    while (*s) putcharnow(static_cast<byte>(*s++));
}

void crlf() {
    putcharnow(13);
    putcharnow(10);
}

void leave(unwind::kind why, word value) { throw unwind{why, value}; }

void error(word n) {
    ds.errnum = n;
    if (n >= 1 && n <= 32 && ((static_cast<uword>(ds.traps) >> (n - 1)) & 1)) leave(unwind::fatal, n);
}

void intr6() {
    ds.rerunf = yes;
    leave(unwind::restart, 0);
}

// The exit value of intr16 is not defined; 0 makes "closing the window" and a deliberate exit
// look like success to a shell.
void intr16() { leave(unwind::leave, 0); }

void leavewith(word status) { leave(unwind::leave, status); }

void intr17(word mask) { ds.traps = mask; }
word intr19() { return ds.rerunf; }

word intr22() {
    word n = ds.errnum;
    ds.errnum = 0;
    return n;
}

void intr25(word flag) { ds.rerunf = flag; }

void farewell(const char* line) {
    std::size_t n = 0;
    for (; line && line[n] && n + 1 < sizeof ds.lastline; n++) ds.lastline[n] = line[n];
    ds.lastline[n] = 0;
}

void giveup(const char* line) {
    farewell(line);
    leave(unwind::leave, 1);
}

// It can interrupt any code between a failing call and its look at errno, so it leaves errno
// as it found it.
void reapzombies(int) {
    int saved = errno;
    while (hw().reapchild() > 0) {
    }
    errno = saved;
}

void setint() {
    ranint();
    fullwind();
    filereset();
}

namespace {

// Step 16: the report of a pending run-time error.
void report() {
    static const char* const errmsg[15] = {
        ": DIV BY 0",      ": OUT OF MEMORY", ": I/O",         ": BAD OPCODE",     ": BAD INTRINSIC",
        ": DIV BY 0.0",    ": OVERFLOW",      ": UNDERFLOW",   ": FIX OVERFLOW",   ": SQRT < 0.0",
        ": LOG <= 0.0",    ": EXP OVERFLOW",  ": OVERFLOW",    ": ATAN2(0.0,0.0)", ": VIDEO MODE",
    };
    putcharnow(7);
    putcharnow(13);
    putcharnow(10);
    text("RUN-TIME ERROR ");
    usedev(0);
    intout(ds.errnum);
    // A number with no entry in the table is reported by its number alone.
    if (ds.errnum >= 1 && ds.errnum <= 15) text(errmsg[ds.errnum - 1]);
    crlf();
}

}  // namespace

int run(int argc, char** argv, host& h, program progrm) {
    dsreset();
    ds.hostp = &h;
    heapinit();
    h.tcget(ds.saved);                                 // 1
    setraw();                                          // 2
    ds.errnum = 0;                                     // 3
    ds.traps = -1;
    setfbp();                                          // 4
    intr85();                                          // 5
    ds.argc = argc;                                    // 6
    ds.argv = argv;
    h.onchildended(reapzombies);                       // 7
    word exitval = 0;
    for (;;) {
        // The restart's own steps are inside the unwind's reach too: a fatal error there (a
        // text window with a cell height of 0) ends the run like any other.
        try {
            heapreset();                               // 8
            setint();                                  // 9
            appendargs();                              // 10
            text("\x1b[9;0]");                         // 11
            exitval = progrm();                        // 12
            break;
        } catch (const unwind& u) {                    // 13
            if (u.why == unwind::restart) continue;
            exitval = u.value;
            break;
        }
    }
    h.giveback();  // a borrowed console is the user's again before anything is written
    intr77(0);                                         // 14
    text("\x1b[9;30]");                                // 15
    if (ds.errnum != 0) report();                      // 16
    crlf();                                            // 17
    nopage2();                                         // 18
    h.tcset(ds.saved);                                 // 19
    // The last word comes after everything is given back (whatever restores the console
    // belongs above this), so it is readable as plain text: the terminal's output processing
    // is back, and a line feed ends the line.
    if (ds.lastline[0]) {
        text(ds.lastline);
        putcharnow(10);
    }
    return exitval & 0xFF;                             // 20
}

}  // namespace nat
