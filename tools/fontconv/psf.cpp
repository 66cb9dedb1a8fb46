#include "tools/fontconv/psf.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace fontconv {

namespace {

constexpr std::uint8_t magic0 = 0x36, magic1 = 0x04;
constexpr std::uint8_t mode512 = 0x01;     // 512 glyphs instead of 256
constexpr std::uint8_t modehastab = 0x02;  // a Unicode table follows the glyphs
constexpr std::uint8_t modehasseq = 0x04;  // the same, with sequences
constexpr char32_t tabend = 0xFFFF;        // ends one glyph's entries
constexpr char32_t seqstart = 0xFFFE;      // starts a sequence of combined code points

}  // namespace

bool parsepsf(const std::vector<std::uint8_t>& file, psf& out, std::string& why) {
    if (file.size() < 4 || file[0] != magic0 || file[1] != magic1) {
        why = "not a PSF1 font (magic 0x36 0x04 missing)";
        return false;
    }
    std::uint8_t mode = file[2];
    out.height = file[3];
    out.count = (mode & mode512) ? 512 : 256;
    if (out.height == 0) {
        why = "glyph height 0";
        return false;
    }
    if (!(mode & (modehastab | modehasseq))) {
        why = "the font has no Unicode table";
        return false;
    }
    std::size_t glyphbytes = static_cast<std::size_t>(out.count) * out.height;
    if (file.size() < 4 + glyphbytes) {
        why = "the file ends inside the glyphs";
        return false;
    }
    out.glyphs.assign(file.begin() + 4, file.begin() + 4 + glyphbytes);
    out.unicode.assign(out.count, {});
    std::size_t p = 4 + glyphbytes;
    for (int g = 0; g < out.count; g++) {
        bool inseq = false;
        for (;;) {
            if (p + 2 > file.size()) {
                why = "the Unicode table ends early";
                return false;
            }
            char32_t u = file[p] | (file[p + 1] << 8);
            p += 2;
            if (u == tabend) break;
            if (u == seqstart) inseq = true;
            else if (!inseq) out.unicode[g].push_back(u);
        }
    }
    return true;
}

// clang-format off
const char32_t cp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};
// clang-format on

namespace {

// Codes a console font lists in its Unicode table on the wrong picture: the 8-line font
// shows most of the Greek letters and maths signs of 224-239 as other symbols (beta for
// alpha, box pieces for gamma, sigma and phi, the identity sign for pi ...). They are taken
// from a sibling size instead, like a missing glyph.
struct fault {
    int height;
    int code;
};
const fault misdrawings[] = {
    {8, 224}, {8, 226}, {8, 227}, {8, 228}, {8, 229}, {8, 231},
    {8, 232}, {8, 233}, {8, 234}, {8, 235}, {8, 237}, {8, 238},
};

bool misdrawn(int height, int c) {
    for (const auto& m : misdrawings)
        if (m.height == height && m.code == c) return true;
    return false;
}

int glyphof(const psf& p, char32_t u) {
    for (int g = 0; g < p.count; g++)
        for (char32_t v : p.unicode[g])
            if (v == u) return g;
    return -1;
}

// A font that lacks a picture lists its code point on a look-alike (the double box lines on
// the single ones, the triangle on the arrow). When another code page 437 code shows the same
// glyph under its first-listed code point, this code only borrows it.
bool standin(const psf& p, const int* glyph, int c) {
    if (p.unicode[glyph[c]].front() == cp437[c]) return false;
    for (int d = 0; d < 256; d++)
        if (d != c && glyph[d] == glyph[c]) return true;
    return false;
}

}  // namespace

font pick(const psf& p) {
    font f;
    f.height = p.height;
    f.bits.assign(256 * p.height, 0);
    f.have.assign(256, false);
    int glyph[256];
    for (int c = 0; c < 256; c++) glyph[c] = glyphof(p, cp437[c]);
    for (int c = 0; c < 256; c++) {
        int g = glyph[c];
        if (g < 0 || misdrawn(p.height, c) || standin(p, glyph, c)) continue;
        const std::uint8_t* rows = &p.glyphs[g * p.height];
        // Some releases list a code point on an empty glyph (U+00B6 in the 14-line font): a
        // printable code with no ink is as much a hole as a missing one.
        if (std::all_of(rows, rows + p.height, [](std::uint8_t b) { return b == 0; })) continue;
        std::copy_n(rows, p.height, &f.bits[c * p.height]);
        f.have[c] = true;
    }
    return f;
}

