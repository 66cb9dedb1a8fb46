// The positions a search has seen, by a 128-bit key: buckets of four, one cache line each,
// grown by doubling while it is under its limit and then, once full, overwriting. One table
// serves all the runs of a solve: each run is a generation of its own, whose keys never match
// an earlier run's, and whose entries take the place of older runs' first.
//
// Overwriting keeps "lost" sound: a position that was forgotten and comes again is simply
// searched again, so every position met is still searched at least once. The keys are two
// independent 64-bit hashes (less the generation's 8 bits); a false match would take both at
// once, about one in 2^100 over the largest search the table can hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace solver {

class seen {
public:
    explicit seen(std::size_t limitbytes);
    // Starts a run: nothing is seen in it yet.
    void next();
    // True when the key was not in the table for this run (it is now).
    bool insert(std::uint64_t a, std::uint64_t b);
    std::size_t peakbytes() const { return peak; }

private:
    struct bucket {
        std::uint64_t key[4][2];
    };
    void grow();
    std::unique_ptr<bucket[]> table;
    std::size_t buckets = 0, used = 0, maxbuckets = 0, peak = 0;
    std::uint64_t gen = 1;  // the run's mark in the low byte of an entry's second half; 0: empty
};

}  // namespace solver
