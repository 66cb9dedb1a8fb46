// The file device (device 3): operating-system handles attached to its input and output side,
// one byte at a time through a 1024-byte buffer or a system call per byte.
#include "nat/internal.h"

namespace nat {

namespace {

constexpr word bufsize = 1024;
constexpr int namemax = 255;

bool same(word letter, char lower) { return (letter | 0x20) == lower; }

// The name as the system takes it: it ends at a blank, a control byte, a comma or the text's
// end mark. False when it is too long.
bool filename(apptext name, char (&out)[namemax + 1]) {
    while (*name == ' ') name++;
    int n = 0;
    for (;; name++) {
        byte c = *name & 0x7F;
        if (c < 33 || c > 126 || c == ',') break;
        if (n == namemax) return false;
        out[n++] = static_cast<char>(c);
        if (*name & 0x80) break;
    }
    out[n] = 0;
    return true;
}

// A read that failed is neither data nor the end of the file: it is reported as an I/O error
// and, when that is not fatal, reads as the end.
word ended(long got) {
    if (got < 0) error(3);
    return 26;
}

}  // namespace

word intr29(apptext name, word mode) {
    char path[namemax + 1];
    int fd = -1;
    if (filename(name, path)) {
        if (mode == 0) fd = hw().fileopen(path);
        if (mode == 1) fd = hw().filecreate(path);
    }
    if (fd < 0) error(3);
    return fd < 0 ? -1 : fd;
}

// The letter is kept as given: only the upper-case one buffers.
void intr24(word handle, word letter) {
    runsync();
    if (same(letter, 'i')) {
        ds.infd = handle;
        ds.inbufflg = letter;
    } else if (same(letter, 'o')) {
        ds.outfd = handle;
        ds.outbufflg = letter;
    } else {
        error(3);
    }
}

void intr32(word handle) {
    if (hw().fileclose(handle) != 0) error(3);
}

// The buffer counts as used up, so the first read fills it. Rewinding a terminal fails
// harmlessly.
void openi3() {
    runsync();
    if (ds.inbufflg == 'I') {
        ds.inbufsiz = bufsize;
        ds.ininx = bufsize;
    }
    ds.inended = no;
    hw().fileseek(ds.infd, 0);
}

// Nothing is truncated: a shorter output leaves the old file's tail behind it.
void openo3() {
    if (ds.outbufflg == 'O') {
        ds.outbufsiz = bufsize;
        ds.outinx = 0;
    }
    hw().fileseek(ds.outfd, 0);
}

namespace {

// Every read the common case does not take: a buffer to fill, the end of the file, a failed
// read, unbuffered input.
__attribute__((noinline, cold)) word chin3any() {
    if (ds.inbufflg == 'I') {
        if (ds.ininx >= ds.inbufsiz) {
            long got = hw().fileread(ds.infd, ds.inbuf, bufsize);
            ds.inbufsiz = got > 0 ? static_cast<word>(got) : 0;
            ds.ininx = 0;
            if (got <= 0) ds.charin = ended(got);
        }
        ds.inended = ds.ininx < ds.inbufsiz ? no : yes;
        if (ds.ininx < ds.inbufsiz) ds.charin = ds.inbuf[ds.ininx++];
    } else {
        byte c = 0;
        long got = hw().fileread(ds.infd, &c, 1);
        ds.inended = got == 1 ? no : yes;
        ds.charin = got == 1 ? c : ended(got);
    }
    ds.lastch = ds.charin;
    return ds.charin;
}

}  // namespace

// The common case, small enough to be drawn into its caller: buffered input with a byte
// waiting in the buffer.
word chin3() {
    if (ds.inbufflg == 'I' && static_cast<uword>(ds.ininx) < static_cast<uword>(ds.inbufsiz)) {
        word c = ds.inbuf[ds.ininx++];
        ds.inended = no;
        ds.charin = c;
        ds.lastch = c;
        return c;
    }
    return chin3any();
}

// ---- a run of reads ----

namespace {

// The bytes of the buffer that the run's reads may still take, from next up to end; both null
// outside a run. A read of the run takes its byte and moves next, nothing else: what the reads
// before it left in ds waits for runsync. The record's address never leaves this file, so no
// store through a pointer, the frame's bytes included, can change it, and a reader's loop
// keeps end in a register.
struct span {
    const byte* next;
    const byte* end;
};
span waiting{nullptr, nullptr};

// ds as the run's reads leave it, each as a buffered read with its byte waiting would have:
// the index past the last byte taken, that byte in charin and lastch, not the end, device 3
// current. Only when the run took anything: ininx, which nothing else may move during a run,
// still says where it began.
__attribute__((noinline, cold)) void runback() {
    if (waiting.next != ds.inbuf + ds.ininx) {
        ds.ininx = static_cast<word>(waiting.next - ds.inbuf);
        ds.charin = ds.lastch = waiting.next[-1];
        ds.inended = no;
        ds.nowdev = 3;
    }
    waiting = {nullptr, nullptr};
}

}  // namespace

bool runwaiting() { return waiting.next < waiting.end; }

word runtake() { return *waiting.next++; }

void runsync() {
    if (waiting.end) runback();
}

void runforget() { waiting = {nullptr, nullptr}; }

// Only the common case of a buffered read may be run: buffered input, no read-again pending,
// and bytes waiting; never more than the buffer holds, so the run ends before a refill.
void filerun(word n) {
    runsync();
    if (n <= 0 || ds.inbufflg != 'I' || ds.backfl) return;
    uword at = static_cast<uword>(ds.ininx), size = static_cast<uword>(ds.inbufsiz);
    if (at >= size) return;
    uword take = size - at < static_cast<uword>(n) ? size - at : static_cast<uword>(n);
    waiting = {ds.inbuf + at, ds.inbuf + at + take};
}

bool filewaiting() { return runwaiting(); }

void filerunend() { runsync(); }

// A full buffer is written whole; when that falls short its bytes are dropped all the same.
void chout3(word c) {
    if (ds.outbufflg == 'O') {
        ds.outbuf[ds.outinx++] = static_cast<byte>(c);
        if (ds.outinx >= ds.outbufsiz) {
            long put = hw().filewrite(ds.outfd, ds.outbuf, static_cast<std::size_t>(ds.outbufsiz));
            ds.outinx = 0;
            if (put < ds.outbufsiz) error(3);
        }
    } else {
        byte b = static_cast<byte>(c);
        if (hw().filewrite(ds.outfd, &b, 1) != 1) error(3);
    }
}

// A short final flush keeps the bytes waiting, so the next close writes them again.
void close3() {
    if (ds.outbufflg != 'O' || ds.outinx == 0) return;
    long put = hw().filewrite(ds.outfd, ds.outbuf, static_cast<std::size_t>(ds.outinx));
    if (put < ds.outinx) {
        error(3);
        return;
    }
    ds.outinx = 0;
}

word fileended() {
    runsync();
    return ds.inended;
}

void filereset() {
    openi3();
    openo3();
}

}  // namespace nat
