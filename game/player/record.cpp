// The form every file of the player's is kept in, and the test of it on the way in.
#include "game/player/record.h"

#include <cstdio>
#include <sstream>

namespace game::player {

// Each byte is taken as unsigned, so one above 127 changes only the low eight bits before the
// multiplication, which wraps modulo 2^32.
std::uint32_t checksum(const std::string& bytes) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    return h;
}

std::string encode(const record& r) {
    std::string out = "quorvane-" + r.kind + " " + std::to_string(r.version) + "\n";
    for (const auto& [key, values] : r.keys) {
        out += key;
        for (const std::string& v : values) out += " " + v;
        out += "\n";
    }
    char sum[32];
    // The sum covers the first line and every newline so far. Its line is 13 bytes whatever the
    // value, zeros padded in front, and decode counts on that length.
    std::snprintf(sum, sizeof sum, "sum %08x\n", checksum(out));
    return out + sum;
}

std::string decode(const std::string& bytes, const std::string& kind, int version, record& out) {
    out = record{};
    std::string magic = "quorvane-" + kind + " ";
    if (bytes.compare(0, magic.size(), magic) != 0) return "is not a file of the game's " + kind;
    std::size_t first = bytes.find('\n');
    int v = 0;
    if (first == std::string::npos || std::sscanf(bytes.c_str() + magic.size(), "%d", &v) != 1 || v < 1)
        return "is cut short";
    // The version is tested before the sum, so a newer file is named as newer even if its later
    // lines are laid out differently.
    if (v > version) return "is from a newer version of the game (" + std::to_string(v) + ")";
    // the last line is the sum of everything before it
    if (bytes.empty() || bytes.back() != '\n') return "is cut short";
    // The search starts before the final newline and so finds the one that ends the line above;
    // last + 1 is then where the sum line begins.
    std::size_t last = bytes.rfind('\n', bytes.size() - 2);
    if (last == std::string::npos || bytes.compare(last + 1, 4, "sum ") != 0) return "is cut short";
    unsigned sum = 0;
    char tail = 0;
    // %8x would also take fewer digits, so the exact size is required as well: 4 bytes of "sum ",
    // 8 digits and the newline.
    if (std::sscanf(bytes.c_str() + last + 5, "%8x%c", &sum, &tail) != 2 || tail != '\n' ||
        bytes.size() != last + 1 + 4 + 8 + 1)
        return "is damaged";
    std::string body = bytes.substr(0, last + 1);
    if (checksum(body) != sum) return "is damaged";
    out.kind = kind;
    out.version = v;
    std::istringstream lines(body.substr(first + 1));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key, w;
        if (!(words >> key)) return "is damaged";
        // A key without values still gets its entry, with an empty list; a key that comes twice
        // has both lines' values in one list.
        std::vector<std::string>& values = out.keys[key];
        while (words >> w) values.push_back(w);
    }
    return "";
}

bool numbers(const record& r, const std::string& key, std::size_t n, std::vector<std::int32_t>& out) {
    out.clear();
    auto it = r.keys.find(key);
    if (it == r.keys.end() || it->second.size() != n) return false;
    for (const std::string& s : it->second) {
        std::size_t k = s[0] == '-' ? 1 : 0;
        // At most ten digits may follow the sign, enough for -2147483648 and too few to overflow
        // the long long before the range test. An empty value or a lone "-" is refused here too.
        if (s.size() == k || s.size() > k + 10) return false;
        long long v = 0;
        for (; k < s.size(); k++) {
            if (s[k] < '0' || s[k] > '9') return false;
            v = v * 10 + (s[k] - '0');
        }
        if (s[0] == '-') v = -v;
        if (v < INT32_MIN || v > INT32_MAX) return false;
        out.push_back(static_cast<std::int32_t>(v));
    }
    return true;
}

}  // namespace game::player