std::vector<std::uint8_t> resize(const std::uint8_t* rows, int from, int to) {
    std::vector<std::uint8_t> out(to, 0);
    int d = to - from;
    bool edges = rows[0] || rows[from - 1];
    if (d >= -2 && d <= 2 && !edges) {
        // Nearly the same height (14 and 16): the ink sits in the middle rows, so cutting or
        // padding the edges keeps every stroke where resampling would bend one.
        int shift = d / 2;
        for (int r = 0; r < to; r++) {
            int s = r - shift;
            if (s >= 0 && s < from) out[r] = rows[s];
        }
        return out;
    }
    // Glyphs that reach the cell's edge (lines, blocks) must reach it again, so they are
    // stretched; shrinking ORs the rows that fall together, so no thin stroke disappears.
    for (int r = 0; r < to; r++) {
        int lo = r * from / to, hi = std::max(lo + 1, (r + 1) * from / to);
        for (int s = lo; s < hi; s++) out[r] |= rows[s];
    }
    return out;
}

namespace {

bool blank(int c) { return c == 0 || c == 32 || c == 255; }

// Drawn box pieces cross where the font's own horizontal line runs.
int midrow(const font& f) {
    const std::uint8_t* g = &f.bits[196 * f.height];
    for (int r = 1; r + 1 < f.height; r++)
        if (g[r] == 0xFF) return r;
    return f.height / 2;
}

// The sibling to borrow from: a taller one of a whole multiple of the height if there is one
// (halving 16 lines keeps every stroke in the same place), else the nearest height.
const font* sibling(const std::vector<font>& sizes, const font& f, int c) {
    const font* best = nullptr;
    auto cost = [&](const font& s) {
        bool multiple = s.height > f.height && s.height % f.height == 0;
        return multiple ? 0 : 1 + std::abs(s.height - f.height);
    };
    for (const auto& s : sizes) {
        if (&s == &f || !s.have[c]) continue;
        if (!best || cost(s) < cost(*best)) best = &s;
    }
    return best;
}

}  // namespace

std::vector<int> mend(std::vector<font>& sizes) {
    std::vector<int> made;
    std::vector<font> before = sizes;  // borrow only what a font really had
    for (auto& f : sizes) {
        for (int c = 0; c < 256; c++) {
            std::uint8_t* g = &f.bits[c * f.height];
            if (blank(c)) {
                std::fill_n(g, f.height, 0);
            } else if (c == 219) {
                std::fill_n(g, f.height, 0xFF);
            } else if (f.have[c]) {
                continue;
            } else if (const font* s = sibling(before, before[&f - &sizes[0]], c)) {
                auto rows = resize(&s->bits[c * s->height], s->height, f.height);
                std::copy(rows.begin(), rows.end(), g);
            } else if (draw(c, f.height, midrow(f), g)) {
                if (std::find(made.begin(), made.end(), c) == made.end()) made.push_back(c);
            } else {
                continue;  // left missing: the caller refuses the result
            }
            f.have[c] = true;
        }
    }
    return made;
}

std::string emit(const std::vector<font>& sizes, const std::vector<std::string>& names) {
    std::string s = "// Generated at build time from the console fonts; do not edit.\n"
                    "#include \"nat/internal.h\"\n\nnamespace nat {\n";
    char buf[8];
    for (std::size_t i = 0; i < sizes.size(); i++) {
        const font& f = sizes[i];
        s += "\nconst byte " + names[i] + "[256 * " + std::to_string(f.height) + "] = {";
        for (int c = 0; c < 256; c++) {
            s += "\n   ";
            for (int r = 0; r < f.height; r++) {
                std::snprintf(buf, sizeof buf, " 0x%02X,", f.bits[c * f.height + r]);
                s += buf;
            }
        }
        s += "\n};\n";
    }
    s += "\n}  // namespace nat\n";
    return s;
}

}  // namespace fontconv
