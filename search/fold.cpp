/*
 * Builds the byte table once at start: each 1251 byte that is a digit, a Latin letter or a
 * Cyrillic letter is taken to Unicode, folded there, and brought back to 1251; every other byte
 * stays 0.
 */
#include "search/fold.h"

#include "song/codepage.h"

namespace search::detail {

namespace {

char32_t foldCodePoint(char32_t u)
{
    if (u >= U'A' && u <= U'Z')
        return u + 0x20;
    if (u >= 0x0410 && u <= 0x042F) // А..Я
        return u + 0x20;
    // Ё becomes ё here and falls through to the ё check below, so Ё and ё both fold to е.
    if (u >= 0x0400 && u <= 0x040F) // Ѐ..Џ, Ё among them
        u += 0x50;
    if (u == 0x0490) // Ґ
        return 0x0491;
    if (u == 0x0451) // ё
        return 0x0435;
    return u;
}

bool isWordCodePoint(char32_t u)
{
    return (u >= U'0' && u <= U'9') || (u >= U'a' && u <= U'z') || (u >= U'A' && u <= U'Z')
        || (u >= 0x0400 && u <= 0x04FF);
}

FoldTable build()
{
    FoldTable t;
    for (int b = 0; b < 256; ++b) {
        const char32_t u = song::kCp1251ToUnicode[b];
        if (!isWordCodePoint(u))
            continue;
        const int folded = song::UnicodeToCp1251(foldCodePoint(u));
        // A folded letter with no 1251 byte keeps its own byte.
        t.fold[static_cast<size_t>(b)] = static_cast<uint8_t>(folded >= 0 ? folded : b);
    }
    return t;
}

} // namespace

const FoldTable kFoldTable = build();

} // namespace search::detail
