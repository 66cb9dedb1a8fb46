// A player's own files, written so that a power cut, a kill or a crash at any instant leaves
// either the old file or the new one on the disk, never a torn one: the new bytes go to a file
// beside the old one, are synced, renamed over it, and the folder that names it is synced.
#include "nat/internal.h"

#include <cerrno>
#include <string>

namespace nat {

namespace {

int failed() {
    int e = hw().fileerror();
    return e > 0 ? e : EIO;
}

int writeall(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // a write may take less than it was given (a signal, a nearly full disk): the rest
        // goes again, as a write of its own
        long k = hw().filewrite(fd, bytes.data() + done, bytes.size() - done);
        if (k <= 0) return k < 0 ? failed() : EIO;
        done += static_cast<std::size_t>(k);
    }
    return 0;
}

}  // namespace

int storeread(const std::string& path, std::string& bytes) {
    bytes.clear();
    int fd = hw().fileopen(path.c_str());
    if (fd < 0) return failed();
    char buf[4096];
    for (;;) {
        long k = hw().fileread(fd, buf, sizeof buf);
        if (k == 0) break;
        if (k < 0) {
            int e = failed();
            hw().fileclose(fd);
            return e;
        }
        bytes.append(buf, static_cast<std::size_t>(k));
    }
    hw().fileclose(fd);
    return 0;
}

int storewrite(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::string path = folder + "/" + name, fresh = path + ".new";
    int fd = hw().filecreate(fresh.c_str());
    if (fd < 0) return failed();
    int e = writeall(fd, bytes);
    if (e == 0 && hw().filesync(fd) != 0) e = failed();
    if (hw().fileclose(fd) != 0 && e == 0) e = failed();
    if (e != 0) return e;
    if (hw().filerename(fresh.c_str(), path.c_str()) != 0) return failed();
    int dir = hw().folderopen(folder.c_str());
    if (dir < 0) return failed();
    if (hw().filesync(dir) != 0) e = failed();
    hw().fileclose(dir);
    return e;
}

int storeaside(const std::string& path, const std::string& aside) {
    return hw().filerename(path.c_str(), aside.c_str()) == 0 ? 0 : failed();
}

int storefolder(const std::string& path) {
    for (std::size_t at = 1; at <= path.size(); at++) {
        if (at < path.size() && path[at] != '/') continue;
        std::string part = path.substr(0, at);
        if (hw().foldermake(part.c_str()) == 0) continue;
        int e = failed();
        if (e != EEXIST) return e;
    }
    int dir = hw().folderopen(path.c_str());  // EEXIST also answers for a file of that name
    if (dir < 0) return failed();
    hw().fileclose(dir);
    return 0;
}

int storelock(const std::string& folder) {
    int dir = hw().folderopen(folder.c_str());
    if (dir < 0) return -failed();
    if (hw().filelock(dir) != 0) {
        int e = failed();
        hw().fileclose(dir);
        return -e;
    }
    return dir;
}

void storeunlock(int handle) {
    if (handle >= 0) hw().fileclose(handle);
}

}  // namespace nat
