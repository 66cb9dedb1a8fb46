// The real host's requests for a player's files, through the console session as the game makes
// them: a folder made for its owner alone, a file synced and renamed over another, the folder
// synced, and a folder's lock that a second process waits for.
#include "nat/host/linux/console.h"
#include "nat/host/linux/linux.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string content(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(LinuxFiles, WrittenBesideSyncedAndRenamedOver) {
    std::string dir = kit::outpath("linuxfiles-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    nat::linuxhost real;
    nat::console host(real);
    ASSERT_EQ(host.foldermake(dir.c_str()), 0);
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the player's alone";
    EXPECT_EQ(host.foldermake(dir.c_str()), -1);
    EXPECT_EQ(host.fileerror(), EEXIST);

    std::string old = dir + "/kept", fresh = dir + "/kept.new";
    std::ofstream(old) << "old";
    int fd = host.filecreate(fresh.c_str());
    ASSERT_GE(fd, 0);
    EXPECT_EQ(host.filewrite(fd, "new", 3), 3);
    EXPECT_EQ(host.filesync(fd), 0);
    EXPECT_EQ(host.fileclose(fd), 0);
    EXPECT_EQ(host.filerename(fresh.c_str(), old.c_str()), 0);
    EXPECT_EQ(content(old), "new");
    EXPECT_FALSE(std::filesystem::exists(fresh));
    int folder = host.folderopen(dir.c_str());
    ASSERT_GE(folder, 0);
    EXPECT_EQ(host.filesync(folder), 0);
    EXPECT_EQ(host.folderopen(old.c_str()), -1) << "a file is no folder";
    EXPECT_EQ(host.fileerror(), ENOTDIR);
    EXPECT_EQ(host.filerename((dir + "/none").c_str(), old.c_str()), -1);
    EXPECT_EQ(host.fileerror(), ENOENT);

    // the lock: a second process gets it only once the first lets go
    ASSERT_EQ(host.filelock(folder), 0);
    std::string marker = dir + "/marker";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // the copy of the handle fork gave shares the lock: only a handle of its own waits
        close(folder);
        nat::linuxhost own;
        int mine = own.folderopen(dir.c_str());
        int ok = mine >= 0 && own.filelock(mine) == 0;
        std::ofstream(marker) << "had it";
        _exit(ok ? 0 : 1);
    }
    usleep(100000);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the lock was had while it was held";
    host.fileclose(folder);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(content(marker), "had it");
    std::filesystem::remove_all(dir);
}

}  // namespace
