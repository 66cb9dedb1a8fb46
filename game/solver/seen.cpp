#include "game/solver/seen.h"

#include <algorithm>

namespace solver {

namespace {
constexpr std::size_t first = 1024;  // 64 KiB: most deals are decided before it grows
}

seen::seen(std::size_t limitbytes) {
    // While the table doubles the old one is still held: the largest table is the one that
    // fits the limit together with the half it grew from.
    maxbuckets = first;
    while ((maxbuckets * 2 + maxbuckets) * sizeof(bucket) <= limitbytes) maxbuckets *= 2;
    buckets = first;
    table = std::make_unique<bucket[]>(buckets);
    peak = buckets * sizeof(bucket);
}

void seen::next() {
    used = 0;
    if (++gen == 256) {  // the marks come round again: the old ones must not match
        std::fill(&table[0], &table[0] + buckets, bucket{});
        gen = 1;
    }
}

bool seen::insert(std::uint64_t a, std::uint64_t b) {
    b = (b & ~std::uint64_t(0xFF)) | gen;
    bucket& k = table[a & (buckets - 1)];
    std::uint64_t* room = nullptr;
    for (auto& e : k.key) {
        if (e[1] == b && e[0] == a) return false;
        if (!room && (e[1] & 0xFF) != gen) room = e;  // empty, or an earlier run's
    }
    if (!room) {
        if (buckets < maxbuckets) {
            grow();
            return insert(a, b);
        }
        // A full bucket in a table at its limit: one of the four, chosen by the key, makes room.
        room = k.key[(a >> 60) & 3];
    }
    room[0] = a;
    room[1] = b;
    if (++used * 2 > buckets * 4 && buckets < maxbuckets) grow();
    return true;
}

// Doubles the table with this run's entries only.
void seen::grow() {
    std::size_t n = buckets * 2;
    auto bigger = std::make_unique<bucket[]>(n);
    peak = std::max(peak, buckets * sizeof(bucket) + n * sizeof(bucket));
    for (std::size_t i = 0; i < buckets; i++)
        for (auto& e : table[i].key) {
            if ((e[1] & 0xFF) != gen) continue;
            bucket& k = bigger[e[0] & (n - 1)];
            for (auto& f : k.key)
                if (f[1] == 0) {
                    f[0] = e[0];
                    f[1] = e[1];
                    break;
                }
        }
    table = std::move(bigger);
    buckets = n;
}

}  // namespace solver
