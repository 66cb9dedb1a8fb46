// The runtime's own mouse pointer: a 12 x 21 arrow drawn straight into the frame memory over
// a saved copy of the area beneath it.
#include "nat/internal.h"

namespace nat {

namespace {

constexpr int ptrw = 12;
constexpr int ptrh = 21;

// "#" outline, "." fill, blank not drawn; the tip is the top-left cell.
constexpr char smptr[ptrh][ptrw + 1] = {
    "#           ",
    "##          ",
    "#.#         ",
    "#..#        ",
    "#...#       ",
    "#....#      ",
    "#.....#     ",
    "#......#    ",
    "#.......#   ",
    "#........#  ",
    "#.........# ",
    "#......#####",
    "#...#..#    ",
    "#..##..#    ",
    "#.#  #..#   ",
    "##   #..#   ",
    "#     #..#  ",
    "      #..#  ",
    "       #..# ",
    "       #..# ",
    "        ##  ",
};

// Up to 8 bits a colour is a palette index; above, all bits set is white (and opaque at 32).
word fillcolour() { return ds.scr.scrdepth <= 8 ? 31 : -1; }

// Visits every cell from the bottom-right to the top-left with its screen point.
template <class F> void eachcell(F f) {
    for (int row = ptrh - 1; row >= 0; row--)
        for (int col = ptrw - 1; col >= 0; col--) f(col, row, wadd(ds.mousex, col), wadd(ds.mousey, row));
}

}  // namespace

void savembg() {
    eachcell([](int col, int row, word x, word y) { ds.mousebg[ptrw * row + col] = intr44a(x, y); });
}

void restmbg() {
    eachcell([](int col, int row, word x, word y) { intr41a(x, y, ds.mousebg[ptrw * row + col]); });
}

void showmptr() {
    word fill = fillcolour();
    eachcell([fill](int col, int row, word x, word y) {
        char c = smptr[row][col];
        if (c == '#') intr41a(x, y, 0);
        if (c == '.') intr41a(x, y, fill);
    });
}

void intr77(word on) {
    if (on != 0) {
        if (ds.mouseptron != 0) return;
        ds.mouseptron = on;
        ds.mousex = ds.mice.micex;
        ds.mousey = wsub(ds.scr.scrheight, ds.mice.micey);
        savembg();
        showmptr();
    } else if (ds.mouseptron != 0) {
        ds.mouseptron = 0;
        restmbg();
    }
}

// Deliberately blind to mouseptron: a caller that moves a hidden pointer gets the old area
// painted back and the arrow drawn, as it asked.
void intr78() {
    const micerec* m = intr86();
    if (m->micex == ds.mousex && m->micey_ == ds.mousey) return;
    restmbg();
    ds.mousex = m->micex;
    ds.mousey = m->micey_;
    savembg();
    showmptr();
}

}  // namespace nat
