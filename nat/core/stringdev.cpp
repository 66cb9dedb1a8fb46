// Device 8, the string device: a 256-byte ring that holds at most 255 bytes, through which the
// runtime hands the command line to the application.
#include "nat/internal.h"

namespace nat {

namespace {

word next(word i) { return (i + 1) & 255; }

}  // namespace

// Everything held can be read again, from the oldest byte.
void openi8() { ds.psread = ds.psstart; }

void openo8() { ds.pswrite = ds.psstart = ds.psread = 0; }

word chin8() {
    word c = 26;
    if (ds.psread != ds.pswrite) {
        c = ds.pbuf[ds.psread];
        ds.psread = next(ds.psread);
    }
    ds.lastch = c;
    return c;
}

// A full ring drops its oldest byte, and an unread byte that is overwritten is skipped.
void chout8(word c) {
    ds.pbuf[ds.pswrite] = static_cast<byte>(c);
    ds.pswrite = next(ds.pswrite);
    if (ds.pswrite == ds.psstart) ds.psstart = next(ds.psstart);
    if (ds.pswrite == ds.psread) ds.psread = next(ds.psread);
}

void psappend(const char* s) {
    for (; *s; s++) chout8(static_cast<byte>(*s));
}

void appendargs() {
    for (int i = 1; i < ds.argc; i++) {
        psappend(ds.argv[i]);
        chout8(' ');
    }
}

}  // namespace nat
