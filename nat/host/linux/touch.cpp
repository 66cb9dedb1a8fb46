// The event devices, for a touchscreen beside the mouse: each request the one system call it
// names. Which device is taken, and what its events mean, is decided above the seam
// (nat/mouse/touch.h).
#include "nat/host/linux/linux.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace nat {

int linuxhost::evopen(const char* path, int n) {
    std::string p = path ? std::string(path) : evprefix + std::to_string(n);
    int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
    int e = errno;
    if ((e == EACCES || e == EPERM) && evrefused.empty()) evrefused = p, everror = e;
    return -e;
}

int linuxhost::evbits(int fd, unsigned type, std::uint8_t* bits, unsigned len) {
    return ioctl(fd, EVIOCGBIT(type, len), bits);
}

int linuxhost::evprops(int fd, std::uint8_t* bits, unsigned len) { return ioctl(fd, EVIOCGPROP(len), bits); }
int linuxhost::evabs(int fd, unsigned axis, input_absinfo& a) { return ioctl(fd, EVIOCGABS(axis), &a); }
int linuxhost::evname(int fd, char* name, unsigned len) { return ioctl(fd, EVIOCGNAME(len), name); }
int linuxhost::evgrab(int fd, int on) { return ioctl(fd, EVIOCGRAB, on); }

// The device hands out whole events only; anything shorter is none.
int linuxhost::evread(int fd, input_event& e) {
    long n = read(fd, &e, sizeof e);
    return n == long(sizeof e) ? 1 : -1;
}

void linuxhost::evclose(int fd) { ::close(fd); }

}  // namespace nat
