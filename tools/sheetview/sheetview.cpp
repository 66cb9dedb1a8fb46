/*
 * Turns the game's picture sheet into PNG files: the sheet itself, two sample boards and an icon
 * in several sizes. The sheet is loaded first, because both the pictures cut from it and the
 * palette handed to the boards come from there. Pixels stay palette indices through grab and draw;
 * only writepng and writesquare look them up in the screen's own colours, so a screen must have
 * its colours set before it is written.
 */
#include "tools/sheetview/screen.h"

#include "nat/host/frame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace sheetview {

// Parts outside the screen come back as 0, so px holds w * h entries in row order wherever the
// rectangle lies; draw walks it on that assumption.
image grab(const screen& s, int x, int y, int w, int h) {
    image img{w, h, {}};
    img.px.reserve(std::size_t(w) * std::size_t(h));
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col) img.px.push_back(s.get(col, row));
    return img;
}

void draw(screen& s, int x, int y, const image& img, bool transparent) {
    // i advances past transparent and clipped pixels too, which keeps the picture aligned when it
    // hangs over an edge.
    std::size_t i = 0;
    for (int row = y; row < y + img.h; ++row)
        for (int col = x; col < x + img.w; ++col, ++i)
            if (!(transparent && img.px[i] == 0)) s.put(col, row, img.px[i]);
}

bool loadsheet(const std::string& path, screen& s, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fixed offsets below reach up to byte 118. A file that could not be opened leaves b empty
    // and fails here as well.
    if (b.size() < 118) return false;
    width = b[18] + 256 * b[19];
    height = b[22] + 256 * b[23];
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t* e = &b[54 + 4 * std::size_t(i)];
        // Palette entries are stored blue, green, red, and the fourth byte is ignored in favour of
        // full opacity: 10 20 30 in hex becomes 0xFF302010.
        s.colours[std::size_t(i)] = 0xFF000000u | std::uint32_t(e[2]) << 16 | std::uint32_t(e[1]) << 8 | e[0];
    }
    std::size_t at = 118;
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; x += 2) {
            if (at >= b.size()) return false;
            std::uint8_t v = b[at++];
            // The high half of a byte is the left pixel of the pair.
            s.put(x, y, v >> 4);
            s.put(x + 1, y, v & 15);
        }
    return true;
}

bool writepng(const std::string& path, const screen& s, int scale) {
    std::vector<std::uint32_t> out(std::size_t(s.w * scale) * std::size_t(s.h * scale));
    // Dividing by scale repeats each source pixel as a block of scale by scale.
    for (int y = 0; y < s.h * scale; ++y)
        for (int x = 0; x < s.w * scale; ++x)
            out[std::size_t(y) * std::size_t(s.w * scale) + std::size_t(x)] = s.colours[s.get(x / scale, y / scale) & 15];
    return nat::writepng(path.c_str(), out.data(), unsigned(s.w * scale), unsigned(s.h * scale));
}

// The picture at n x n, each pixel the average of the source area it covers (weighted by how
// much of each source pixel falls inside), channel by channel: the icon at the sizes desktops
// ask for, smaller or larger than the one drawn.
bool writesquare(const std::string& path, const screen& s, int n) {
    std::vector<std::uint32_t> out(std::size_t(n) * std::size_t(n));
    double fx = double(s.w) / n, fy = double(s.h) / n;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double sum[4] = {0, 0, 0, 0}, area = 0;
            // From 96 to 64 pixels fx is 1.5, so x = 1 covers 1.5 to 3: half of source column 1
            // and all of column 2. Dividing by the summed area then gives the average.
            double x0 = x * fx, x1 = (x + 1) * fx, y0 = y * fy, y1 = (y + 1) * fy;
            for (int sy = int(y0); sy < s.h && sy < y1; ++sy)
                for (int sx = int(x0); sx < s.w && sx < x1; ++sx) {
                    double wx = std::min(x1, sx + 1.0) - std::max(x0, double(sx));
                    double wy = std::min(y1, sy + 1.0) - std::max(y0, double(sy));
                    double a = wx * wy;
                    if (a <= 0) continue;
                    std::uint32_t c = s.colours[s.get(sx, sy) & 15];
                    for (int k = 0; k < 4; ++k) sum[k] += a * double((c >> (8 * k)) & 0xFF);
                    area += a;
                }
            std::uint32_t c = 0;
            for (int k = 0; k < 4; ++k) c |= std::uint32_t(sum[k] / area + 0.5) << (8 * k);
            out[std::size_t(y) * std::size_t(n) + std::size_t(x)] = c;
        }
    return nat::writepng(path.c_str(), out.data(), unsigned(n), unsigned(n));
}

}  // namespace sheetview

int main(int argc, char** argv) {
    using namespace sheetview;
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s SHEET.bmp OUTDIR [SCALE]\n", argv[0]);
        return 2;
    }
    int scale = argc == 4 ? std::atoi(argv[3]) : 1;
    // Text that is no number reads as 0 and so falls back to 1.
    if (scale < 1 || scale > 8) scale = 1;
    screen sheet(800, 600);
    int w = 0, h = 0;
    if (!loadsheet(argv[1], sheet, w, h)) {
        std::fprintf(stderr, "%s: not a readable sheet\n", argv[1]);
        return 1;
    }
    std::string dir = argv[2];
    std::error_code ignored;
    std::filesystem::create_directories(dir, ignored);  // a failure shows when writing
    // The loading screen has a fixed 800 x 600, so the sheet is copied to one of its own size;
    // otherwise sheet.png would carry an empty margin.
    screen shown(w, h);
    shown.colours = sheet.colours;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) shown.put(x, y, sheet.get(x, y));
    pictures p = capture(sheet);
    bool ok = writepng(dir + "/sheet.png", shown, scale) &&
              writepng(dir + "/board.png", freshdeal(p, sheet.colours), scale) &&
              writepng(dir + "/board-late.png", midgame(p, sheet.colours), scale) &&
              writepng(dir + "/icon.png", icon(p, sheet.colours), 1);
    screen drawn = icon(p, sheet.colours);
    // After a failure ok stays false and the remaining sizes are not attempted.
    for (int n : {16, 22, 24, 32, 48, 64, 128, 256})
        ok = ok && writesquare(dir + "/icon-" + std::to_string(n) + ".png", drawn, n);
    if (!ok) std::fprintf(stderr, "could not write the pictures into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
