// fontconv OUT.cpp NAME FONT.psf[.gz] ...: converts PSF1 console fonts into the runtime's code
// page 437 font tables, one array NAME per font.
#include "tools/fontconv/psf.h"

#include <zlib.h>

#include <cstdio>
#include <fstream>

namespace {

// gzread passes an uncompressed file through unchanged, so both forms are accepted.
bool slurp(const char* path, std::vector<std::uint8_t>& out) {
    gzFile f = gzopen(path, "rb");
    if (!f) return false;
    std::uint8_t buf[4096];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    bool ok = n == 0;
    gzclose(f);
    return ok;
}

int fail(const std::string& what) {
    std::fprintf(stderr, "fontconv: %s\n", what.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) return fail("usage: fontconv OUT.cpp NAME FONT [NAME FONT]...");
    std::vector<fontconv::font> sizes;
    std::vector<std::string> names;
    for (int i = 2; i < argc; i += 2) {
        std::vector<std::uint8_t> file;
        if (!slurp(argv[i + 1], file)) return fail(std::string("cannot read ") + argv[i + 1]);
        fontconv::psf p;
        std::string why;
        if (!fontconv::parsepsf(file, p, why)) return fail(std::string(argv[i + 1]) + ": " + why);
        names.push_back(argv[i]);
        sizes.push_back(fontconv::pick(p));
    }
    std::vector<int> drawn = fontconv::mend(sizes);
    if (!drawn.empty()) {
        std::string codes;
        for (int c : drawn) {
            // Two appends: one operator+ into a temporary trips GCC 12's -Wrestrict at -O3.
            codes += ' ';
            codes += std::to_string(c);
        }
        std::fprintf(stderr, "fontconv: no font shows codes%s right; they are drawn\n", codes.c_str());
    }
    for (std::size_t i = 0; i < sizes.size(); i++)
        for (int c = 0; c < 256; c++)
            if (!sizes[i].have[c]) return fail(names[i] + ": no glyph for code " + std::to_string(c));
    std::ofstream out(argv[1], std::ios::binary);
    out << fontconv::emit(sizes, names);
    return out.good() ? 0 : fail(std::string("cannot write ") + argv[1]);
}
