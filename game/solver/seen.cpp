#include "game/solver/seen.h"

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

bool seen::insert(std::uint64_t a, std::uint64_t b) {
    b |= 1;  // 0 marks an empty entry
    bucket& k = table[a & (buckets - 1)];
    for (auto& e : k.key) {
        if (e[1] == b && e[0] == a) return false;
        if (e[1] == 0) {
            e[0] = a;
            e[1] = b;
            if (++used * 2 > buckets * 4 && buckets < maxbuckets) grow();
            return true;
        }
    }
    if (buckets < maxbuckets) {
        grow();
        return insert(a, b);
    }
    // A full bucket in a table at its limit: one of the four, chosen by the key, makes room.
    auto& e = k.key[(a >> 60) & 3];
    e[0] = a;
    e[1] = b;
    return true;
}

void seen::grow() {
    std::size_t n = buckets * 2;
    auto bigger = std::make_unique<bucket[]>(n);
    if (buckets * sizeof(bucket) + n * sizeof(bucket) > peak) peak = buckets * sizeof(bucket) + n * sizeof(bucket);
    for (std::size_t i = 0; i < buckets; i++)
        for (auto& e : table[i].key) {
            if (e[1] == 0) continue;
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
