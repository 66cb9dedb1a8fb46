// The one form of a player's files: a first line "quorvane-KIND VERSION", lines of a key and
// its values, and a last line "sum" with the checksum of every byte before it. A file that is
// cut short, changed, or of another kind or a newer version is refused with what is wrong.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace game::player {

struct record {
    std::string kind;  // "save", "stats"
    int version = 1;
    std::map<std::string, std::vector<std::string>> keys;
};

std::uint32_t checksum(const std::string& bytes);  // FNV-1a, 32 bits
std::string encode(const record& r);               // keys in their sorted order
// "" when the bytes are a record of this kind at most this version, else what is wrong with
// them ("is cut short", "is damaged", "is from a newer version of the game (3)" ...).
std::string decode(const std::string& bytes, const std::string& kind, int version, record& out);

// A key's values as numbers: false when the key is missing, its count differs or one of them is
// not a decimal integer that fits a word.
bool numbers(const record& r, const std::string& key, std::size_t n, std::vector<std::int32_t>& out);

}  // namespace game::player
