#include "art/sheet.h"

namespace art {
namespace {

void le(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> encodebmp(const sheet& s) {
    const picture& p = s.pic;
    const std::uint32_t rowbytes = std::uint32_t(p.w + 1) / 2;
    const std::uint32_t datasize = rowbytes * std::uint32_t(p.h);
    const std::uint32_t offset = 14 + 40 + 16 * 4;
    std::vector<std::uint8_t> out;
    out.reserve(offset + datasize);
    // File header.
    out.push_back('B');
    out.push_back('M');
    le(out, offset + datasize, 4);
    le(out, 0, 4);  // two reserved words
    le(out, offset, 4);
    // Information header; 2835 pixels per metre is 72 dots per inch.
    le(out, 40, 4);
    le(out, std::uint32_t(p.w), 4);
    le(out, std::uint32_t(p.h), 4);
    le(out, 1, 2);  // planes
    le(out, 4, 2);  // bits per pixel
    le(out, 0, 4);  // no compression
    le(out, datasize, 4);
    le(out, 2835, 4);
    le(out, 2835, 4);
    le(out, 16, 4);  // colours used
    le(out, 16, 4);  // colours important
    for (const rgb& c : s.palette) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }
    for (int y = p.h - 1; y >= 0; --y)
        for (int x = 0; x < p.w; x += 2)
            out.push_back(std::uint8_t((p.get(x, y) & 15) << 4 | (p.get(x + 1, y) & 15)));
    return out;
}

}  // namespace art
