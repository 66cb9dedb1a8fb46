// The simulated machine as the harnesses use it: the state record is checked whenever the
// runtime asks the machine for input or the time (between the steps of a program), and every
// frame mapping is handed out with a guard band on both sides that nothing may write into
// while that mapping is in use. Drawing outside the drawable area is skipped by the runtime,
// so a changed guard band is a fault even though the memory belongs to the machine.
#pragma once

#include "nat/host/sim/sim.h"
#include "nat/nat.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace fuzz {

class machine : public nat::sim {
public:
    static constexpr std::size_t guard = 256u << 10;

    machine() : sim(1280, 720, 16) {}

    // The mapping in use, its length, and whether its bands are still as they were filled.
    std::uint8_t* frame() const { return base; }
    std::size_t framelen() const { return maplen; }
    void checkguard(const char* where) const;

    timeval now() override;
    int miceread(int fd, std::uint8_t* buf, int n) override;
    int readbyte(std::uint8_t& c) override;
    int waiting() override;
    void* fbmap(int fd, std::size_t len) override;
    void fbunmap(void* p, std::size_t len) override;
    int fbputvar(int fd, fb_var_screeninfo& v) override;

private:
    void step(const char* where) const;
    std::uint8_t* base = nullptr;
    std::size_t maplen = 0;
};

// How many of the n bytes at p are below limit.
std::size_t below(const std::uint8_t* p, std::size_t n, unsigned limit);

// Runs app as the application's main program on m through the runtime's own entry and returns
// its exit status; -1 when the machine's clock limit ended it first.
int runon(machine& m, const std::function<nat::word()>& app);

// The bytes of an input, taken from the front.
struct reader {
    const std::uint8_t* p;
    std::size_t n;
    bool empty() const { return n == 0; }
    std::uint8_t byte() {
        if (n == 0) return 0;
        n--;
        return *p++;
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; i++) v = v << 8 | byte();
        return v;
    }
};

}  // namespace fuzz
