// The device layer: nine numbered devices, each five operations, reached through the current
// device nowdev; and the text, decimal and hexadecimal intrinsics built on single characters.
#include "nat/internal.h"

namespace nat {

word dumio() { return 26; }

namespace {

// The empty slot in the shapes of the three kinds of operation.
void nothing() { dumio(); }
void vanish(word) { dumio(); }

constexpr uword ndev = 9;

// Indexed by device number: 0 console line, 1 keyboard, 3 file, 6 screen text, 8 string.
using openfn = void (*)();
using infn = word (*)();
using outfn = void (*)(word);
//                           0         1         2        3       4        5        6       7        8
const openfn openit[ndev] = {openi0,   openi1,   nothing, openi3, nothing, nothing, openi6, nothing, openi8};
const openfn openot[ndev] = {nothing,  nothing,  nothing, openo3, nothing, nothing, openo6, nothing, openo8};
const infn chint[ndev] =    {chin0,    chin1,    dumio,   chin3,  dumio,   dumio,   chin6,  dumio,   chin8};
const outfn choutt[ndev] =  {conout,   conout,   vanish,  chout3, vanish,  vanish,  chout6, vanish,  chout8};
const openfn closet[ndev] = {nothing,  nothing,  nothing, close3, nothing, nothing, nothing, nothing, nothing};

// A device number the tables do not hold: error 3, and the operation's substitute result.
bool baddev(uword d) {
    if (d < ndev) return false;
    error(3);
    return true;
}

bool isdigit(word c) { return c >= '0' && c <= '9'; }

// Hexadecimal digit value, or -1.
word hexval(word c) {
    if (isdigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A read for the number readers. The pushed-back character comes first, whatever the device;
// after it a device the tables do not hold fails (error 3), and since its every read would
// give 3, failed then ends the number.
word numin(bool& failed) {
    bool pushed = ds.backfl != 0;
    word c = chin();
    if (!pushed && static_cast<uword>(ds.nowdev) >= ndev) failed = true;
    return c;
}

// The same, passing over the underscores that may group digits.
word numskip(bool& failed) {
    word c;
    do c = numin(failed);
    while (c == '_' && !failed);
    return c;
}

}  // namespace

void openi() {
    uword d = static_cast<uword>(ds.nowdev);
    if (!baddev(d)) openit[d]();
}

// Only the low byte selects: 262 opens the screen text device like 6.
void openo() {
    uword d = static_cast<uword>(ds.nowdev) & 0xFF;
    if (!baddev(d)) openot[d]();
}

word chin() {
    if (ds.backfl) {
        ds.backfl = no;
        return ds.lastch;
    }
    uword d = static_cast<uword>(ds.nowdev);
    return baddev(d) ? 3 : chint[d]();
}

// Bits 8 and 9 are the screen text device's font choice, not part of the device number.
void chout(word c) {
    uword d = static_cast<uword>(ds.nowdev) & ~0x300u;
    if (!baddev(d)) choutt[d](c);
}

void close() {
    uword d = static_cast<uword>(ds.nowdev);
    if (!baddev(d)) closet[d]();
}

void fchout(word c) { chout(c); }

void numout(uword n) {
    char digits[10];
    int k = 0;
    do {
        udivres d = udiv(n, 10);
        digits[k++] = static_cast<char>('0' + d.r);
        n = d.q;
    } while (n != 0);
    while (k > 0) chout(digits[--k]);
}

// The magnitude is taken unsigned, so the most negative word prints right.
void intout(word n) {
    if (n < 0) {
        chout('-');
        numout(0u - static_cast<uword>(n));
    } else {
        numout(static_cast<uword>(n));
    }
}

void hex8out(word v) {
    static const char hexdigit[] = "0123456789ABCDEF";
    for (int shift = 28; shift >= 0; shift -= 4) chout(hexdigit[(static_cast<uword>(v) >> shift) & 15]);
}

void intr12b(const char* s) {
    for (; *s; s++) chout(static_cast<byte>(*s));
}

namespace {
__attribute__((noinline, cold)) word chinany() { return chin(); }

// Every read that is not one of a run's. The file device is read straight, without the
// table, so that its common case is drawn in here.
__attribute__((noinline)) word intr7any(word dev) {
    usedev(dev);
    if (dev == 3 && !ds.backfl) return chin3();
    return chinany();
}
}  // namespace

// A run's read is all that is drawn into the caller: a reader of a whole file takes a
// compare, a load and an increment a byte.
word intr7(word dev) {
    if (dev == 3 && runwaiting()) return runtake();
    return intr7any(dev);
}

void intr8(word dev, word c) {
    usedev(dev);
    chout(c);
}

void intr9(word dev) {
    usedev(dev);
    chout(13);
    chout(10);
}

// Characters before the number are skipped; a "-" counts only directly before the digits.
// A device that fails before any digit gives the failed read's 3.
word intr10(word dev) {
    usedev(dev);
    bool failed = false;
    for (;;) {
        uword value = 0;
        bool digits = false, negative = false;
        word c = numin(failed);
        if (c == '-' && !failed) {
            negative = true;
            c = numskip(failed);
        }
        while (isdigit(c) && !failed) {
            digits = true;
            value = value * 10 + static_cast<uword>(c - '0');
            c = numskip(failed);
        }
        if (failed && !digits) return 3;
        if (digits || c == 26) return static_cast<word>(negative ? 0u - value : value);
    }
}

void intr11(word dev, word n) {
    usedev(dev);
    intout(n);
}

// The first byte with bit 7 set is the text's last character.
void intr12(word dev, apptext t) {
    usedev(dev);
    for (;; t++) {
        if (*t >= 128) {
            chout(*t & 0x7F);
            return;
        }
        chout(*t);
    }
}

void intr255(word dev, const char* s) {
    usedev(dev);
    intr12b(s);
}

void intr13(word dev) {
    usedev(dev);
    openi();
}

void intr14(word dev) {
    usedev(dev);
    openo();
}

void intr15(word dev) {
    usedev(dev);
    close();
}

// At most eight digits: after the eighth nothing more is read, so a longer run stays unread.
word intr26(word dev) {
    usedev(dev);
    uword value = 0;
    int left = 8;
    bool failed = false;
    for (;;) {
        word c = numskip(failed);
        if (failed) return left < 8 ? static_cast<word>(value) : 3;
        if (c == 26) break;
        word v = hexval(c);
        if (v >= 0) {
            value = value * 16 + static_cast<uword>(v);
            if (--left == 0) break;
        } else if (left < 8) {
            break;
        }
    }
    return static_cast<word>(value);
}

void intr27(word dev, word v) {
    usedev(dev);
    hex8out(v);
}

void intr83() {
    runsync();
    ds.backfl = yes;
}

}  // namespace nat
