// The real KMS card through libdrm: each operation is the one request it names, nothing more.
#pragma once

#include "nat/host/kms/kmsdev.h"

#include <string>

namespace nat {

class drmcard : public kmsdev {
public:
    explicit drmcard(std::string path = "/dev/dri/card0");
    ~drmcard() override;
    drmcard(const drmcard&) = delete;
    drmcard& operator=(const drmcard&) = delete;

    int open() override;
    void close() override;
    std::string path() const override { return name; }
    std::string group() const override;
    int setmaster() override;
    int dropmaster() override;
    int output(kmsoutput& o) override;
    int getcrtc(std::uint32_t crtc, kmscrtc& c) override;
    int setcrtc(const kmscrtc& c, std::uint32_t connector) override;
    int dumbcap() override;
    int createdumb(std::uint32_t width, std::uint32_t height, kmsbuffer& b) override;
    int addfb(kmsbuffer& b) override;
    int mapdumb(kmsbuffer& b) override;
    void unmapdumb(kmsbuffer& b) override;
    int rmfb(kmsbuffer& b) override;
    int destroydumb(kmsbuffer& b) override;
    int pageflip(std::uint32_t crtc, std::uint32_t fb) override;
    int waitflip(long timeout_us) override;
    int dirtyfb(std::uint32_t fb) override;

private:
    std::string name;
    int fd = -1;
    bool done = false;  // set by the handler of a flip's event
};

}  // namespace nat
