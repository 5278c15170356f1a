#pragma once
// Code pages 1251 (Windows) and 866 (DOS): every table value is a std::string of 1251 bytes;
// 866 is only met in old song files and in the text window's conversion.

#include <cstdint>
#include <string>
#include <string_view>

namespace song {

// Unicode code point of each 1251 byte; 0x98, left undefined by the code page, maps to U+0098.
extern const char16_t kCp1251ToUnicode[256];

// The 1251 byte for a code point, or -1 when the code page has none; the sharp and flat signs ♯ ♭, which
// it lacks, are stored as # and b.
int UnicodeToCp1251(char32_t cp);

// 1251 bytes to UTF-8.
std::string Cp1251ToUtf8(std::string_view bytes);

// UTF-8 to 1251 bytes (♯ and ♭ as # and b); a character without a 1251 byte (or a broken sequence) becomes '?',
// counted in `*replaced` when given.
std::string Utf8ToCp1251(std::string_view utf8, int* replaced = nullptr);

// True when the bytes form valid UTF-8.
bool IsValidUtf8(std::string_view bytes);

// Offset of the first byte that does not start a valid UTF-8 sequence; npos when there is none.
size_t FirstInvalidUtf8(std::string_view bytes);

// Small Latin a-z and Cyrillic а-я become capitals; every other byte, ё included, stays.
char UpperChar(char c);

// UpperChar on every byte.
std::string UpperText(std::string_view text);

// Unicode code points of the upper half of code page 866; its lower half is ASCII.
extern const char16_t kCp866High[128];
inline char16_t Cp866ToUnicode(unsigned char b) { return b < 0x80 ? b : kCp866High[b - 0x80]; }

// 866 bytes to 1251; a character 1251 lacks becomes '?', counted in `*replaced` when given.
std::string Cp866ToCp1251(std::string_view bytes, int* replaced = nullptr);

// KOI8-R bytes to 1251: its letters, ё Ё and the no-break space, copyright, degree and middle dot
// signs; its box drawing and the other signs 1251 lacks become '?', counted in `*replaced` when given.
std::string Koi8rToCp1251(std::string_view bytes, int* replaced = nullptr);

// Windows to DOS for the Russian letters А-я only; every other byte stays, so the length does too.
std::string WindowsToDos(std::string_view bytes);
// DOS to Windows for the Russian letters А-я only; every other byte stays.
std::string DosToWindows(std::string_view bytes);

} // namespace song
