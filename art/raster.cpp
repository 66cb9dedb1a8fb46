/*
 * Paints shapes and copies areas on a canvas of palette indices. The painters work out which
 * pixels a shape covers and hand them to put, which drops what falls outside, so shapes may
 * overhang the canvas. Nothing is blended: later paint replaces earlier, and the order of calls
 * decides what shows.
 */
#include "art/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace art {

picture::picture(int width, int height, std::uint8_t fill)
    : w(width), h(height), px(std::size_t(width) * std::size_t(height), fill) {}

std::uint8_t picture::get(int x, int y) const {
    // Each axis is tested by itself, because x == w would otherwise land on the first pixel of the
    // next row.
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    return px[std::size_t(y) * std::size_t(w) + std::size_t(x)];
}

void picture::put(int x, int y, std::uint8_t c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    px[std::size_t(y) * std::size_t(w) + std::size_t(x)] = c;
}

void fillrect(picture& p, rect r, std::uint8_t c) {
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) p.put(x, y, c);
}

// With a 71 by 96 box at the origin and radius 5, pixel (0, 0) is 9 half pixels off on both axes:
// 162 exceeds 100, so it is out. Pixel (1, 1) gives 98 and is in.
bool inround(rect r, int rad, int x, int y) {
    if (x < r.x || y < r.y || x >= r.x + r.w || y >= r.y + r.h) return false;
    // Distance from the pixel centre to the nearest corner circle's centre, in half pixels so
    // the test stays in integers.
    int px2 = 2 * x + 1, py2 = 2 * y + 1;
    int left = 2 * (r.x + rad), right = 2 * (r.x + r.w - rad);
    int top = 2 * (r.y + rad), bottom = 2 * (r.y + r.h - rad);
    int dx = px2 < left ? left - px2 : (px2 > right ? px2 - right : 0);
    int dy = py2 < top ? top - py2 : (py2 > bottom ? py2 - bottom : 0);
    return dx * dx + dy * dy <= 4 * rad * rad;
}

void fillround(picture& p, rect r, int rad, std::uint8_t c) {
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            if (inround(r, rad, x, y)) p.put(x, y, c);
}

void stamp(picture& p, int x, int y, const glyph& g, std::uint8_t c, bool turned) {
    int gw = g.width(), gh = g.height();
    for (int row = 0; row < gh; ++row)
        for (int col = 0; col < gw; ++col) {
            int sr = turned ? gh - 1 - row : row;
            int sc = turned ? gw - 1 - col : col;
            if (g.rows[std::size_t(sr)][std::size_t(sc)] == 'X') p.put(x + col, y + row, c);
        }
}

bool inellipse(double u, double v, double cu, double cv, double ru, double rv) {
    double a = (u - cu) / ru, b = (v - cv) / rv;
    return a * a + b * b <= 1.0;
}

void fillpoly(picture& p, const std::vector<point>& pts, std::uint8_t c) {
    if (pts.size() < 3) return;
    double top = pts[0].y, bottom = pts[0].y;
    for (const point& q : pts) {
        top = std::min(top, q.y);
        bottom = std::max(bottom, q.y);
    }
    for (int y = int(std::floor(top)); y <= int(std::ceil(bottom)); ++y) {
        double cy = y + 0.5;
        std::vector<double> xs;
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const point& a = pts[i];
            const point& b = pts[(i + 1) % pts.size()];
            // The one-sided comparison counts a vertex lying on the scan line once where the
            // outline passes through it. It also skips level edges, so the division is never by
            // zero.
            if ((a.y <= cy) != (b.y <= cy)) xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        // Sorted crossings pair up as entry and exit. From 3.2 to 6.5 the pixels 3 to 6 are
        // filled, their centres being 3.5 to 6.5.
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = int(std::ceil(xs[i] - 0.5)); x + 0.5 <= xs[i + 1]; ++x) p.put(x, y, c);
    }
}

void fillellipse(picture& p, double cx, double cy, double rx, double ry, std::uint8_t c) {
    for (int y = int(std::floor(cy - ry)); y <= int(std::ceil(cy + ry)); ++y)
        for (int x = int(std::floor(cx - rx)); x <= int(std::ceil(cx + rx)); ++x)
            if (inellipse(x + 0.5, y + 0.5, cx, cy, rx, ry)) p.put(x, y, c);
}

void line(picture& p, int x0, int y0, int x1, int y1, std::uint8_t c) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        p.put(x0, y0, c);
        if (x0 == x1 && y0 == y1) return;
        // Taken before either step so both tests see the same error and one pass can move
        // diagonally. From (0, 0) to (3, 1) it paints (0, 0), (1, 0), (2, 1), (3, 1).
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void blit(picture& dst, int x, int y, const picture& src, rect a) {
    for (int row = 0; row < a.h; ++row)
        for (int col = 0; col < a.w; ++col) dst.put(x + col, y + row, src.get(a.x + col, a.y + row));
}

// Finish the upper half first, as it is copied at once. With an odd height the middle row stays as
// it was.
void mirrorhalf(picture& p, rect b) {
    int half = b.h / 2;
    for (int row = 0; row < half; ++row)
        for (int col = 0; col < b.w; ++col)
            p.put(b.x + b.w - 1 - col, b.y + b.h - 1 - row, p.get(b.x + col, b.y + row));
}

}  // namespace art
