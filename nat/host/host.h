// The seam to the platform. Every request the runtime makes of a device, the terminal, the
// clock, ALSA or a child process is one call here, in the platform's own terms. Nothing above
// this seam makes such a call itself; each executable picks one implementation.
#pragma once

#include <linux/fb.h>
#include <sys/time.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace nat {

class host {
public:
    virtual ~host() = default;

    // Framebuffer "/dev/fb0". Results are the ioctl's: 0 on success, -1 on failure.
    virtual int fbopen() = 0;  // a handle, or -1
    virtual int fbgetvar(int fd, fb_var_screeninfo& v) = 0;
    virtual int fbputvar(int fd, fb_var_screeninfo& v) = 0;  // the device writes back what it took
    virtual int fbgetfix(int fd, fb_fix_screeninfo& f) = 0;
    virtual int fbputcmap(int fd, const fb_cmap& c) = 0;
    virtual int fbpan(int fd, const fb_var_screeninfo& v) = 0;
    virtual int fbblank(int fd, int blank) = 0;
    virtual int fbvsync(int fd) = 0;
    // A shared read/write mapping of len bytes of the frame memory from offset 0, placed below
    // 4 GiB; nullptr when it failed.
    virtual void* fbmap(int fd, std::size_t len) = 0;
    virtual void fbunmap(void* p, std::size_t len) = 0;
    virtual void fbclose(int fd) = 0;

    // Mouse "/dev/input/mice", opened read-only and non-blocking.
    virtual int miceopen() = 0;                                // a handle, or a negative value
    virtual int miceread(int fd, std::uint8_t* buf, int n) = 0;  // bytes read, or -1 (nothing waiting)

    // Terminal: standard input and output.
    virtual int tcget(termios& t) = 0;
    virtual int tcset(const termios& t) = 0;  // applied at once
    virtual int readbyte(std::uint8_t& c) = 0;  // blocking; 1, 0 at end of input, -1 on failure
    virtual int waiting() = 0;                  // bytes waiting on standard input
    virtual int insertbyte(std::uint8_t c) = 0; // as if typed
    virtual int shiftstate(std::uint8_t& s) = 0;  // the console's shift state; -1 off a console
    virtual int ledflags(std::uint8_t& f) = 0;    // the console's lock-key flags; -1 off a console
    virtual int writebyte(std::uint8_t c) = 0;    // one write request of one byte to standard output

    // Clock.
    virtual timeval now() = 0;
    virtual void localtime(std::time_t t, std::tm& out) = 0;
    // Intrinsic 94's delay: returns once us microseconds have passed on now()'s clock, the
    // difference taken modulo 2^32 of the microsecond count. This one polls the clock.
    virtual void delay(std::int32_t us);

    // Sound: the ALSA PCM "default", and the sound-file player in a child process.
    virtual void* pcmopen() = 0;  // blocking playback; nullptr when it cannot be opened
    // Unsigned 8-bit, interleaved, one channel, no resampling.
    virtual int pcmsetparams(void* pcm, unsigned rate, unsigned latency_us) = 0;
    virtual long pcmwrite(void* pcm, const std::uint8_t* buf, unsigned long frames) = 0;
    virtual void pcmclose(void* pcm) = 0;  // at once, without draining
    virtual void startplayer(const char* name) = 0;  // the player gets name as its one argument
    virtual void onchildended(void (*handler)(int)) = 0;
    virtual int reapchild() = 0;  // one non-blocking wait for any ended child: its pid, or <= 0
};

}  // namespace nat
