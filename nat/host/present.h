// What the KMS display and the shadow frame share: a picture kept in a frame of their own goes
// out from the clock and mouse reads the game already makes (no thread), at most 60 times a
// second, and before the host waits; only the rows that changed since a screen last got them
// are converted; and a wait is cut short only when there is something left to show. Each of
// the two keeps only how a picture reaches its screen.
#pragma once

#include "nat/host/frame.h"
#include "nat/host/host.h"

#include <cstdint>
#include <vector>

namespace nat {

class presenter {
public:
    // Microseconds between presents: 60 a second.
    static constexpr std::uint64_t interval = 16667;

    static std::uint64_t micros(const timeval& t) {
        return std::uint64_t(t.tv_sec) * 1000000 + std::uint64_t(t.tv_usec);
    }

protected:
    // screens: how many buffers take turns on the screen (2 where pages flip).
    explicit presenter(int screens) : screens(screens) {}
    virtual ~presenter() = default;

    // ---- the owner's part ----
    // The visible page, when a picture can go out now.
    virtual bool visible(frameview& f) const = 0;
    // Which buffer is on the screen now.
    virtual int onscreen() const { return 0; }
    // Puts the picture out: look() first, then the rows of the buffer written, then written();
    // true when anything was written.
    virtual bool present() = 0;

    // ---- what the owner calls ----
    // Every row of every buffer is to be written again: the colours, the page, the mode or the
    // buffers changed, or the screen was another's.
    void invalidate() { whole = true; }
    // Takes in the rows of f that differ from what was last taken (all of them after
    // invalidate()), and marks them in every buffer; true when the buffer on screen lacks any.
    bool look(const frameview& f);
    // One entry for each visible row: non-zero where buffer b lacks that row.
    const std::uint8_t* rows(int b) const { return stale[b].data(); }
    // Buffer b now holds the picture last taken in.
    void written(int b);
    // Forgets the picture (the frame it came from is gone).
    void forget();

    // A clock or mouse read: presents when the last present is an interval old (comparing at
    // most once an interval).
    void pace(const timeval& t);
    // Before the host waits: presents when one is due, and cuts the wait to the next present
    // only while something drawn has not reached the screen yet. An idle game then wakes for
    // input and its clock alone, and what it drew on waking goes out before it sleeps again.
    int beforewait(const timeval& t, int timeout_ms);
    // A nap of us microseconds on the host below: a wait like any other, so what was drawn
    // before it goes out in time, the nap split at the present that shows it.
    void napthrough(host& below, int us);

private:
    static bool older(std::uint64_t us, std::uint64_t then) { return us - then >= interval || us < then; }
    bool unshown() const;

    int screens;
    bool whole = true;                   // every row is to be written everywhere
    unsigned rowbytes = 0, height = 0;   // the geometry of what was taken in
    std::vector<std::uint8_t> shown;     // the visible page as last taken in, rows packed
    std::vector<std::uint8_t> stale[2];  // per buffer, one entry per row: lacks it
    unsigned lacking[2] = {};            // ... and how many it lacks
    std::uint64_t last = 0;              // clock of the last present that wrote, microseconds
    std::uint64_t looked = 0;            // ... of the last comparison
};

}  // namespace nat
