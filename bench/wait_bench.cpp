// What waiting costs on the real system calls: the processor share of the game's polling
// rounds while it waits for a click and during the pause after a refused move, how close a
// delay ends to what was asked, and how soon a mouse packet or a key is seen. Standard input
// is a pseudo-terminal and the mouse a pipe that sends nothing unless told to; the rounds are
// the game's (mouse, key, clock; and a tick's delay in the pause).
#include "nat/dseg.h"
#include "nat/host/linux/linux.h"
#include "nat/nat.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <thread>
#include <vector>

using nat::word;
using steady = std::chrono::steady_clock;

namespace {

int mousein = -1, mouseout = -1, keys = -1;  // the pipe's ends, the terminal's master side

// The real host with the pipe as its mouse and its output dropped (the terminal is the
// benchmark's own).
class realhost : public nat::linuxhost {
public:
    int miceopen() override { return mousein; }
    int writebyte(std::uint8_t) override { return 1; }
};

// The same, waiting as it did before: no idle wait, no nap; delays poll the clock throughout.
class spinning : public realhost {
public:
    int idlewait(int, int, int) override { return 0; }
    void nap(int) override {}
};

void begin(nat::host& h) {
    nat::dsreset();
    nat::ds.hostp = &h;
    nat::intr85();
}

double cputime() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double since(steady::time_point t) { return std::chrono::duration<double>(steady::now() - t).count(); }

std::map<std::string, double> figures;

// Rounds for the given wall time; the share of one core they took.
template <class round>
void share(benchmark::State& st, nat::host& h, const char* name, double seconds, round r) {
    begin(h);
    for (auto _ : st) {
        double cpu = cputime();
        auto start = steady::now();
        while (since(start) < seconds) r();
        double s = (cputime() - cpu) / since(start);
        st.counters["cpu_share_%"] = 100 * s;
        figures[name] = 100 * s;
    }
}

void waitclick(benchmark::State& st) {
    realhost sleeps;
    spinning spins;
    bool spin = st.range(0);
    share(st, spin ? static_cast<nat::host&>(spins) : sleeps, spin ? "click-spin" : "click", 2.0, [] {
        nat::intr86();
        nat::intr33();
        nat::intr82();
    });
}

void refusalpause(benchmark::State& st) {
    realhost sleeps;
    spinning spins;
    bool spin = st.range(0);
    share(st, spin ? static_cast<nat::host&>(spins) : sleeps, spin ? "pause-spin" : "pause", 2.0, [] {
        nat::intr86();
        nat::intr33();
        nat::intr82();
        nat::intr94(16667);
    });
}

void delay(benchmark::State& st) {
    realhost h;
    begin(h);
    const word asked = static_cast<word>(st.range(0));
    for (auto _ : st) {
        std::vector<double> err;
        for (int i = 0; i < 200; i++) {
            auto t = steady::now();
            nat::intr94(asked);
            err.push_back(since(t) * 1e6 - asked);
        }
        double mean = 0;
        for (double e : err) mean += e;
        mean /= double(err.size());
        double lo = *std::min_element(err.begin(), err.end()), hi = *std::max_element(err.begin(), err.end());
        st.counters["mean_error_us"] = mean;
        st.counters["min_error_us"] = lo;
        st.counters["max_error_us"] = hi;
        figures["delay-mean"] = mean;
        figures["delay-min"] = lo;
        figures["delay-max"] = hi;
    }
}

// A packet or a key at a random moment of the idle rounds, and the time until a round sees it.
void latency(benchmark::State& st) {
    realhost h;
    begin(h);
    bool key = st.range(0);
    for (auto _ : st) {
        std::vector<double> lat;
        for (int i = 0; i < 20; i++) {
            std::atomic<std::int64_t> sent{0};
            std::thread t([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(20 + std::rand() % 60));
                sent = steady::now().time_since_epoch().count();
                const std::uint8_t packet[3] = {0x08, 1, 0};
                if (key ? write(keys, "a", 1) : write(mouseout, packet, 3)) {
                }
            });
            for (;;) {
                bool moved = nat::intr86()->micex != 0 && nat::ds.micedx != 0;
                bool typed = nat::intr33() != 0;
                nat::intr82();
                if (key ? typed : moved) break;
            }
            auto seen = steady::now().time_since_epoch().count();
            t.join();
            lat.push_back(double(seen - sent.load()) / 1000.0);
            if (key) nat::intr89();
        }
        double mean = 0;
        for (double l : lat) mean += l;
        mean /= double(lat.size());
        double hi = *std::max_element(lat.begin(), lat.end());
        st.counters["mean_us"] = mean;
        st.counters["max_us"] = hi;
        figures[key ? "key-mean" : "packet-mean"] = mean;
        figures[key ? "key-max" : "packet-max"] = hi;
    }
}

BENCHMARK(waitclick)->ArgName("spinning")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(refusalpause)->ArgName("spinning")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(delay)->Arg(16667)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(latency)->ArgName("key")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Standard input a pseudo-terminal, the mouse a non-blocking pipe.
bool setup() {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return false;
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    int p[2];
    if (slave < 0 || pipe2(p, O_NONBLOCK) != 0) return false;
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);  // as the runtime sets it: a key counts as waiting at once
    tcsetattr(slave, TCSANOW, &raw);
    dup2(slave, 0);
    keys = master;
    mousein = p[0];
    mouseout = p[1];
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!setup()) {
        std::fprintf(stderr, "wait_bench: no pseudo-terminal or pipe\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto f = [](const char* k) { return figures.count(k) ? figures[k] : -1.0; };
    std::printf("\nidle CPU share, one core = 100 %% (target at most 2 %%):\n");
    std::printf("  waiting for a click          %6.2f %%   (spinning as before: %6.2f %%)\n", f("click"),
                f("click-spin"));
    std::printf("  pause after a refused move   %6.2f %%   (spinning as before: %6.2f %%)\n", f("pause"),
                f("pause-spin"));
    std::printf("delay of 16667 us, error (target: never early, mean within 200 us):\n");
    std::printf("  mean %+.1f us, min %+.1f us, max %+.1f us\n", f("delay-mean"), f("delay-min"), f("delay-max"));
    std::printf("seen after it came (target within 1 ms):\n");
    std::printf("  mouse packet mean %.0f us, max %.0f us; key mean %.0f us, max %.0f us\n", f("packet-mean"),
                f("packet-max"), f("key-mean"), f("key-max"));
    return 0;
}
