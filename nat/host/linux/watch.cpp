#include "nat/host/linux/watch.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace nat {

namespace {

pid_t game = 0;

void forward(int sig) { kill(game, sig); }

// Ends this process as the game ended: by its signal's default action, with no core file of
// the watcher's own.
[[noreturn]] void endlike(const ending& e) {
    if (e.how == ending::signalled) {
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        signal(e.value, SIG_DFL);
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, e.value);
        sigprocmask(SIG_UNBLOCK, &s, nullptr);
        raise(e.value);
    }
    _exit(e.how == ending::exited ? e.value : 128 + e.value);
}

}  // namespace

ending endof(int status) {
    if (WIFSTOPPED(status)) return {ending::stopped, WSTOPSIG(status)};
    if (WIFSIGNALED(status)) return {ending::signalled, WTERMSIG(status)};
    return {ending::exited, WEXITSTATUS(status)};
}

void watch(console& session) {
    if (!session.saved().tty) return;
    pid_t watcher = getpid();
    pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        // The watcher gone (killed itself), the game follows, giving the console back.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != watcher) raise(SIGTERM);
        return;
    }
    game = child;
    signal(SIGPIPE, SIG_IGN);
    struct sigaction a{};
    a.sa_handler = forward;
    a.sa_flags = SA_RESTART;
    sigemptyset(&a.sa_mask);
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGCONT}) sigaction(sig, &a, nullptr);
    int status = 0;
    for (;;) {
        if (waitpid(child, &status, WUNTRACED) < 0) {
            if (errno == EINTR) continue;
            status = 0;
            break;
        }
        // The game stopped (its console given back): so does the job the shell sees, until
        // the shell continues it.
        if (endof(status).how != ending::stopped) break;
        kill(getpid(), SIGSTOP);
        kill(child, SIGCONT);
    }
    session.restore();
    endlike(endof(status));
}

}  // namespace nat
