// quorvane-art OUT.bmp [classic]: writes the sprite sheet.
// quorvane-art --samples [classic]: prints the 16 colours ("colour i r g b") and "x y index" for
// a spread of points of the sheet, so that a test with an independent decoder can check the
// file against what was meant.
#include "art/sheet.h"

#include <cstdio>
#include <cstring>

namespace {

int samples(const art::sheet& s) {
    for (std::size_t i = 0; i < s.palette.size(); ++i)
        std::printf("colour %zu %d %d %d\n", i, s.palette[i].r, s.palette[i].g, s.palette[i].b);
    // Primes as steps, so the points fall on every kind of pixel: borders, pips, glyphs.
    for (int y = 0; y < s.pic.h; y += 7)
        for (int x = (y * 3) % 11; x < s.pic.w; x += 11) std::printf("%d %d %d\n", x, y, s.pic.get(x, y));
    return 0;
}

int write(const art::sheet& s, const char* path) {
    std::vector<std::uint8_t> bytes = art::encodebmp(s);
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::perror(path);
        return 1;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) std::perror(path);
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "classic") != 0)) {
        std::fprintf(stderr, "usage: %s OUT.bmp|--samples [classic]\n", argv[0]);
        return 2;
    }
    art::look l = argc == 3 ? art::look::classic : art::look::suits4;
    art::sheet s = art::makesheet(l);
    if (std::strcmp(argv[1], "--samples") == 0) return samples(s);
    return write(s, argv[1]);
}
