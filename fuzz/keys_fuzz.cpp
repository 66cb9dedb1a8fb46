// Key input on any byte stream: the one-key device, the line editor, the direct key read,
// the look for a waiting key, opening the devices (which drops typed-ahead input), Ctrl-C
// capture and the read-again flag, in any order, with the typed bytes arriving in bursts
// between the reads and while a read waits. After every step the state record must hold and each read's result must
// be a value that read can deliver.
#include "fuzz/check.h"
#include "fuzz/machine.h"
#include "nat/dseg.h"

namespace {

void expect(bool ok, const char* what) {
    if (!ok) fuzz::fail("after a key read", what);
}

void step(fuzz::machine& m, fuzz::reader& in) {
    std::uint8_t op = in.byte();
    int arg = op >> 3;
    switch (op & 7) {
    case 0:  // a burst of 1 to 32 typed bytes
        for (int i = 0; i <= arg && !in.empty(); i++) m.term.input.push_back(in.byte());
        break;
    case 1: {
        nat::word c = nat::intr7(0);
        expect(c >= 0 && c <= 255, "the line editor delivered no byte");
        break;
    }
    case 2: {
        nat::word c = nat::intr7(1);
        expect(c >= 0 && c <= 255, "a device-1 read delivered neither a byte nor a key code");
        break;
    }
    case 3: {
        nat::word c = nat::intr89();
        expect(c >= -91 && c <= 255, "intrinsic 89 delivered neither a byte nor a negated key code");
        break;
    }
    case 4: {
        nat::word waiting = nat::intr33();
        expect(waiting == nat::yes || waiting == nat::no, "intrinsic 33 is not a boolean");
        break;
    }
    case 5:
        nat::intr13(arg & 1);
        break;
    case 6:
        nat::intr75(arg & 1);
        break;
    default:
        switch (arg & 3) {
        case 0: nat::intr83(); break;
        case 1: nat::intr10(arg & 4 ? 0 : 1); break;
        case 2: nat::intr26(arg & 4 ? 0 : 1); break;
        default: nat::intr8(1, in.byte()); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return -1;
    fuzz::machine m;
    fuzz::reader in{data, size};
    fuzz::runon(m, [&] {
        // A read that finds nothing typed takes the next burst if one comes next, as keys
        // arrive while a program waits; otherwise standard input has ended.
        m.onidle = [&](nat::sim&) {
            if (!in.empty() && (*in.p & 7) == 0) step(m, in);
        };
        nat::intr75(nat::yes);
        while (!in.empty()) {
            step(m, in);
            fuzz::checkds("after a key step");
        }
        return 0;
    });
    return 0;
}
