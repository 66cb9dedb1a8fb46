#include "nat/host/linux/stack.h"

#include "nat/host/linux/watch.h"

#include <cerrno>

namespace nat {

namespace {

// No card at all: every request answers as a missing device does.
class absentcard : public kmsdev {
public:
    int open() override { return -ENOENT; }
    void close() override {}
    std::string path() const override { return "/dev/dri/card0"; }
    std::string group() const override { return "video"; }
    int setmaster() override { return -ENODEV; }
    int dropmaster() override { return -ENODEV; }
    int output(kmsoutput&) override { return -ENODEV; }
    int getcrtc(std::uint32_t, kmscrtc&) override { return -ENODEV; }
    int setcrtc(const kmscrtc&, std::uint32_t) override { return -ENODEV; }
    int createdumb(std::uint32_t, std::uint32_t, kmsbuffer&) override { return -ENODEV; }
    int addfb(kmsbuffer&) override { return -ENODEV; }
    int mapdumb(kmsbuffer&) override { return -ENODEV; }
    void unmapdumb(kmsbuffer&) override {}
    int rmfb(kmsbuffer&) override { return -ENODEV; }
    int destroydumb(kmsbuffer&) override { return -ENODEV; }
    int pageflip(std::uint32_t, std::uint32_t) override { return -ENODEV; }
    int waitflip(long) override { return -ENODEV; }
    int dirtyfb(std::uint32_t) override { return -ENODEV; }
};

absentcard nocard;

// The session saved, watched, taken: what the shadow is then built on.
console& started(console& session, host& platform, bool watched) {
    session.save();
    // The watcher holds no card: when the game dies, closing it gives the console its own mode
    // back, and the watcher's KD_TEXT makes that visible.
    if (watched) watch(session, platform);
    session.take();
    return session;
}

kmsdev& pick(display want, const std::vector<kmsdev*>& cards) {
    if (cards.empty()) return nocard;
    bool trycards = want == display::automatic || want == display::kms;
    return trycards ? showingcard(cards) : *cards.front();
}

}  // namespace

consolestack::consolestack(host& platform, display want, const std::vector<kmsdev*>& cards, bool watched)
    : session(platform),
      shadow(started(session, platform, watched), want == display::shadow),
      kms(pick(want, cards), want == display::fbdev ? static_cast<host&>(session) : shadow, want),
      front(kms, session) {
    session.hook({&shadow, [](void* s) { static_cast<shadowed*>(s)->pause(); },
                  [](void* s) { static_cast<shadowed*>(s)->resume(); }, nullptr});
    // Master is dropped before the switch is let go, and taken again after it is acknowledged;
    // the console's own CRTC goes back wherever the session gives the console back.
    session.hook({&kms, [](void* k) { static_cast<kmshost*>(k)->release(); },
                  [](void* k) { static_cast<kmshost*>(k)->acquire(); },
                  [](void* k) { static_cast<kmshost*>(k)->restore(); }});
}

}  // namespace nat
