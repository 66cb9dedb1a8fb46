// The solver on a thread of its own, for a caller that must not wait: the caller hands over a
// copy of a layout and polls for the answer; the thread owns its copy while it searches. A
// new question stops the search of the one before, whose answer is then never given.
#pragma once

#include "game/solver/solver.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace solver {

class worker {
public:
    worker() = default;
    ~worker();  // stops the search and waits for the thread
    worker(const worker&) = delete;
    worker& operator=(const worker&) = delete;

    // Asks about l under the given limits; the answer will carry id. The thread is started
    // by the first question, so a caller that asks nothing has no thread.
    void ask(const layout& l, std::uint64_t id, const limits& lim = {});
    // The answer to the latest question, once: true and the answer when it has come.
    bool take(std::uint64_t& id, answer& a);
    // Stops the search under way and forgets the question: no answer comes for it.
    void cancel();
    // Whether a question is being searched or waits to be.
    bool busy();

    // For tests: while held, a finished search keeps its answer back.
    void hold(bool on);

private:
    void loop();

    std::mutex m;
    std::condition_variable cv;
    std::thread t;
    // the question slot
    bool asked = false, quit = false, held = false, searching = false, cancelled = false;
    layout question;
    std::uint64_t questionid = 0;
    limits questionlimits;
    // the answer slot
    bool ready = false;
    std::uint64_t answerid = 0;
    answer result;
    std::atomic<bool> stop{false};
};

}  // namespace solver
