// The keyboard: raw bytes from standard input, escape sequences turned into scan codes, the
// one-key device 1, the line editor of device 0 and the direct key read of intrinsic 89.
#include "nat/internal.h"

namespace nat {

namespace {

// The bytes after ESC folded as getscan folds them: only the last four count.
constexpr uword seq(const char* s) {
    uword v = 0;
    for (; *s; s++) v = v * 256 + static_cast<byte>(*s);
    return v;
}

// Entry i is scan code i + 16; 0 marks a code with no sequence. The sequences are the Linux
// console's: Alt with a letter sends ESC and the letter.
constexpr uword scntbl[] = {
    seq("q"),    seq("w"),    seq("e"),    seq("r"),    seq("t"),     // 16
    seq("y"),    seq("u"),    seq("i"),    seq("o"),    seq("p"),     // 21
    0,           0,           0,           0,                         // 26
    seq("a"),    seq("s"),    seq("d"),    seq("f"),    seq("g"),     // 30
    seq("h"),    seq("j"),    seq("k"),    seq("l"),                  // 35
    0,           0,           0,           0,           0,            // 39
    seq("z"),    seq("x"),    seq("c"),    seq("v"),    seq("b"),     // 44
    seq("n"),    seq("m"),                                            // 49
    0,           0,           0,           0,           0,            // 51
    0,           0,           0,                                      // 56
    seq("[[A"),  seq("[[B"),  seq("[[C"),  seq("[[D"),  seq("[[E"),   // 59 F1-F5
    seq("[17~"), seq("[18~"), seq("[19~"), seq("[20~"), seq("[21~"),  // 64 F6-F10
    seq("[P"),   0,           seq("[1~"),  seq("[A"),   seq("[5~"),   // 69 Pause, Home, up, PgUp
    0,           seq("[D"),   seq("[G"),   seq("[C"),   0,            // 74 left, keypad 5, right
    seq("[4~"),  seq("[B"),   seq("[6~"),  seq("[2~"),  seq("[3~"),   // 79 End, down, PgDn, Ins, Del
    seq("[25~"), seq("[26~"), seq("[28~"), seq("[29~"),               // 84
    seq("[31~"), seq("[32~"), seq("[33~"), seq("[34~"),               // 88
};
constexpr int nscan = sizeof scntbl / sizeof scntbl[0];
static_assert(nscan == 76, "scan codes 16 to 91");

constexpr word pause = 69;
constexpr word linemax = 127;  // the last cell of kbbuf holds an uncounted byte

bool bytewaiting() { return hw().waiting() > 0; }

// The echo of a byte typed into a line: control bytes other than Enter and tab show as "^".
word echoof(word c) { return c == 13 || c == 9 || c >= 32 ? c : '^'; }

// Collects one line into kbbuf and starts delivering it from its first byte.
void collectline() {
    word n = 0;
    for (;;) {
        word c = chin1();
        // A special key takes no part in line input: its code is waiting and is dropped too.
        if (c == 0) {
            if (ds.scancode != 0) chin1();
            continue;
        }
        if (c == 8) {
            if (n > 0) {
                n--;
                putcharnow(8);
                putcharnow(' ');
                putcharnow(8);
            }
            continue;
        }
        ds.kbbuf[n] = static_cast<byte>(c);
        // Only Enter ends a line a person types; a typed Ctrl-Z or NUL is a control byte like
        // any other. A terminal that has reached its end gives no more bytes, so there the end
        // mark ends the line unechoed and every read delivers it at once.
        bool atend = c == 26 && ds.stdinend;
        bool ends = c == 13 || atend;
        if (n < linemax) {
            n++;
            if (!atend) putcharnow(echoof(c));
        }
        if (ends) {
            if (c == 13) putcharnow(10);
            ds.kbbufsiz = n;
            ds.kbinx = 0;
            return;
        }
    }
}

}  // namespace

word readstd() {
    std::uint8_t c = 0;
    bool got = hw().readbyte(c) == 1;
    ds.stdinend = got ? no : yes;
    return got ? c : 0;
}

word getscan() {
    uword v = 0;
    for (int n = hw().waiting(); n > 0; n--) v = v * 256 + static_cast<uword>(readstd());
    for (int i = 0; i < nscan; i++)
        if (scntbl[i] == v) return i + 16;
    return 0;
}

word chin1() {
    if (ds.scancode != 0) {
        word code = ds.scancode;
        ds.scancode = 0;
        return code;
    }
    word c = readstd();
    if (c == 0) c = 26;
    if (c == 127) c = 8;
    if (c == 27 && intr33()) {
        ds.scancode = getscan();
        c = 0;
    }
    ds.lastch = c;
    if (c == 3) {
        if (!ds.ctcflag) leave(unwind::ctrlc, 3);
        ds.cinflag = yes;
    }
    if (c != 0) return c;
    // Pause holds the program until the next key, which is swallowed with it.
    if (ds.scancode == pause) {
        ds.scancode = 0;
        if (chin1() == 0) ds.scancode = 0;
    }
    return 0;
}

word chin0() {
    if (ds.kbinx >= ds.kbbufsiz) collectline();
    word c = ds.kbbuf[ds.kbinx++];
    ds.lastch = c;
    return c;
}

void openi1() {
    ds.scancode = 0;
    while (intr33()) readstd();
}

void openi0() {
    ds.kbbufsiz = 0;
    ds.kbinx = 0;
    openi1();
}

word intr89() {
    word c = readstd();
    if (c == 127) c = 8;
    if (c == 27 && bytewaiting()) c = -getscan();
    if (c == -pause) {
        intr89();
        c = 0;
    }
    return c;
}

}  // namespace nat
