#include "game/solver/worker.h"

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace solver {

worker::~worker() {
    {
        std::lock_guard<std::mutex> g(m);
        quit = true;
        held = false;
        stop = true;
    }
    cv.notify_all();
    if (t.joinable()) t.join();
}

void worker::ask(const layout& l, std::uint64_t id, const limits& lim) {
    {
        std::lock_guard<std::mutex> g(m);
        question = l;
        questionid = id;
        questionlimits = lim;
        asked = true;
        ready = false;  // an answer not yet taken is for an older question
        stop = true;    // the search under way is for an older question too
        if (!t.joinable()) t = std::thread([this] { loop(); });
    }
    cv.notify_all();
}

bool worker::take(std::uint64_t& id, answer& a) {
    std::lock_guard<std::mutex> g(m);
    if (!ready) return false;
    ready = false;
    id = answerid;
    a = std::move(result);
    return true;
}

void worker::cancel() {
    std::lock_guard<std::mutex> g(m);
    asked = false;
    ready = false;
    stop = true;
    cancelled = true;
}

bool worker::busy() {
    std::lock_guard<std::mutex> g(m);
    return asked || searching;
}

void worker::hold(bool on) {
    {
        std::lock_guard<std::mutex> g(m);
        held = on;
    }
    cv.notify_all();
}

void worker::loop() {
#ifdef __linux__
    // On a single core (a Pi Zero) the search gives way to the game's own thread, whose pointer
    // and clock must not wait for it; Linux keeps a nice value per thread.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
    std::unique_lock<std::mutex> g(m);
    for (;;) {
        cv.wait(g, [this] { return asked || quit; });
        if (quit) return;
        layout l = question;
        std::uint64_t id = questionid;
        limits lim = questionlimits;
        lim.stop = &stop;
        asked = false;
        cancelled = false;
        searching = true;
        stop = false;
        g.unlock();
        answer a = solve(l, lim);
        g.lock();
        cv.wait(g, [this] { return !held || quit || asked; });
        searching = false;
        if (quit) return;
        if (asked || cancelled) continue;  // asked again or cancelled meanwhile: this answer is for nobody
        result = std::move(a);
        answerid = id;
        ready = true;
    }
}

}  // namespace solver
