// A small paletted canvas and the few ways the artwork paints on it. Every shape is sampled at
// pixel centres (or on a sub-pixel grid) so that a picture is the same on every machine: the
// sheet is data the build makes, and two builds must make the same bytes.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace art {

struct rect {
    int x, y, w, h;
};

struct picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;  // palette indices, row by row from the top

    picture() = default;
    picture(int width, int height, std::uint8_t fill = 0);
    std::uint8_t get(int x, int y) const;  // 0 outside
    void put(int x, int y, std::uint8_t c);  // outside is dropped
};

// A one-colour bitmap written as rows of text: 'X' is ink, anything else is left alone.
struct glyph {
    std::vector<std::string_view> rows;
    int width() const { return rows.empty() ? 0 : int(rows[0].size()); }
    int height() const { return int(rows.size()); }
};

void fillrect(picture& p, rect r, std::uint8_t c);
// A rectangle with its corners cut to quarter circles of radius rad.
void fillround(picture& p, rect r, int rad, std::uint8_t c);
// True when the pixel centre (x, y) lies inside the rounded rectangle.
bool inround(rect r, int rad, int x, int y);

// Paints glyph g with its top-left corner at (x, y); turned = drawn upside down (rotated half
// a turn about its own centre), as the second index of a card is.
void stamp(picture& p, int x, int y, const glyph& g, std::uint8_t c, bool turned = false);

// Paints the pixels of box b whose area is at least half inside a shape. The shape is given in
// unit coordinates: u from -1 (left edge of b) to 1 (right edge), v from -1 (top) to 1
// (bottom). With turned, the shape is rotated half a turn within the box.
template <class Inside>
void fillshape(picture& p, rect b, Inside inside, std::uint8_t c, bool turned = false) {
    constexpr int n = 4;  // sub-samples per axis
    for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x) {
            int hits = 0;
            for (int sy = 0; sy < n; ++sy)
                for (int sx = 0; sx < n; ++sx) {
                    double u = ((x + (sx + 0.5) / n) / b.w) * 2 - 1;
                    double v = ((y + (sy + 0.5) / n) / b.h) * 2 - 1;
                    if (turned) {
                        u = -u;
                        v = -v;
                    }
                    hits += inside(u, v) ? 1 : 0;
                }
            if (hits * 2 >= n * n) p.put(b.x + x, b.y + y, c);
        }
}

bool inellipse(double u, double v, double cu, double cv, double ru, double rv);

// Filled polygon, points as (x, y) pixel coordinates; a pixel is in when its centre is.
struct point {
    double x, y;
};
void fillpoly(picture& p, const std::vector<point>& pts, std::uint8_t c);
void fillellipse(picture& p, double cx, double cy, double rx, double ry, std::uint8_t c);
// A straight line one pixel wide from (x0, y0) to (x1, y1), both ends included.
void line(picture& p, int x0, int y0, int x1, int y1, std::uint8_t c);

// Copies area a of src into dst at (x, y).
void blit(picture& dst, int x, int y, const picture& src, rect a);
// Replaces the lower half of box b by the upper half turned half a turn: the double-ended
// pictures of court cards.
void mirrorhalf(picture& p, rect b);

}  // namespace art
