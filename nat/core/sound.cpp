// The square-wave tone generator on the ALSA PCM "default", and sound-file playback by an
// external player in a child process.
#include "nat/internal.h"

#include <algorithm>
#include <bit>
#include <string>

namespace nat {

namespace {

constexpr word tickus = 54925;       // one tick of the old PC timer, about 1/18.2 s
constexpr word toprate = 37237;      // samples per second at a power-of-two divisor
constexpr word octaverate = 18619;   // how far the rate falls across one octave of divisors
constexpr word maxlen = 2016;        // 56 x (37237 div 1024): one tick at the top rate

struct tone {
    word rate;  // samples per second
    word half;  // samples per half period; 0 makes no sound
    word len;   // samples per buffer, whole periods only
};

// A negative divisor counts as its 32-bit pattern: 32 significant bits, far past the last
// octave that sounds, so it stays silent like every other divisor from 65,536 up.
tone toneof(word divisor) {
    int b = std::bit_width(static_cast<uword>(divisor));
    tone t{toprate, b >= 7 ? word(1) << (b - 7) : 0, 0};
    if (b > 0) {
        word base = static_cast<word>(uword(1) << (b - 1));
        t.rate = wsub(toprate, wmul(octaverate, wsub(divisor, base)) >> (b - 1));
    }
    if (t.half > 0) {
        word len = 56 * (t.rate / 1024);
        t.len = len - len % (2 * t.half);
    }
    // The wrapped product can raise the rate only where the period is already longer than
    // any buffer, so this never cuts a sounding tone; it keeps the stack buffer safe.
    t.len = std::min(t.len, maxlen);
    return t;
}

}  // namespace

void intr39(word on, word ticks, word divisor) {
    if (on == 0) {
        intr94(wmul(ticks, tickus));
        return;
    }
    word writes = wadd(ticks, 1);
    tone t = toneof(divisor);
    void* pcm = hw().pcmopen();
    if (pcm == nullptr) return;
    auto latency = static_cast<unsigned>(wadd(wmul(4992, writes), 43008));
    if (hw().pcmsetparams(pcm, static_cast<unsigned>(t.rate), latency) < 0) {
        hw().pcmclose(pcm);
        return;
    }
    byte buf[maxlen];
    for (word i = 0; i < t.len; i++) buf[i] = (i & t.half) == 0 ? 255 : 0;
    for (word n = 0; n < writes; n++) hw().pcmwrite(pcm, buf, static_cast<unsigned long>(t.len));
    hw().pcmclose(pcm);
}

// The player gets the name as one plain argument of its own; no shell ever sees it.
void intr103(const byte* name) {
    std::string s;
    for (const byte* p = name; *p != 0; p++) {
        s.push_back(static_cast<char>(*p & 0x7F));
        if (*p & 0x80) break;
    }
    hw().startplayer(s.c_str());
}

}  // namespace nat
