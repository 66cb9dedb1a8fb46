/*
 * Answers the kmsdev requests on a DRM device node through libdrm, copying what libdrm allocates
 * into the caller's structures and then freeing it. open() comes first, since requests to the card
 * go through the descriptor it leaves in fd. A buffer is made by createdumb(), gets its
 * framebuffer id from addfb() and its address from mapdumb(); setcrtc() or pageflip() then shows
 * it by that id. pageflip() and waitflip() share done, which flipped() sets.
 */
#include "nat/host/drm/drm.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace nat {

// Modes are copied bytewise both ways, so a size mismatch would cut a mode short or run past its
// end.
static_assert(sizeof(drmModeModeInfo) == sizeof(kmsmode::kernel), "the kernel's mode no longer fits");

namespace {

// libdrm's plain ioctl wrappers answer -1 and leave the reason in errno.
int errnoof(int r) { return r == 0 ? 0 : -errno; }

// Keeps the whole libdrm mode beside the plain fields, because setcrtc() needs the timings those
// fields leave out.
kmsmode modeof(const drmModeModeInfo& m) {
    kmsmode k;
    k.width = m.hdisplay;
    k.height = m.vdisplay;
    k.refresh = m.vrefresh;
    k.preferred = (m.type & DRM_MODE_TYPE_PREFERRED) != 0;
    std::memcpy(k.kernel, &m, sizeof m);
    return k;
}

// The CRTC that drives the connector now, else the first one its encoders can use.
std::uint32_t crtcfor(int fd, const drmModeRes& res, const drmModeConnector& c) {
    if (c.encoder_id) {
        drmModeEncoder* e = drmModeGetEncoder(fd, c.encoder_id);
        std::uint32_t id = e ? e->crtc_id : 0;
        drmModeFreeEncoder(e);
        if (id) return id;
    }
    for (int i = 0; i < c.count_encoders; i++) {
        drmModeEncoder* e = drmModeGetEncoder(fd, c.encoders[i]);
        if (!e) continue;
        // Bit j stands for the CRTC at position j in res.crtcs, not for an id: a mask of 4 picks
        // res.crtcs[2]. The limit of 32 below keeps the shift inside the mask.
        std::uint32_t possible = e->possible_crtcs;
        drmModeFreeEncoder(e);
        for (int j = 0; j < res.count_crtcs && j < 32; j++)
            if (possible & (1u << j)) return res.crtcs[j];
    }
    return 0;
}

void flipped(int, unsigned, unsigned, unsigned, void* data) { *static_cast<bool*>(data) = true; }

}  // namespace

drmcard::drmcard(std::string path) : name(std::move(path)) {}

drmcard::~drmcard() { close(); }

int drmcard::open() {
    fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
    return fd < 0 ? -errno : 0;
}

void drmcard::close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

std::string drmcard::group() const {
    struct stat st {};
    if (stat(name.c_str(), &st) != 0) return "video";
    struct group* g = getgrgid(st.st_gid);
    return g ? g->gr_name : std::to_string(st.st_gid);
}

int drmcard::setmaster() { return errnoof(drmSetMaster(fd)); }
int drmcard::dropmaster() { return errnoof(drmDropMaster(fd)); }

// A connector without a usable CRTC still fills o while the search goes on, so o means something
// only when 0 is returned.
int drmcard::output(kmsoutput& o) {
    drmModeRes* res = drmModeGetResources(fd);
    if (!res) return -errno;
    int r = -ENODEV;
    for (int i = 0; i < res->count_connectors && r != 0; i++) {
        drmModeConnector* c = drmModeGetConnector(fd, res->connectors[i]);
        if (c && c->connection == DRM_MODE_CONNECTED && c->count_modes > 0) {
            o.connector = c->connector_id;
            o.crtc = crtcfor(fd, *res, *c);
            o.modes.clear();
            for (int m = 0; m < c->count_modes; m++) o.modes.push_back(modeof(c->modes[m]));
            if (o.crtc) r = 0;
        }
        drmModeFreeConnector(c);
    }
    drmModeFreeResources(res);
    return r;
}

