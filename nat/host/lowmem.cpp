#include "nat/host/lowmem.h"

#include <sys/mman.h>

#include <cstdint>

namespace nat {

bool below4g(const void* p, std::size_t len) {
    auto a = reinterpret_cast<std::uintptr_t>(p);
    return a + len <= (std::uintptr_t(1) << 32) - 1 || sizeof(void*) == 4;
}

void* lowmap(std::size_t len) {
    int flags = MAP_PRIVATE | MAP_ANONYMOUS;
#ifdef MAP_32BIT
    // x86-64 places such a mapping in the first 2 GiB.
    void* p = mmap(nullptr, len, PROT_READ | PROT_WRITE, flags | MAP_32BIT, -1, 0);
    if (p != MAP_FAILED && below4g(p, len)) return p;
    if (p != MAP_FAILED) munmap(p, len);
#endif
    // Elsewhere the kernel takes the address as a hint; walk up through the low 4 GiB until
    // one is honoured.
    for (std::uintptr_t hint = 0x10000000; hint + len < (std::uintptr_t(1) << 32); hint += 0x10000000) {
        void* q = mmap(reinterpret_cast<void*>(hint), len, PROT_READ | PROT_WRITE, flags, -1, 0);
        if (q == MAP_FAILED) continue;
        if (below4g(q, len)) return q;
        munmap(q, len);
    }
    return nullptr;
}

}  // namespace nat
