/*
 * Carries a test's closure into the runtime, or sets up just enough runtime to call it directly. A
 * full run parks the closure in a file-wide variable, because nat::run is handed a plain function,
 * which then calls it. The rest picks apart terminal output and places output files.
 */
#include "tests/kit/kit.h"

#include "nat/host/lowmem.h"
#include "nat/internal.h"

#include <sys/stat.h>

#include <cstdlib>

namespace kit {

namespace {

// The suite's high-address run (tests/high) sets this, before anything is mapped: the arena and
// every frame then lie between 2 and 4 GiB, so the words that hold their addresses are negative.
const bool placedhigh = [] {
    bool on = std::getenv("QUORVANE_TEST_HIGH") != nullptr;
    if (on) nat::lowmaphigh(true);
    return on;
}();

std::function<word()> current;
word trampoline() { return current(); }

}  // namespace

int run(nat::sim& m, std::function<word()> app, std::vector<std::string> args) {
    // The cast selects the host overload; without it this would call itself.
    return run(static_cast<nat::host&>(m), std::move(app), std::move(args));
}

int run(nat::host& m, std::function<word()> app, std::vector<std::string> args) {
    std::vector<std::string> words{"test"};
    words.insert(words.end(), args.begin(), args.end());
    // These pointers reach into the strings of words, which must stay unchanged until nat::run
    // returns.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    current = std::move(app);
    int status = nat::run(static_cast<int>(words.size()), argv.data(), m, trampoline);
    // A restart within the run calls the closure again, so it is dropped only here.
    current = nullptr;
    return status;
}

void within(nat::sim& m, const std::function<void()>& f) {
    nat::dsreset();
    nat::ds.hostp = &m;
    nat::heapinit();
    nat::heapreset();
    f();
}

bool high() { return placedhigh; }

std::string between(const std::string& output) {
    const std::string on = "\x1b[9;0]", off = "\x1b[9;30]";
    auto a = output.find(on);
    // Searching from the end keeps escapes of restarts in between inside the result.
    auto b = output.rfind(off);
    if (a == std::string::npos || b == std::string::npos || b < a) return output;
    return output.substr(a + on.size(), b - a - on.size());
}

std::string outpath(const std::string& name) {
    std::string dir = std::string(QUORVANE_BUILD_DIR) + "/test-output";
    // Only one level is made, and an existing folder just makes the call fail, which is ignored.
    mkdir(dir.c_str(), 0777);
    return dir + "/" + name;
}

}  // namespace kit
