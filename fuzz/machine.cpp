#include "fuzz/machine.h"

#include "fuzz/check.h"
#include "nat/dseg.h"

#include <cstring>

namespace fuzz {

namespace {

constexpr std::uint8_t pattern = 0xA5;

}  // namespace

// Scanning memory is no behaviour to learn from: left out of the coverage the fuzzer follows,
// which would otherwise spend most of its time tracing these comparisons, and unchecked by the
// sanitizers: the bands are the machine's own memory.
#define nocoverage __attribute__((noinline, no_sanitize("coverage", "address", "undefined")))

namespace {

nocoverage bool intact(const std::uint8_t* p, std::size_t n) {
    for (std::size_t i = 0; i < n; i++)
        if (p[i] != pattern) return false;
    return true;
}

}  // namespace

nocoverage std::size_t below(const std::uint8_t* p, std::size_t n, unsigned limit) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; i++) k += p[i] < limit;
    return k;
}

void machine::checkguard(const char* where) const {
    if (!base) return;
    if (!intact(base - guard, guard)) fail(where, "frame memory written below the mapping in use");
    if (!intact(base + maplen, guard)) fail(where, "frame memory written past the end of the mapping in use");
}

void machine::step(const char* where) const { checkds(where); }

timeval machine::now() {
    step("at a clock read");
    return sim::now();
}

int machine::miceread(int fd, std::uint8_t* buf, int n) {
    step("at a mouse poll");
    return sim::miceread(fd, buf, n);
}

int machine::readbyte(std::uint8_t& c) {
    step("at a terminal read");
    return sim::readbyte(c);
}

int machine::waiting() {
    step("at a look for waiting input");
    return sim::waiting();
}

// Every mapping shows the same device memory; this one starts a guard band into it.
void* machine::fbmap(int fd, std::size_t len) {
    if (!sim::fbmap(fd, len)) return nullptr;
    if (len + 2 * guard > fb.memsize) {
        base = nullptr;
        return fb.mem;
    }
    base = fb.mem + guard;
    maplen = len;
    std::memset(fb.mem, pattern, guard);
    std::memset(base + len, pattern, guard);
    return base;
}

// A mapping is given up (or the mode it shows is left) only after its bands were kept.
void machine::fbunmap(void* p, std::size_t len) {
    checkguard("when the mapping was released");
    base = nullptr;
    sim::fbunmap(p, len);
}

int machine::fbputvar(int fd, fb_var_screeninfo& v) {
    checkguard("when the mode was changed");
    return sim::fbputvar(fd, v);
}

namespace {

std::function<nat::word()> current;
nat::word trampoline() { return current(); }

}  // namespace

int runon(machine& m, const std::function<nat::word()>& app) {
    static char name[] = "quorvane";
    static char* argv[] = {name, nullptr};
    current = app;
    int status;
    try {
        status = nat::run(1, argv, m, trampoline);
    } catch (const nat::sim::timeout&) {
        status = -1;
    }
    current = nullptr;
    return status;
}

}  // namespace fuzz
