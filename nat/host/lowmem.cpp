#include "nat/host/lowmem.h"

#include <sys/mman.h>

#include <cstdint>

namespace nat {

namespace {

// Sums and limits are taken in 64 bits: on a 32-bit target a pointer-sized 2^32 does not exist.
constexpr std::uint64_t fourgig = std::uint64_t(1) << 32;
constexpr std::uint64_t twogig = std::uint64_t(1) << 31;
constexpr std::uint64_t hintstep = 0x10000000;

bool highonly = false;

std::uint64_t numeric(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

bool placed(const void* p, std::size_t len) {
    return below4g(p, len) && (!highonly || numeric(p) + len > twogig);
}

// Hints from first upward (below stop), each taken only when the kernel honours it inside the
// wanted range.
void* walk(std::uint64_t first, std::size_t len, int flags, std::uint64_t stop = fourgig) {
    for (std::uint64_t hint = first; hint < stop && hint + len < fourgig; hint += hintstep) {
        void* q = mmap(reinterpret_cast<void*>(static_cast<std::uintptr_t>(hint)), len,
                       PROT_READ | PROT_WRITE, flags, -1, 0);
        if (q == MAP_FAILED) continue;
        if (placed(q, len)) return q;
        munmap(q, len);
    }
    return nullptr;
}

}  // namespace

bool below4g(const void* p, std::size_t len) {
    // The end stays below 2^32 too, so that a limit computed from it fits in a word.
    return numeric(p) + len < fourgig;
}

void lowmaphigh(bool on) { highonly = on; }

void* lowmap(std::size_t len) {
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
    if (highonly) {
        // The first one across the 2 GiB line, so that its words change sign inside it; the
        // rest above it.
        std::uint64_t across = (twogig - len / 2) & ~std::uint64_t(0xFFFFF);
        void* p = walk(across, len, flags, across + 1);
        return p ? p : walk(twogig, len, flags);
    }
    int first = flags;
#ifdef MAP_32BIT
    // x86-64 places such a mapping in the first 2 GiB.
    first |= MAP_32BIT;
#endif
    // Where the kernel chooses: every address of a 32-bit process, and x86-64's low one.
    void* p = mmap(nullptr, len, PROT_READ | PROT_WRITE, first, -1, 0);
    if (p != MAP_FAILED && placed(p, len)) return p;
    if (p != MAP_FAILED) munmap(p, len);
    // Elsewhere the kernel takes the address as a hint; walk up through the low 4 GiB until
    // one is honoured.
    return walk(hintstep, len, flags);
}

void lowunmap(void* p, std::size_t len) { munmap(p, len); }

}  // namespace nat
