#include "nat/host/frame.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace nat {

namespace {

std::uint32_t rgb(unsigned r, unsigned g, unsigned b) { return 0xFF000000u | (r << 16) | (g << 8) | b; }

// RGB565 widened so that full intensity stays full (31 -> 255, 63 -> 255).
std::uint32_t from565(std::uint16_t p) {
    unsigned r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return rgb((r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2));
}

}  // namespace

void toargb(const frameview& f, std::uint32_t* out) {
    std::uint32_t lut[256];
    if (f.bits == 8)
        for (int i = 0; i < 256; i++) lut[i] = rgb(f.red[i] >> 8, f.green[i] >> 8, f.blue[i] >> 8);
    for (unsigned y = 0; y < f.height; y++) {
        const std::uint8_t* row = f.mem + std::size_t(y + f.yoffset) * f.linelength;
        std::uint32_t* o = out + std::size_t(y) * f.width;
        switch (f.bits) {
        case 8:
            for (unsigned x = 0; x < f.width; x++) o[x] = lut[row[x]];
            break;
        case 16:
            for (unsigned x = 0; x < f.width; x++) {
                std::uint16_t p;
                std::memcpy(&p, row + 2 * x, 2);
                o[x] = from565(p);
            }
            break;
        default:
            for (unsigned x = 0; x < f.width; x++) {
                std::uint32_t p;
                std::memcpy(&p, row + 4 * x, 4);
                o[x] = 0xFF000000u | (p & 0xFFFFFFu);
            }
            break;
        }
    }
}

bool writepng(const char* path, const std::uint32_t* pixels, unsigned width, unsigned height) {
    FILE* fp = std::fopen(path, "wb");
    if (!fp) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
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
    return std::fclose(fp) == 0;
}

}  // namespace nat
