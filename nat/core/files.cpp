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

word fileended() { return ds.inended; }

void filereset() {
    openi3();
    openo3();
}

}  // namespace nat
