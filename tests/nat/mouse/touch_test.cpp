// The touchscreen beside the mouse: which event device is taken, where a tap puts the pointer
// at each rotation and on a picture centred on a larger screen, and that the mouse's packets
// go on as before.
#include "nat/internal.h"
#include "nat/host/relay.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using nat::ds;
using nat::sim;
using nat::word;

namespace {

// The device's first unit that falls on pixel p of n pixels, for a range min .. max (or with
// last, its last one): the pixel's two edges, where an off-by-one in the scaling shows first.
int unit(int p, int n, int min, int max, bool last = false) {
    std::int64_t span = std::int64_t(max) - min + 1;
    if (last) return int(min + (std::int64_t(p + 1) * span + n - 1) / n) - 1;
    return int(min + (std::int64_t(p) * span + n - 1) / n);
}

struct settings {
    int turn = 0;
    const char* device = "";
    ~settings() {
        nat::touchturn = 0;
        nat::touchdevice = "";
    }
};

void screen(word w, word h) {
    ds.scr.scrwidth = w;
    ds.scr.scrheight = h;
}

sim::eventdevice keyboard() {
    sim::eventdevice d;
    d.name = "Simulated keyboard";
    d.types = {EV_SYN, EV_KEY};
    d.keys = {KEY_A, KEY_ENTER};
    return d;
}

sim::eventdevice joystick() {  // absolute axes, no contact and no left button
    sim::eventdevice d = sim::touchscreen(255, 255);
    d.name = "Simulated joystick";
    d.keys = {BTN_TRIGGER};
    return d;
}

TEST(Touch, TheFirstAbsolutePointingDeviceIsTakenAndGrabbed) {
    struct row {
        const char* what;
        std::vector<sim::eventdevice> devices;
        const char* want;
        int taken;  // index, -1 for none
    };
    sim::eventdevice refused = sim::touchscreen(4095, 4095);
    refused.refused = true;
    sim::eventdevice other = sim::touchscreen(4095, 4095);
    other.name = "Second screen";
    const row rows[] = {
        {"none at all", {}, "", -1},
        {"a keyboard and a joystick only", {keyboard(), joystick()}, "", -1},
        {"a touchscreen after a keyboard", {keyboard(), sim::touchscreen(4095, 4095)}, "", 1},
        {"a tablet: a left button, no contact", {sim::tablet()}, "", 0},
        {"multi-touch slots alone", {keyboard(), keyboard(), sim::touchscreen(1023, 599, true)}, "", 2},
        {"a refused one is passed over", {refused, sim::touchscreen(4095, 4095)}, "", 1},
        {"named by the name it gives", {sim::touchscreen(4095, 4095), other}, "Second screen", 1},
        {"named by path", {sim::touchscreen(4095, 4095), other}, "/dev/input/event1", 1},
        {"a named one that is no pointing device", {keyboard(), other}, "/dev/input/event0", -1},
        {"none wanted", {sim::touchscreen(4095, 4095)}, "none", -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        settings s;
        nat::touchdevice = r.want;
        sim m;
        m.events = r.devices;
        kit::within(m, [&] {
            screen(800, 600);
            ASSERT_EQ(nat::intr85(), nat::yes);
            for (std::size_t k = 0; k < m.events.size(); k++) {
                bool took = int(k) == r.taken;
                EXPECT_EQ(m.events[k].grabbed, took) << k;
                EXPECT_EQ(m.events[k].open, took) << k << ": one that is not taken is closed";
            }
            EXPECT_EQ(ds.touchfd >= 0, r.taken >= 0);
            // A later open (the mode set's) keeps the device it has.
            ASSERT_EQ(nat::intr85(), nat::yes);
            if (r.taken >= 0) {
                EXPECT_EQ(m.events[std::size_t(r.taken)].opens, 1);
            }
        });
    }
}

TEST(Touch, WithATouchscreenAndNoMouseTheOpenSucceedsWithNeitherItFails) {
    for (bool touch : {true, false}) {
        sim m;
        m.mice.present = false;
        if (touch) m.events = {sim::touchscreen(4095, 4095)};
        kit::within(m, [&] {
            screen(800, 600);
            ds.mice.micex = 7;
            EXPECT_EQ(nat::intr85(), touch ? nat::yes : nat::no);
            EXPECT_LT(ds.micefd, 0);
            EXPECT_EQ(ds.mice.micex, touch ? 400 : 7);
            if (!touch) return;
            m.touchat(0, unit(10, 800, 0, 4095), unit(20, 600, 0, 4095), true);
            const nat::micerec* r = nat::intr86();
            EXPECT_EQ(r->micex, 10);
            EXPECT_EQ(r->micey_, 20);
            EXPECT_EQ(r->micebut, 1);
        });
    }
}

// The screen as each rotation sees it: the pixel (x, y) wanted, and the device's place that
// must land there, worked out from how the device lies against the screen.
struct device {
    int minx, maxx, miny, maxy;
};

void placefor(int turn, int x, int y, int w, int h, const device& d, int& rx, int& ry, bool last = false) {
    switch (turn) {
    case 90:  // device x runs down the screen, device y from the right edge leftward
        rx = unit(y, h, d.minx, d.maxx, last), ry = unit(w - 1 - x, w, d.miny, d.maxy, last);
        break;
    case 180:
        rx = unit(w - 1 - x, w, d.minx, d.maxx, last), ry = unit(h - 1 - y, h, d.miny, d.maxy, last);
        break;
    case 270:  // device x runs up the screen from the bottom, device y from the left
        rx = unit(h - 1 - y, h, d.minx, d.maxx, last), ry = unit(x, w, d.miny, d.maxy, last);
        break;
    default:
        rx = unit(x, w, d.minx, d.maxx, last), ry = unit(y, h, d.miny, d.maxy, last);
    }
}

// A frame of its own shown centred on a larger mode, as the KMS display does.
struct centred : nat::relay {
    unsigned w, h;
    centred(nat::host& in, unsigned w, unsigned h) : relay(in), w(w), h(h) {}
    int shownon(unsigned& width, unsigned& height) override {
        width = w, height = h;
        return 0;
    }
};

TEST(Touch, TapsAtCornersEdgesAndCardCentresLandExactlyAtEveryRotation) {
    struct spot {
        int x, y;
    };
    // Corners, the middle of each edge, and the centres of cards in the first and last columns
    // and on a home stack.
    const spot spots[] = {{0, 0},     {799, 0},   {0, 599},   {799, 599}, {400, 0},   {0, 300},
                          {799, 300}, {400, 599}, {170, 62},  {730, 300}, {50, 80},   {401, 299}};
    const device devices[] = {{0, 4095, 0, 4095}, {0, 32767, 0, 32767}, {120, 3950, 200, 3900}};
    struct shown {
        unsigned w, h;  // the screen the picture is centred on; 0: the picture is the screen
    };
    for (shown on : {shown{0, 0}, shown{1280, 800}})
        for (const device& d : devices)
            for (int turn : {0, 90, 180, 270}) {
                settings s;
                nat::touchturn = turn;
                sim m;
                sim::eventdevice t = sim::touchscreen(d.maxx, d.maxy);
                t.ranges[ABS_X].minimum = d.minx;
                t.ranges[ABS_Y].minimum = d.miny;
                m.events = {t};
                centred c(m, on.w, on.h);
                kit::within(m, [&] {
                    if (on.w) ds.hostp = &c;
                    screen(800, 600);
                    ASSERT_EQ(nat::intr85(), nat::yes);
                    int w = on.w ? int(on.w) : 800, h = on.h ? int(on.h) : 600;
                    int left = (w - 800) / 2, top = (h - 600) / 2;
                    for (spot p : spots)
                        for (bool last : {false, true}) {
                            SCOPED_TRACE(testing::Message() << "turn " << turn << ", range " << d.minx << ".." << d.maxx
                                                            << ", screen " << w << "x" << h << ", at " << p.x << ","
                                                            << p.y << (last ? ", its last units" : ", its first units"));
                            int rx = 0, ry = 0;
                            placefor(turn, p.x + left, p.y + top, w, h, d, rx, ry, last);
                            m.touchat(0, rx, ry, true);
                            const nat::micerec* r = nat::intr86();
                            EXPECT_EQ(r->micex, p.x);
                            EXPECT_EQ(r->micey_, p.y);
                            EXPECT_EQ(r->micey, 600 - p.y);
                            EXPECT_EQ(r->micebut, 1);
                            m.touchat(0, rx, ry, false);
                            r = nat::intr86();
                            EXPECT_EQ(r->micebut, 0) << "lifting is the release";
                            EXPECT_EQ(r->micex, p.x) << "where the finger was";
                        }
                    if (!on.w) return;
                    // Off the picture, on the screen's black border: held at the picture's edge.
                    int rx = 0, ry = 0;
                    placefor(turn, 5, 5, w, h, d, rx, ry);
                    m.touchat(0, rx, ry, true);
                    const nat::micerec* r = nat::intr86();
                    EXPECT_EQ(r->micex, 0);
                    EXPECT_EQ(r->micey_, 0);
                });
            }
}

TEST(Touch, OneFramePerPollAndTheFirstFingerAlone) {
    sim m;
    m.events = {sim::touchscreen(799, 599, true)};
    kit::within(m, [&] {
        screen(800, 600);
        ASSERT_EQ(nat::intr85(), nat::yes);
        m.touchat(0, 100, 200, true);
        m.touchat(0, 110, 210, true);
        EXPECT_EQ(nat::intr86()->micex, 100);
        EXPECT_EQ(nat::intr86()->micex, 110) << "the second frame at the second poll";
        // A second finger (slot 1) moves nothing; the first one's lift is the release.
        auto put = [&](unsigned type, unsigned code, int value) {
            input_event e{};
            e.type = static_cast<std::uint16_t>(type), e.code = static_cast<std::uint16_t>(code), e.value = value;
            m.events[0].events.push_back(e);
        };
        put(EV_ABS, ABS_MT_SLOT, 1);
        put(EV_ABS, ABS_MT_TRACKING_ID, 7);
        put(EV_ABS, ABS_MT_POSITION_X, 700);
        put(EV_ABS, ABS_MT_POSITION_Y, 500);
        put(EV_SYN, SYN_REPORT, 0);
        const nat::micerec* r = nat::intr86();
        EXPECT_EQ(r->micex, 110);
        EXPECT_EQ(r->micey_, 210);
        EXPECT_EQ(r->micebut, 1);
        put(EV_ABS, ABS_MT_SLOT, 0);
        put(EV_ABS, ABS_MT_TRACKING_ID, -1);
        put(EV_SYN, SYN_REPORT, 0);
        EXPECT_EQ(nat::intr86()->micebut, 0);
        // Events the device dropped void the frame they were in: nothing moves until the next.
        put(EV_ABS, ABS_MT_TRACKING_ID, 3);
        put(EV_ABS, ABS_MT_POSITION_X, 300);
        put(EV_SYN, SYN_DROPPED, 0);
        put(EV_ABS, ABS_MT_POSITION_Y, 300);
        put(EV_SYN, SYN_REPORT, 0);
        r = nat::intr86();
        EXPECT_EQ(r->micex, 110);
        EXPECT_EQ(r->micebut, 0);
        m.touchat(0, 320, 330, true);
        r = nat::intr86();
        EXPECT_EQ(r->micex, 320);
        EXPECT_EQ(r->micey_, 330);
    });
}

TEST(Touch, MousePacketsBesideItAreReadAndCountedAsBefore) {
    sim m;
    m.events = {sim::tablet()};
    kit::within(m, [&] {
        screen(800, 600);
        ASSERT_EQ(nat::intr85(), nat::yes);
        m.movemouse(5, -2, 2);
        const nat::micerec* r = nat::intr86();
        EXPECT_EQ(r->micex, 405);
        EXPECT_EQ(r->micey_, 302);
        EXPECT_EQ(r->micebut, 2);
        // A packet and a tap in one poll: the packet is taken and counted, the tap then sets
        // the place and the left button, the right one stays as the packet left it.
        m.movemouse(3, 0, 2);
        m.touchat(0, unit(700, 800, 0, 32767), unit(100, 600, 0, 32767), true);
        r = nat::intr86();
        EXPECT_EQ(ds.micedx, 3);
        EXPECT_EQ(ds.mickx, 8);
        EXPECT_EQ(r->micex, 700);
        EXPECT_EQ(r->micey_, 100);
        EXPECT_EQ(r->micebut, 3);
        // The mouse moves on from where the finger put the pointer.
        m.movemouse(-10, 0, 0);
        r = nat::intr86();
        EXPECT_EQ(r->micex, 690);
        EXPECT_EQ(r->micebut, 0);
        EXPECT_EQ(nat::intr87()->mickdx, -2);
    });
}

// The idle wait wakes for the touchscreen as for the mouse.
struct waits : nat::relay {
    int touchfd = -2;
    explicit waits(nat::host& in) : relay(in) {}
    int idlewait(int micefd, int fd, int timeout_ms) override {
        touchfd = fd;
        return relay::idlewait(micefd, fd, timeout_ms);
    }
};

TEST(Touch, TheIdleWaitWatchesTheTouchscreen) {
    sim m;
    m.events = {sim::touchscreen(4095, 4095)};
    waits w(m);
    kit::within(m, [&] {
        ds.hostp = &w;
        screen(800, 600);
        ASSERT_EQ(nat::intr85(), nat::yes);
        for (int round = 0; round < 3 && w.touchfd == -2; round++) {
            nat::intr86();
            nat::intr33();
            nat::intr82();
        }
        EXPECT_EQ(w.touchfd, ds.touchfd);
        EXPECT_GE(w.touchfd, 0);
        EXPECT_EQ(m.idlewait(-1, w.touchfd, 900), 0);
        m.touchat(0, 1, 1, true);
        EXPECT_EQ(m.idlewait(-1, w.touchfd, 900), 1);
    });
}

}  // namespace