int drmcard::getcrtc(std::uint32_t crtc, kmscrtc& c) {
    drmModeCrtc* k = drmModeGetCrtc(fd, crtc);
    if (!k) return -errno;
    c.crtc = k->crtc_id;
    c.fb = k->buffer_id;
    c.x = k->x;
    c.y = k->y;
    c.modevalid = k->mode_valid != 0;
    c.mode = c.modevalid ? modeof(k->mode) : kmsmode{};
    drmModeFreeCrtc(k);
    return 0;
}

int drmcard::setcrtc(const kmscrtc& c, std::uint32_t connector) {
    if (!c.modevalid) return drmModeSetCrtc(fd, c.crtc, 0, 0, 0, nullptr, 0, nullptr);
    drmModeModeInfo m;
    std::memcpy(&m, c.mode.kernel, sizeof m);
    return drmModeSetCrtc(fd, c.crtc, c.fb, c.x, c.y, &connector, 1, &m);
}

int drmcard::dumbcap() {
    std::uint64_t v = 0;
    int r = drmGetCap(fd, DRM_CAP_DUMB_BUFFER, &v);
    if (r != 0) return r < 0 ? r : -EINVAL;
    return v ? 1 : 0;
}

int drmcard::createdumb(std::uint32_t width, std::uint32_t height, kmsbuffer& b) {
    // Clearing b forgets any handle it held, so an earlier buffer must be released first. The
    // driver chooses the pitch, which may exceed width * 4.
    b = kmsbuffer{};
    int r = drmModeCreateDumbBuffer(fd, width, height, 32, 0, &b.handle, &b.pitch, &b.size);
    if (r == 0) {
        b.width = width;
        b.height = height;
    }
    return r;
}

int drmcard::addfb(kmsbuffer& b) { return drmModeAddFB(fd, b.width, b.height, 24, 32, b.pitch, b.handle, &b.fb); }

int drmcard::mapdumb(kmsbuffer& b) {
    std::uint64_t offset = 0;
    // The offset is a token that tells the driver which buffer to map, not a position in the
    // card's memory.
    int r = drmModeMapDumbBuffer(fd, b.handle, &offset);
    if (r != 0) return r;
    void* p = mmap(nullptr, b.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, static_cast<off_t>(offset));
    if (p == MAP_FAILED) return -errno;
    b.mem = static_cast<std::uint8_t*>(p);
    return 0;
}

void drmcard::unmapdumb(kmsbuffer& b) {
    if (b.mem) munmap(b.mem, b.size);
    b.mem = nullptr;
}

int drmcard::rmfb(kmsbuffer& b) {
    int r = drmModeRmFB(fd, b.fb);
    b.fb = 0;
    return r;
}

int drmcard::destroydumb(kmsbuffer& b) {
    int r = drmModeDestroyDumbBuffer(fd, b.handle);
    b.handle = 0;
    return r;
}

int drmcard::pageflip(std::uint32_t crtc, std::uint32_t fb) {
    // The event hands back the flag its handler sets.
    return drmModePageFlip(fd, crtc, fb, DRM_MODE_PAGE_FLIP_EVENT, &done);
}

// Answers 1 when a flip has completed and 0 when none has yet, be it through a timeout, a signal
// or some other event.
int drmcard::waitflip(long timeout_us) {
    pollfd p{fd, POLLIN, 0};
    // tv_nsec must stay below one second: 1500000 us becomes 1 s and 500000000 ns.
    timespec t{timeout_us / 1000000, (timeout_us % 1000000) * 1000};
    int n = ppoll(&p, 1, &t, nullptr);
    if (n < 0) return errno == EINTR ? 0 : -errno;
    if (n == 0) return 0;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return -EIO;
    // Cleared here, not in pageflip(): flipped() runs only inside drmHandleEvent() below, so a
    // true value belongs to this read.
    done = false;
    drmEventContext ctx{};
    ctx.version = 2;
    ctx.page_flip_handler = flipped;
    if (drmHandleEvent(fd, &ctx) != 0) return -EIO;
    return done ? 1 : 0;
}

int drmcard::dirtyfb(std::uint32_t fb) { return drmModeDirtyFB(fd, fb, nullptr, 0); }

}  // namespace nat
