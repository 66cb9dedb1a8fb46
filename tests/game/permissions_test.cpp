// The console game on a machine whose framebuffer or mouse is there but refuses the user (a
// 0660 root:video /dev/fb0, a root:input /dev/input/mice): stand-in nodes of mode 0, opened by
// a forked child that is not root, through the real host and the whole game. The runtime's own
// messages stay; one more line, after them, names the device, the system's reason and the group.
#include "game/game.h"
#include "nat/host/linux/linux.h"
#include "nat/host/linux/refusals.h"
#include "nat/internal.h"
#include "nat/mouse/touch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

enum node { absent, refusing };

struct outcome {
    int status = -1;
    std::string output;  // standard output and error together, in order
};

// A folder anyone may pass through, holding nodes of mode 0 (which no one but root opens).
struct nodes {
    std::string dir;
    nodes() {
        char tmpl[] = "/tmp/quorvane-nodes-XXXXXX";
        dir = mkdtemp(tmpl);
        chmod(dir.c_str(), 0755);
    }
    ~nodes() {
        unlink((dir + "/fb0").c_str());
        unlink((dir + "/mice").c_str());
        unlink((dir + "/event0").c_str());
        rmdir(dir.c_str());
    }
    std::string make(const char* name, node n) {
        std::string path = dir + "/" + name;
        if (n == refusing) close(open(path.c_str(), O_CREAT | O_WRONLY, 0));
        return path;
    }
};

// Runs the console game as main does, in a child that has dropped root, and collects what it
// wrote. Status 77 from the child: it could not stop being root here.
outcome play(const std::string& fb, const std::string& mice, const std::string& touch = "none") {
    int out[2];
    if (pipe(out) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        int devnull = open("/dev/null", O_RDONLY);
        dup2(devnull, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(77);
        nat::linuxhost real;
        real.fbpath = fb.c_str();
        real.micepath = mice.c_str();
        nat::touchdevice = touch.c_str();
        char name[] = "quorvane";
        char* argv[] = {name, nullptr};
        int status = nat::run(1, argv, real, game::progrm);
        nat::tellrefusals(real);
        _exit(status);
    }
    close(out[1]);
    outcome o;
    char buf[4096];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) o.output.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int st = 0;
    waitpid(child, &st, 0);
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return o;
}

int count(const std::string& s, const std::string& part) {
    int n = 0;
    for (std::size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1)) n++;
    return n;
}

TEST(Permissions, ARefusingDeviceIsNamedWithItsReasonAndGroupAfterTheGamesOwnMessages) {
    struct row {
        const char* what;
        node fb, mice;
        const char* line;  // the added last line, "" for none
        bool touch = false;  // a refusing touchscreen is named with --touch
    };
    const row rows[] = {
        {"framebuffer refused, no mouse", refusing, absent,
         "@/fb0 could not be opened: Permission denied. Add yourself to the video group "
         "(sudo adduser \"$USER\" video) and log in again.\n"},
        {"no framebuffer, mouse refused", absent, refusing,
         "@/mice could not be opened: Permission denied. Add yourself to the input group "
         "(sudo adduser \"$USER\" input) and log in again.\n"},
        {"both refused", refusing, refusing,
         "@/fb0 could not be opened: Permission denied; @/mice could not be opened: Permission denied. "
         "Add yourself to the video and input groups (sudo adduser \"$USER\" video; "
         "sudo adduser \"$USER\" input) and log in again.\n"},
        {"neither there", absent, absent, ""},
        // The touchscreen named on the command line shares the mouse's group, named once.
        {"mouse and touchscreen refused", absent, refusing,
         "@/mice could not be opened: Permission denied; @/event0 could not be opened: Permission denied. "
         "Add yourself to the input group (sudo adduser \"$USER\" input) and log in again.\n",
         true},
        {"no mouse, touchscreen refused", absent, absent,
         "@/event0 could not be opened: Permission denied. Add yourself to the input group "
         "(sudo adduser \"$USER\" input) and log in again.\n",
         true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        nodes n;
        outcome o = r.touch ? play(n.make("fb0", r.fb), n.make("mice", r.mice), n.make("event0", refusing))
                            : play(n.make("fb0", r.fb), n.make("mice", r.mice));
        if (o.status == 77) GTEST_SKIP() << "this machine does not let a test stop being root";
        // The game's own messages, as with no devices at all, and the status of a start that
        // could not go on.
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.output.find("Error setting variable information."), std::string::npos) << o.output;
        std::size_t mouse = o.output.find("This program requires a mouse.");
        ASSERT_NE(mouse, std::string::npos) << o.output;
        std::string line = r.line;
        for (std::size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, n.dir);
        if (line.empty()) {
            EXPECT_EQ(o.output.find("could not be opened"), std::string::npos) << o.output;
            continue;
        }
        // Last, whole, once: after the terminal is given back, where the user reads it.
        ASSERT_GE(o.output.size(), line.size()) << o.output;
        EXPECT_EQ(o.output.substr(o.output.size() - line.size()), line) << o.output;
        EXPECT_EQ(count(o.output, "could not be opened"), count(line, "could not be opened")) << o.output;
        EXPECT_LT(mouse, o.output.size() - line.size());
    }
}

// Shown on a KMS card, the picture needed no framebuffer: its refusal is no news to the user,
// while the mouse's still is.
TEST(Permissions, AFramebufferRefusalIsNotToldWhenThePictureWentThroughTheCard) {
    nat::linuxhost h;
    h.fberror = EACCES;
    h.miceerror = EACCES;
    EXPECT_EQ(nat::refusals(h, true),
              "/dev/input/mice could not be opened: Permission denied. Add yourself to the input group "
              "(sudo adduser \"$USER\" input) and log in again.");
    EXPECT_NE(nat::refusals(h, false).find("/dev/fb0"), std::string::npos);
}

}  // namespace
