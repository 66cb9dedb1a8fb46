// An 8-bit screen of palette indices with the game's two picture operations, enough to lay out
// a board the way the game does.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace sheetview {

struct screen {
    int w, h;
    std::vector<std::uint8_t> px;
    std::array<std::uint32_t, 16> colours{};  // 0xAARRGGBB

    screen(int width, int height) : w(width), h(height), px(std::size_t(width) * std::size_t(height), 0) {}
    std::uint8_t get(int x, int y) const {
        return x < 0 || y < 0 || x >= w || y >= h ? 0 : px[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    }
    void put(int x, int y, std::uint8_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[std::size_t(y) * std::size_t(w) + std::size_t(x)] = c;
    }
};

struct image {
    int w = 0, h = 0;
    std::vector<std::uint8_t> px;
};

image grab(const screen& s, int x, int y, int w, int h);
void draw(screen& s, int x, int y, const image& img, bool transparent);

// Reads the sheet as the game does (width and height from bytes 18 and 22, 16 colours from
// byte 54, pixels from byte 118, bottom row first) onto s at (0, 0); false when unreadable.
bool loadsheet(const std::string& path, screen& s, int& width, int& height);

bool writepng(const std::string& path, const screen& s, int scale);

// The captured pictures and the boards built from them.
struct pictures {
    std::vector<image> cards, buttons;
    image tile;
};
pictures capture(const screen& sheet);
screen freshdeal(const pictures& p, const std::array<std::uint32_t, 16>& colours);
screen midgame(const pictures& p, const std::array<std::uint32_t, 16>& colours);
screen icon(const pictures& p, const std::array<std::uint32_t, 16>& colours);

}  // namespace sheetview
