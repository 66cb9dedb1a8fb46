// Reals written to and read from the string device, as an application does it.
#pragma once

#include "nat/internal.h"

#include <bit>
#include <cstdint>
#include <string>

namespace dev8 {

constexpr nat::word string = 8;

// Everything the device holds from its oldest byte, up to the end mark.
inline std::string drain() {
    std::string s;
    nat::intr13(string);
    for (nat::word c; (c = nat::intr7(string)) != 26;) s.push_back(static_cast<char>(c));
    return s;
}

// What intr48 writes for x in the format in force.
inline std::string write(double x) {
    nat::intr14(string);
    nat::intr48(string, x);
    return drain();
}

// Replaces what the device holds with s, ready to be read from its start.
inline void feed(const std::string& s) {
    nat::intr14(string);
    for (char c : s) nat::intr8(string, static_cast<unsigned char>(c));
    nat::intr13(string);
}

// What is left unread after a read.
inline std::string rest() {
    std::string s;
    for (nat::word c; (c = nat::intr7(string)) != 26;) s.push_back(static_cast<char>(c));
    return s;
}

inline std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

}  // namespace dev8
