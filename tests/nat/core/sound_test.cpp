#include "nat/host/linux/linux.h"
#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

using nat::word;

namespace {

std::vector<std::uint8_t> square(std::size_t len, unsigned half) {
    std::vector<std::uint8_t> v(len);
    for (std::size_t i = 0; i < len; i++) v[i] = (i & half) ? 0 : 255;
    return v;
}

struct tonecase {
    word ticks, divisor;
    unsigned rate, latency;
    std::size_t len;
    unsigned half;  // 0: silent
};

TEST(Tone, BuffersRateAndLatencyFollowTheDivisor) {
    const tonecase cases[] = {
        {2, 1024, 37237, 57984, 2016, 16},  // the console bell, about 1164 Hz
        {0, 1000, 19491, 48000, 1056, 8},
        {0, 64, 37237, 48000, 2016, 1},     // the top note
        {0, 2048, 37237, 48000, 1984, 32},  // an octave below the bell: 56 x 36 cut to whole periods
        {5, 10, 32583, 72960, 0, 0},          // below 64: silent, yet opened and closed
        {0, 65535, 18619, 48000, 0, 0},     // the top of the last octave has no whole period
        {0, 65536, 37237, 48000, 0, 0},
        {0, -1000, 37237, 48000, 0, 0},     // negative: all 32 bits significant, silent
    };
    for (const auto& c : cases) {
        nat::sim m;
        kit::within(m, [&] { nat::intr39(-1, c.ticks, c.divisor); });
        SCOPED_TRACE(testing::Message() << "ticks " << c.ticks << " divisor " << c.divisor);
        EXPECT_EQ(m.snd.opens, 1);
        EXPECT_EQ(m.snd.closes, 1);
        EXPECT_EQ(m.snd.rate, c.rate);
        EXPECT_EQ(m.snd.latency, c.latency);
        ASSERT_EQ(m.snd.writes.size(), std::size_t(c.ticks + 1));
        for (const auto& w : m.snd.writes) EXPECT_EQ(w, square(c.len, c.half));
    }
}

TEST(Tone, OffWaitsTheTicksOnTheClockAndTouchesNoDevice) {
    nat::sim m;
    std::uint64_t before = m.clk.us;
    kit::within(m, [&] { nat::intr39(0, 18, 1024); });
    EXPECT_GE(m.clk.us - before, 988650u);
    EXPECT_LE(m.clk.us - before, 988650u + 2 * m.clk.quantum);
    EXPECT_EQ(m.snd.opens, 0);
    EXPECT_TRUE(m.snd.writes.empty());
}

TEST(Tone, NoPlayedTicksMeansNoWrites) {
    nat::sim m;
    kit::within(m, [&] { nat::intr39(1, -1, 1024); });
    EXPECT_EQ(m.snd.opens, 1);
    EXPECT_EQ(m.snd.closes, 1);
    EXPECT_TRUE(m.snd.writes.empty());
}

// A device that opens but will not take the parameters.
struct unconfigurable : nat::sim {
    int pcmsetparams(void*, unsigned, unsigned) override { return -22; }
};

TEST(Tone, ARefusedDeviceReturnsQuietly) {
    nat::sim absent;
    absent.snd.present = false;
    kit::within(absent, [&] { nat::intr39(1, 2, 1024); });
    EXPECT_TRUE(absent.snd.writes.empty());
    EXPECT_EQ(absent.snd.closes, 0);

    unconfigurable stubborn;
    kit::within(stubborn, [&] { nat::intr39(1, 2, 1024); });
    EXPECT_TRUE(stubborn.snd.writes.empty());
    EXPECT_EQ(stubborn.snd.opens, 1);
    EXPECT_EQ(stubborn.snd.closes, 1);
}

std::string tempdir() {
    char tmpl[] = "/tmp/quorvane-sound-XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "";
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::uint32_t le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = v << 8 | static_cast<std::uint8_t>(s[at + i]);
    return v;
}

// Through the real libasound: ALSA is pointed at a configuration whose default device writes
// a WAV file, so the file shows the rate ALSA was given and every sample it received. ALSA
// reads its configuration once per process, so the call runs in a child of its own.
TEST(Tone, TheBellReachesAlsaAsA1164HzSquareWave) {
    std::string dir = tempdir();
    ASSERT_FALSE(dir.empty());
    std::string conf = dir + "/asound.conf", out = dir + "/tone.wav";
    std::ofstream(conf) << "pcm.!default { type file; slave { pcm { type null } } file \"" << out
                        << "\"; format \"wav\"; }\n";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
        nat::sim m;
        nat::linuxhost real;
        kit::within(m, [&] {
            nat::ds.hostp = &real;
            nat::intr39(1, 2, 1024);
        });
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::string wav = slurp(out);
    ASSERT_EQ(wav.size(), 44u + 6048u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(wav, 24), 37237u);             // samples per second
    EXPECT_EQ(le32(wav, 22) & 0xFFFF, 1u);        // one channel
    EXPECT_EQ(le32(wav, 34) & 0xFFFF, 8u);        // unsigned 8-bit
    // Every sample full scale, flipping every 16: a period of 32 samples, 37237 / 32 = 1164 Hz.
    std::string samples = wav.substr(44);
    for (std::size_t i = 0; i < samples.size(); i++)
        ASSERT_EQ(static_cast<std::uint8_t>(samples[i]), (i / 16) % 2 ? 0 : 255) << "sample " << i;
    std::remove(out.c_str());
    std::remove(conf.c_str());
    rmdir(dir.c_str());
}

// True when the process has no child at all, ended or running; waitid with WNOWAIT looks
// without collecting, so the runtime's own handler is the only one that reaps.
bool nochildren() {
    siginfo_t info{};
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == -1 && errno == ECHILD;
}

TEST(Player, GetsTheNameAsOneArgumentAndIsCollected) {
    std::string dir = tempdir();
    ASSERT_FALSE(dir.empty());
    std::string log = dir + "/argv", script = dir + "/aplay";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " << log << ".part\n"
                          << "mv " << log << ".part " << log << "\n";
    chmod(script.c_str(), 0755);
    std::string oldpath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (dir + ":" + oldpath).c_str(), 1);

