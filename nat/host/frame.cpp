/*
 * Converts frame memory into ARGB words or device pixels, and writes such words out as a PNG.
 * eachargb() turns each source pixel into an ARGB word and hands it to a callback, so toargb() and
 * convert() differ mainly in how they store it. An 8-bit source first has its colour map made into
 * a table, except when convert() copies indices straight to an 8-bit device. No state is kept
 * between calls.
 */
#include "nat/host/frame.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace nat {

namespace {

std::uint32_t rgb(unsigned r, unsigned g, unsigned b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

// RGB565 widened so that full intensity stays full (31 -> 255, 63 -> 255).
std::uint32_t from565(std::uint16_t p) {
    // The top bits are repeated at the bottom: red 16 becomes 128 | 4 = 132, green 32 becomes 128
    // | 2 = 130.
    unsigned r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return rgb((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}

// The colour map as ARGB words, so that an 8-bit frame is one lookup per pixel.
void argbmap(const frameview& f, std::uint32_t* lut) {
    for (int i = 0; i < 256; i++) lut[i] = rgb(f.red[i] >> 8, f.green[i] >> 8, f.blue[i] >> 8);
}

// The first n pixels of visible line y as ARGB words, each handed to put(x, word).
template <class sink> void eachargb(const frameview& f, const std::uint32_t* lut, unsigned y, unsigned n, sink put) {
    const std::uint8_t* row = f.mem + std::size_t(y + f.yoffset) * f.linelength;
    switch (f.bits) {
    case 8:
        for (unsigned x = 0; x < n; x++) put(x, lut[row[x]]);
        break;
    case 16:
        for (unsigned x = 0; x < n; x++) {
            std::uint16_t p;
            std::memcpy(&p, row + 2 * x, 2);
            put(x, from565(p));
        }
        break;
    // Any other depth is read as four bytes a pixel, so f.bits must be 8, 16 or 32. The frame's
    // own top byte gives way to full alpha.
    default:
        for (unsigned x = 0; x < n; x++) {
            std::uint32_t p;
            std::memcpy(&p, row + 4 * x, 4);
            put(x, 0xFF000000u | (p & 0xFFFFFFu));
        }
        break;
    }
}

void argbrow(const frameview& f, const std::uint32_t* lut, unsigned y, unsigned n, std::uint32_t* o) {
    eachargb(f, lut, y, n, [o](unsigned x, std::uint32_t v) { o[x] = v; });
}

// Keeps the top 5, 6 and 5 bits: 0xFFFF8040 gives 0xF800 | 0x0400 | 0x0008 = 0xFC08. A pixel
// widened by from565() comes back unchanged.
std::uint16_t to565(std::uint32_t p) {
    return static_cast<std::uint16_t>(((p >> 8) & 0xF800) | ((p >> 5) & 0x07E0) | ((p >> 3) & 0x001F));
}

}  // namespace

void toargb(const frameview& f, std::uint32_t* out) {
    std::uint32_t lut[256];
    if (f.bits == 8) argbmap(f, lut);
    for (unsigned y = 0; y < f.height; y++) argbrow(f, lut, y, f.width, out + std::size_t(y) * f.width);
}

bool convertible(unsigned from, unsigned to) {
    bool source = from == 8 || from == 16 || from == 32;
    return source && (to == 16 || to == 32 || (to == 8 && from == 8));
}

bool convert(const frameview& f, const framedest& d, const std::uint8_t* rows) {
    if (!convertible(f.bits, d.bits)) return false;
    unsigned w = f.width < d.width ? f.width : d.width;
    unsigned h = f.height < d.height ? f.height : d.height;
    // A 640 x 480 frame on an 800 x 600 device starts at 80, 60; on an axis where the device is
    // smaller the offset is 0. The border is not written and keeps what it held.
    unsigned dx = (d.width - w) / 2, dy = (d.height - h) / 2;
    std::uint32_t lut[256];
    if (f.bits == 8 && d.bits != 8) argbmap(f, lut);
    for (unsigned y = 0; y < h; y++) {
        if (rows && !rows[y]) continue;
        std::uint8_t* o = d.mem + std::size_t(y + dy) * d.linelength + std::size_t(dx) * (d.bits / 8);
        if (d.bits == 8) {
            std::memcpy(o, f.mem + std::size_t(y + f.yoffset) * f.linelength, w);
        } else if (d.bits == 32) {
            // Device lines need not be aligned for words: each pixel is stored bytewise, which
            // the compiler makes one store.
            eachargb(f, lut, y, w, [o](unsigned x, std::uint32_t v) { std::memcpy(o + 4 * std::size_t(x), &v, 4); });
        } else {
            eachargb(f, lut, y, w, [o](unsigned x, std::uint32_t v) {
                std::uint16_t p = to565(v);
                std::memcpy(o + 2 * std::size_t(x), &p, 2);
            });
        }
    }
    return true;
}

bool writepng(const char* path, const std::uint32_t* pixels, unsigned width, unsigned height) {
    FILE* fp = std::fopen(path, "wb");
    if (!fp) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports a failure in the calls below by jumping back to this setjmp, which then
    // returns non-zero and leads into the cleanup. The null tests come first, as png_jmpbuf needs
    // a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(fp);
        return false;
    }
    png_init_io(png, fp);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(std::size_t(width) * 3);
    for (unsigned y = 0; y < height; y++) {
        for (unsigned x = 0; x < width; x++) {
            std::uint32_t p = pixels[std::size_t(y) * width + x];
            row[3 * x] = png_byte(p >> 16);
            row[3 * x + 1] = png_byte(p >> 8);
            row[3 * x + 2] = png_byte(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // fclose writes out what stdio still buffers, so a full disk may show only here.
    return std::fclose(fp) == 0;
}

}  // namespace nat
