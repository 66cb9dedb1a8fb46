#include "nat/host/linux/watch.h"

#include <sys/wait.h>

#include <cerrno>
#include <initializer_list>

namespace nat {

namespace {

// Ends this process as the game ended: by its signal's default action, writing a core of the
// watcher's own only where the game wrote one (so that the shell says "core dumped" where one
// was), and then elsewhere, so that it does not take the place of the game's; else with the
// exit status.
void endlike(host& h, const ending& e) {
    if (e.how == ending::signalled) {
        if (e.core) h.coreaside();
        else h.nocore();
        h.resignal(e.value);
    }
    h.exitnow(e.how == ending::exited ? e.value : 128 + e.value);
}

}  // namespace

ending endof(int status) {
    if (WIFSTOPPED(status)) return {ending::stopped, WSTOPSIG(status)};
    if (WIFCONTINUED(status)) return {ending::continued, SIGCONT};
    if (WIFSIGNALED(status)) return {ending::signalled, WTERMSIG(status), WCOREDUMP(status) != 0};
    return {ending::exited, WEXITSTATUS(status)};
}

void watch(console& session, host& h) {
    if (!session.saved().tty) return;
    // Inherited as ignored, SIGCHLD would have the ended game reaped unseen: no status to end
    // with but 0, a crash reported as success.
    h.onsignal(SIGCHLD, nullptr, true);
    int child = h.spawn();
    if (child <= 0) return;
    session.watching(child);
    h.onsignal(SIGPIPE, SIG_IGN, true);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT}) h.onsignal(sig, console::forward, true);
    int status = 0;
    bool known = false;  // status holds a wait's answer not yet acted on
    bool asked = false;  // the game was asked to stop itself: its next stop is its own
    for (;;) {
        int r = known ? child : h.waitchild(child, status, false);
        known = false;
        if (r == -EINTR) continue;
        if (r < 0) {
            status = 0;
            break;
        }
        ending e = endof(status);
        if (e.how == ending::continued) continue;
        if (e.how != ending::stopped) break;
        if (e.value == SIGSTOP && !asked) {
            // Stopped from outside, the game could give nothing back. Unless that stop is over
            // already (the whole job was stopped and has been continued), the game is asked to
            // stop itself: it gives the console back, and stops again. Continued first, since a
            // continue drops the stops that wait.
            if (h.waitchild(child, status, true) == child) {
                known = endof(status).how != ending::continued;
                continue;
            }
            h.sendsignal(child, SIGCONT);
            h.sendsignal(child, SIGTSTP);
            asked = true;
            continue;
        }
        // The game stopped, its console given back: so does the job the shell sees, until the
        // shell continues it.
        asked = false;
        h.resignal(SIGSTOP);
        h.sendsignal(child, SIGCONT);
    }
    session.restore();
    endlike(h, endof(status));
}

}  // namespace nat
