#pragma once
// Helpers for the exchange tests: 1251 and 866 bytes from readable UTF-8.

#include "song/codepage.h"

#include <cstdio>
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

// "\n" made CR LF, the catalogue's line break.
inline std::string crlf(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// What a shell command writes to its output and error streams together.
inline std::string outputOf(const std::string& command)
{
    std::string out;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        while (size_t n = fread(buffer, 1, sizeof buffer, p))
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}
