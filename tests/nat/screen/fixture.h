// A simulated machine with the runtime started on it: the screen tests' common ground.
#pragma once

#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <functional>
#include <set>
#include <utility>

namespace screenkit {

using nat::ds;
using nat::word;

// The frame mapped as start-up maps it, then f.
inline void started(nat::sim& m, const std::function<void()>& f) {
    kit::within(m, [&] {
        nat::setfbp();
        f();
    });
}

// A fresh legacy device switched to width x height at the given depth, then f.
inline void at(word width, word height, word depth, const std::function<void(nat::sim&)>& f) {
    nat::sim m;
    started(m, [&] {
        nat::intr84(width, height, depth);
        f(m);
    });
}

using point = std::pair<word, word>;

// Every point of the drawable area (both pages) that reads other than 0.
inline std::set<point> lit() {
    std::set<point> out;
    for (word y = 0; y < ds.scr.scrheight2; y++)
        for (word x = 0; x < ds.scr.scrwidth; x++)
            if (nat::intr44(x, y) != 0) out.insert({x, y});
    return out;
}

}  // namespace screenkit
