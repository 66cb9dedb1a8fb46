// The positions a search has seen, by a 128-bit key: buckets of four, one cache line each,
// grown by doubling while it is under its limit and then, once full, overwriting.
//
// Overwriting keeps "lost" sound: a position that was forgotten and comes again is simply
// searched again, so every position met is still searched at least once. The keys are two
// independent 64-bit hashes; a false match would take two at once, about one in 2^100 over
// the largest search the table can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace solver {

class seen {
public:
    explicit seen(std::size_t limitbytes);
    // True when the key was not in the table (it is now).
    bool insert(std::uint64_t a, std::uint64_t b);
    std::size_t peakbytes() const { return peak; }

private:
    struct bucket {
        std::uint64_t key[4][2];
    };
    void grow();
    std::unique_ptr<bucket[]> table;
    std::size_t buckets = 0, used = 0, maxbuckets = 0, peak = 0;
};

}  // namespace solver
