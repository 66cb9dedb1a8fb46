// Running a small application through nat::run on a simulated machine.
#pragma once

#include "nat/dseg.h"
#include "nat/host/sim/sim.h"
#include "nat/nat.h"

#include <functional>
#include <string>
#include <vector>

namespace kit {

using nat::word;

// Runs app as the application's main program on m with the given command-line words (the
// program name comes first on its own) and returns the exit status.
int run(nat::sim& m, std::function<word()> app, std::vector<std::string> args = {});
// The same with any host in front of the machine (a decorator around a sim).
int run(nat::host& h, std::function<word()> app, std::vector<std::string> args = {});

// A machine that notes where its terminal output stood when the terminal settings were last
// set: at the end of a run that is the shutdown giving the terminal back.
struct watched : nat::sim {
    std::size_t restoredat = 0;
    int tcset(const termios& t) override {
        restoredat = term.output.size();
        return sim::tcset(t);
    }
    // What was written after the terminal was given back.
    std::string afterrestore() const { return term.output.substr(restoredat); }
};

// Runs only the runtime's set-up around f, for unit tests of one routine family that need a
// host: the state record is fresh, the heap reset, and the given machine is the host.
void within(nat::sim& m, const std::function<void()>& f);

// True in the suite's high-address run, where every arena and frame lies between 2 and 4 GiB.
bool high();

// What the terminal received, with the blanking escapes of start-up and shutdown cut off.
std::string between(const std::string& output);

// A path under the build tree's test output folder (made when missing).
std::string outpath(const std::string& name);

}  // namespace kit
