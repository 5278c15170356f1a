/*
 * Turns UTF-8 text into code page 1251 one character at a time, trying three sources in turn: the
 * 1251 table itself, a short list of characters with a faithful form, and last a look-alike. Only
 * characters that reach the look-alike step are recorded in lacking, each once, with lookAlikes
 * kept index for index beside it. AddLacking merges two such lists under the same rule.
 */
#include "song/cp1251_fit.h"

#include "song/codepage.h"

#include <algorithm>

namespace song {

namespace {

// Latin letters with marks, U+00C0 to U+017F, as their base letters.
constexpr const char* kLatin[] = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    "D", "N", "O", "O", "O", "O", "O", "?", "O", "U", "U", "U", "U", "Y", "TH", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "?", "o", "u", "u", "u", "u", "y", "th", "y",
    "A", "a", "A", "a", "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",
    "D", "d", "E", "e", "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",
    "G", "g", "G", "g", "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L",
    "l", "L", "l", "N", "n", "N", "n", "N", "n", "n", "N", "n", "O", "o", "O", "o",
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s",
    "S", "s", "T", "t", "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",
    "U", "u", "U", "u", "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s",
};
// Indexes kLatin by cp - kLatinFirst: code point U+00E9 gives index 41, the tenth entry of the
// third row, "e".
constexpr char32_t kLatinFirst = 0xC0;

// Characters 1251 lacks that have a form in it all the same: -1 drops the character.
int faithful(char32_t cp)
{
    switch (cp) {
    case 0x2010: case 0x2011: case 0x2212: case 0x2043:
        return '-';
    case 0x2012:
        return 0x96; // en dash
    case 0x2015:
        return 0x97; // em dash
    case 0x201B:
        return 0x91;
    case 0x201F:
        return 0x93;
    case 0x2032:
        return '\'';
    case 0x2033:
        return '"';
    case 0x2007: case 0x202F:
        return 0xA0; // no-break spaces
    case 0x2002: case 0x2003: case 0x2004: case 0x2005: case 0x2006: case 0x2008: case 0x2009: case 0x200A:
        return ' ';
    case 0x200B: case 0x200C: case 0x200D: case 0x2060: case 0xFEFF:
        return -1;
    default:
        // -2 means no faithful form, so the caller goes on to the look-alike step.
        return -2;
    }
}

// One UTF-8 character at `i`: its code point and length; a broken sequence is one byte of U+FFFD.
size_t next(std::string_view s, size_t i, char32_t& cp)
{
    const auto c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length; a continuation byte (0x80 to 0xBF) in the lead position
    // gives 0 and counts as broken.
    const size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > s.size() || !IsValidUtf8(s.substr(i, n))) {
        cp = 0xFFFD;
        return 1;
    }
    // Keeps the lead byte's payload bits: for n = 2 the mask is 0x1F, so C3 A9 gives 0x03, then
    // (0x03 << 6) | 0x29 = U+00E9.
    cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return n;
}

} // namespace

Cp1251Fit FitToCp1251(std::string_view utf8)
{
    Cp1251Fit fit;
    fit.bytes.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const size_t n = next(utf8, i, cp);
        // A broken byte is named by U+FFFD itself rather than by the raw byte, so every entry of
        // lacking stays valid UTF-8.
        const std::string_view character = cp == 0xFFFD && n == 1 ? std::string_view("\uFFFD") : utf8.substr(i, n);
        i += n;
        if (const int b = UnicodeToCp1251(cp); b >= 0) {
            fit.bytes.push_back(static_cast<char>(b));
            continue;
        }
        if (const int b = faithful(cp); b != -2) {
            if (b >= 0)
                fit.bytes.push_back(static_cast<char>(b));
            continue;
        }
        const std::string lookAlike =
            cp >= kLatinFirst && cp < kLatinFirst + std::size(kLatin) ? kLatin[cp - kLatinFirst] : "?";
        // The look-alike goes into the bytes at every occurrence; only the first occurrence is
        // added to the lists below.
        fit.bytes += lookAlike;
        if (std::find(fit.lacking.begin(), fit.lacking.end(), character) == fit.lacking.end()) {
            fit.lacking.emplace_back(character);
            fit.lookAlikes.push_back(lookAlike);
        }
    }
    return fit;
}

void AddLacking(Cp1251Fit& into, const Cp1251Fit& more)
{
    // The indexes of lacking and lookAlikes match in both fits, so the look-alike copied is the
    // one paired with its character.
    for (size_t i = 0; i < more.lacking.size(); ++i) {
        if (std::find(into.lacking.begin(), into.lacking.end(), more.lacking[i]) != into.lacking.end())
            continue;
        into.lacking.push_back(more.lacking[i]);
        into.lookAlikes.push_back(more.lookAlikes[i]);
    }
}

} // namespace song