    // A leading "-" would make the name an option of the player's, were the options not ended.
    const char name[] = "-my tune; 'rm -rf' \"x\" $HOME.wav";
    nat::sim m;
    nat::linuxhost real;
    kit::within(m, [&] {
        nat::ds.hostp = &real;
        real.onchildended(nat::reapzombies);
        nat::intr103(reinterpret_cast<const nat::byte*>(name));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(nochildren() && !slurp(log).empty()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        real.onchildended(SIG_DFL);
    });
    setenv("PATH", oldpath.c_str(), 1);
    EXPECT_EQ(slurp(log), std::string("-q\n--\n") + name + "\n");
    EXPECT_TRUE(nochildren());
    std::remove(log.c_str());
    std::remove(script.c_str());
    rmdir(dir.c_str());
}

// True when process pid has ended and waits to be collected. Asked of the kernel without
// collecting it: under an emulator the child has threads of its own, and its main thread shows
// as ended in /proc before the whole process can be collected.
bool zombie(pid_t pid) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// Signals of children that end together merge into one: one run of the handler collects them
// all.
TEST(Player, OneSignalCollectsEveryChildThatEnded) {
    nat::sim m;
    nat::linuxhost real;
    kit::within(m, [&] {
        nat::ds.hostp = &real;
        ASSERT_TRUE(nochildren());
        std::vector<pid_t> kids;
        for (int k = 0; k < 6; k++) {
            pid_t p = fork();
            ASSERT_GE(p, 0);
            if (p == 0) _exit(0);
            kids.push_back(p);
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (pid_t p : kids)
            while (!zombie(p) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (pid_t p : kids) ASSERT_TRUE(zombie(p)) << p;
        nat::reapzombies(SIGCHLD);
        EXPECT_TRUE(nochildren());
    });
}

// The handler runs between any failing call and the code that reads errno after it.
TEST(Player, TheReaperLeavesErrnoAsItFoundIt) {
    nat::sim m;
    nat::linuxhost real;
    kit::within(m, [&] {
        nat::ds.hostp = &real;
        ASSERT_TRUE(nochildren());  // so the reaper's wait fails with ECHILD
        errno = EAGAIN;
        nat::reapzombies(SIGCHLD);
        EXPECT_EQ(errno, EAGAIN);
    });
}

TEST(Player, TakesAnApplicationTextUpToItsEndMark) {
    using namespace nat::literals;
    const nat::byte marked[] = {'a', '.', 'w', 'a', 'v' | 0x80, 'j', 'u', 'n', 'k', 0};
    nat::sim m;
    kit::within(m, [&] {
        nat::intr103("bell.wav"_t);
        nat::intr103(marked);
    });
    EXPECT_EQ(m.snd.players, (std::vector<std::string>{"bell.wav", "a.wav"}));
}

}  // namespace
