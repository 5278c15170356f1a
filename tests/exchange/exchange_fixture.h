#pragma once
// Helpers for the exchange tests: 1251 and 866 bytes from readable UTF-8.

#include "song/codepage.h"

#include <string>

inline std::string cp1251(const std::string& utf8) { return song::Utf8ToCp1251(utf8); }
inline std::string utf8(const std::string& bytes) { return song::Cp1251ToUtf8(bytes); }

// Russian letters of a 1251 text moved to their 866 bytes (А-п 0x80-0xAF, р-я 0xE0-0xEF, Ё ё 0xF0 0xF1).
inline std::string cp866(const std::string& utf8Text)
{
    std::string out = song::Utf8ToCp1251(utf8Text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0xC0 && b <= 0xEF)
            c = static_cast<char>(b - 0x40);
        else if (b >= 0xF0)
            c = static_cast<char>(b - 0x10);
        else if (b == 0xA8)
            c = static_cast<char>(0xF0);
        else if (b == 0xB8)
            c = static_cast<char>(0xF1);
    }
    return out;
}
