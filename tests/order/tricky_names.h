#pragma once
// Names that are hard to put in the list's order, for the order's tests and the index's.

#include "song/codepage.h"

#include <string>
#include <vector>

namespace order_test {

// Names that order close to each other: case, ё and е, punctuation and ignored bytes, digits, Latin
// and Cyrillic look-alikes, prefixes, names that collate alike but differ in their bytes, the
// characters that sort as several ("…", "№", "™") and the pair that sorts as one ("l·").
inline std::vector<std::string> trickyNames()
{
    std::vector<std::string> names;
    for (const char* n : {"", " ", "  ", "-", "--", "...", "…", "…a", "...a", "(x)", "[x]", "x", "X", "0", "00", "1", "10",
                          "9", "1a", "a1", "A", "a", "a b", "a-b", "a  b", "ab", "Ab", "aB", "AB", "Abba", "abba", "Abc",
                          "No", "no", "№", "№1", "No1", "tm", "™", "a™", "Z", "zz", "А", "а", "Аб", "аб", "Е", "е", "Ё",
                          "ё", "Елка", "елка", "Ёлка", "ёлка", "ЕЛКА", "ЁЛКА", "Елкб", "ель", "Ель", "ёж", "Ёж", "еж",
                          "Ж", "Я", "я", "яя", "Я-я", "Я я", "Ї", "ї", "І", "і", "Ґ", "ґ", "Е-95", "Е95", "E95",
                          "Кино", "кино", "КИНО", "Кино!", "Кино.", "Кин", "Кинооо", "Сектор Газа", "Сектор газа",
                          "сектор-газа", "Сектор  Газа", "Сектор Газа 2"})
        names.push_back(song::Utf8ToCp1251(n));
    // Bytes the collation ignores, inside a name: the soft hyphen and control characters.
    names.push_back(std::string("a\xAD") + "b");
    names.push_back(std::string("a\x01") + "b");
    names.push_back(std::string("\x7F") + "ab");
    // "l·" collates as one letter with a mark; a second dot is a dot.
    for (const char* n : {"l\xB7", "L\xB7", "l\xB7\xB7", "l\xB7" "a", "la", "l a", "\xB7l", "al\xB7" "b", "alb", "a\xB7" "b"})
        names.push_back(n);
    // Every single byte.
    for (int b = 1; b < 256; ++b)
        names.push_back(std::string(1, static_cast<char>(b)));
    return names;
}

} // namespace order_test
