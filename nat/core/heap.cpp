// The runtime heap: one 64 MiB arena below 4 GiB with a single top pointer.
#include "nat/host/lowmem.h"
#include "nat/internal.h"

#include <cstdlib>

namespace nat {

namespace {

constexpr uword arenasize = 64u << 20;

// The arena outlives every run in one process (tests run many), and is zero only once: a
// restart finds the previous run's data, as a new process would not.
byte* arena() {
    static byte* a = static_cast<byte*>(lowmap(arenasize));
    if (!a) std::abort();
    return a;
}

// The top may move to newtop only when it stays strictly below the limit and did not wrap.
bool fits(uword top, std::uint64_t size) {
    std::uint64_t newtop = std::uint64_t(top) + size;
    return newtop < ds.heaphi;
}

}  // namespace

void heapinit() { ds.heaplo = arena(); }

void heapreset() {
    ds.heaptop = static_cast<uword>(addr(ds.heaplo));
    ds.heaphi = ds.heaptop + arenasize;
}

// Word arithmetic, as addresses are words: a negative count moves the top down by that much,
// unchecked like intr21. A positive count that would carry the top past the end of the address
// space cannot be reserved: out of memory rather than a top that wrapped to a low address.
word intr3(word count) {
    uword top = ds.heaptop;
    uword newtop = (top + static_cast<uword>(count) + 3) & ~3u;
    if (newtop >= ds.heaphi || (count >= 0 && newtop < top)) {
        error(2);
        return static_cast<word>(top);  // nothing reserved; the arena is never passed
    }
    ds.heaptop = newtop;
    return static_cast<word>(top);
}

word intr18() { return static_cast<word>(ds.heaphi - ds.heaptop); }
word intr20() { return static_cast<word>(ds.heaptop); }
void intr21(word a) { ds.heaptop = static_cast<uword>(a); }

void* intr73(word count) {
    void* p = std::malloc(static_cast<uword>(count));
    if (!p) error(2);
    return p;
}

void intr74(void* block) { std::free(block); }

namespace {

// Builds level k (0-based) of the array into slot; false after an out-of-memory that was not
// fatal, leaving the rest unbuilt.
bool build(word* slot, word e, const word* counts, int n, int k) {
    uword c = static_cast<uword>(counts[k]);
    std::uint64_t size = e == 8 ? std::uint64_t(c) * 8 : (k < n - 1 || e != 1) ? std::uint64_t(c) * 4 : c;
    if (size > 0xFFFFFFFFull || !fits(ds.heaptop, size)) {
        error(2);
        return false;
    }
    uword block = ds.heaptop;
    ds.heaptop += static_cast<uword>(size);
    slot[0] = static_cast<word>(block);
    if (e == 8) slot[1] = 0x3FF00000;
    if (k < n - 1) {
        word* table = at<word>(static_cast<word>(block));
        int step = e == 8 ? 2 : 1;
        for (uword i = 0; i < c; i++)
            if (!build(table + i * step, e, counts, n, k + 1)) return false;
    }
    return true;
}

}  // namespace

// After an out-of-memory that was not fatal nothing stays reserved: the top is back where it
// was, and the slot refers to it as to an array of no elements.
word mkarray(word* slot, word e, std::initializer_list<word> counts) {
    if (e != 1 && e != 8) e = 4;
    uword start = ds.heaptop;
    if (!build(slot, e, counts.begin(), static_cast<int>(counts.size()), 0)) {
        ds.heaptop = start;
        slot[0] = static_cast<word>(start);
        if (e == 8) slot[1] = 0x3FF00000;
        return static_cast<word>(start);
    }
    ds.heaptop = (ds.heaptop + 3) & ~3u;
    return static_cast<word>(start);
}

}  // namespace nat
