// The sprite-sheet reader on any file: the header's width and height and the pixel data are
// taken as they come, and nothing the file holds may take drawing outside the frame, leave
// the state record inconsistent or show a colour the sheet cannot have.
#include "fuzz/check.h"
#include "fuzz/machine.h"
#include "game/game.h"
#include "nat/dseg.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace nat::literals;

namespace {

std::string folder;

void cleanup() {
    std::remove((folder + "/quorvane.bmp").c_str());
    rmdir(folder.c_str());
}

bool writesheet(const std::uint8_t* data, std::size_t size) {
    FILE* f = std::fopen("quorvane.bmp", "wb");
    if (!f) return false;
    std::fwrite(data, 1, size, f);
    return std::fclose(f) == 0;
}

}  // namespace

// The reader opens the sheet by its name in the working folder: a folder of the process's own.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/quorvane-fuzz-sheet-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
    folder = dir;
    std::atexit(cleanup);
    return 0;
}

namespace {

void expect(bool ok, const char* what) {
    if (!ok) fuzz::fail("after reading the sheet", what);
}

// What the picture shows while the game's mode still holds it.
void checkpicture(const fuzz::machine& m, const std::uint8_t* data, std::size_t size) {
    // the colour table is palette entries 0 to 15
    for (int i = 0; i < 16; i++) {
        const std::uint8_t* e = data + 54 + 4 * i;
        expect(m.fb.red[i] == e[2] * 256 && m.fb.green[i] == e[1] * 256 && m.fb.blue[i] == e[0] * 256,
               "a palette entry is not the colour table's");
    }
    if (!m.frame()) return;
    // the mode's clear leaves 0 and the sheet has 16 colours: nothing above 15 may show
    expect(fuzz::below(m.frame(), 800 * 1200, 16) == 800 * 1200, "a pixel above 15 in the frame");
    // the first row in the file is the bottom row of the picture, high nibble left
    int width = data[18] + 256 * data[19], height = data[22] + 256 * data[23];
    if (height < 1 || height > 1200 || width > 800) return;
    const std::uint8_t* row = m.frame() + std::size_t(height - 1) * 800;
    for (int x = 0; x + 1 < width && 118 + std::size_t(x / 2) < size; x += 2) {
        std::uint8_t b = data[118 + x / 2];
        expect(row[x] == b >> 4 && row[x + 1] == (b & 15), "the first row of the file is not the picture's bottom row");
    }
}

// A sheet that holds every row its header asks for is drawn; a shorter one stops the start.
bool whole(const std::uint8_t* data, std::size_t size) {
    if (size < 118) return false;
    std::size_t width = data[18] + 256u * data[19], height = data[22] + 256u * data[23];
    return size - 118 >= (width + 1) / 2 * height;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return -1;
    // a file that cannot be written is the harness's own failure (once: its handles used up)
    if (!writesheet(data, size)) fuzz::fail("writing the sheet", "the file could not be written");
    fuzz::machine m;
    bool drawn = false;
    fuzz::runon(m, [&] {
        nat::intr45(0x103);
        fuzz::checkds("after the mode switch");
        game::opensheet("quorvane.bmp"_t);
        fuzz::checkds("after opening the sheet");
        game::loadsheet();
        fuzz::checkds("after reading the sheet");
        m.checkguard("after reading the sheet");
        checkpicture(m, data, size);
        drawn = true;
        return 0;
    });
    if (drawn != whole(data, size))
        fuzz::fail("after reading the sheet", drawn ? "a sheet that ends early was drawn" : "a whole sheet was refused");
    return 0;
}
