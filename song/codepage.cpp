/*
 * Converts between 1251 bytes, UTF-8, 866 and KOI8-R. Two lookup tables are built once, on first
 * use, from kCp1251ToUnicode: a code point to 1251 byte map and the UTF-8 form of each 1251 byte.
 * decodeUtf8 checks one sequence for both the converter and the validators. The 866 letter maps
 * pair each byte of one page with the byte of the other that holds the same Russian letter.
 */
#include "song/codepage.h"

#include <array>

namespace song {

const char16_t kCp1251ToUnicode[256] = {
    0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005, 0x0006, 0x0007, 0x0008, 0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x000E, 0x000F,
    0x0010, 0x0011, 0x0012, 0x0013, 0x0014, 0x0015, 0x0016, 0x0017, 0x0018, 0x0019, 0x001A, 0x001B, 0x001C, 0x001D, 0x001E, 0x001F,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x007F,
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

const char16_t kCp866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, 0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, 0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};

namespace {

// Reverse map over the Basic Multilingual Plane, built once.
struct ReverseTable {
    // Indexed by any code point below 0x10000, with -1 marking one that has no 1251 byte; int16_t
    // holds every byte value from 0 to 255 as well as -1.
    std::array<int16_t, 0x10000> byteOf{};
    ReverseTable()
    {
        byteOf.fill(-1);
        for (int b = 0; b < 256; ++b)
            byteOf[kCp1251ToUnicode[b]] = static_cast<int16_t>(b);
        // The code page has no music signs; chords store them as their own letters write them.
        byteOf[0x266F] = '#'; // ♯
        byteOf[0x266D] = 'b'; // ♭
    }
};

const ReverseTable& reverse()
{
    // A function-local static is built on the first call, and C++ runs that build once even across
    // threads.
    static const ReverseTable table;
    return table;
}

// UTF-8 form of each 1251 byte, at most three bytes long.
struct Utf8Forms {
    // Each slot has four bytes, of which at most three are used, since every code point in the
    // table is below 0x10000.
    char bytes[256][4];
    unsigned char length[256];
    Utf8Forms()
    {
        for (int b = 0; b < 256; ++b) {
            char32_t cp = kCp1251ToUnicode[b];
            char* out = bytes[b];
            if (cp < 0x80) {
                out[0] = static_cast<char>(cp);
                length[b] = 1;
            } else if (cp < 0x800) {
                out[0] = static_cast<char>(0xC0 | (cp >> 6));
                out[1] = static_cast<char>(0x80 | (cp & 0x3F));
                length[b] = 2;
            } else {
                out[0] = static_cast<char>(0xE0 | (cp >> 12));
                out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out[2] = static_cast<char>(0x80 | (cp & 0x3F));
                length[b] = 3;
            }
        }
    }
};

const Utf8Forms& utf8Forms()
{
    static const Utf8Forms forms;
    return forms;
}

// Decodes one UTF-8 sequence at text[i]; returns its length, or 0 when broken.
size_t decodeUtf8(std::string_view text, size_t i, char32_t& cp)
{
    // text[i] must exist; callers pass i below the size. ASCII is returned as itself.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t n;
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
        n = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as broken.
    if (i + n > text.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        const auto cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, values past U+10FFFF and surrogate halves are refused. Example: C0 80
    // decodes to 0, which is below the 0x80 minimum, so the result is 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

} // namespace

int UnicodeToCp1251(char32_t cp)
{
    if (cp >= 0x10000)
        return -1;
    return reverse().byteOf[cp];
}

std::string Cp1251ToUtf8(std::string_view bytes)
{
    const Utf8Forms& forms = utf8Forms();
    std::string out;
    // Twice the size is an estimate; bytes with three-byte forms can make the string grow past it.
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out.append(forms.bytes[b], forms.length[b]);
    }
    return out;
}

std::string Utf8ToCp1251(std::string_view utf8, int* replaced)
{
    int unknown = 0;
    std::string out;
    out.reserve(utf8.size());
    const ReverseTable& rev = reverse();
    size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        char32_t cp = 0;
        size_t n = decodeUtf8(utf8, i, cp);
        // A broken sequence costs one '?' and advances a single byte, so a lead byte is looked for
        // again at the next position.
        if (n == 0) {
            out.push_back('?');
            ++unknown;
            ++i;
            continue;
        }
        // Code points beyond the BMP have no entry in the reverse table and always become '?'.
        int b = cp < 0x10000 ? rev.byteOf[cp] : -1;
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
        unknown += b < 0;
        i += n;
    }
    // Here *replaced is set to the count, whereas the 866 and KOI8-R converters add to it.
    if (replaced)
        *replaced = unknown;
    return out;
}

bool IsValidUtf8(std::string_view bytes)
{
    return FirstInvalidUtf8(bytes) == std::string_view::npos;
}

size_t FirstInvalidUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        size_t n = decodeUtf8(bytes, i, cp);
        // The offset returned is that of the lead byte of the broken sequence, not of the bad byte
        // inside it.
        if (n == 0)
            return i;
        i += n;
    }
    return std::string_view::npos;
}

char UpperChar(char c)
{
    const auto b = static_cast<unsigned char>(c);
    // Subtracting 0x20 maps a-z to A-Z, and bytes from 0xE0 up are shifted the same way; every
    // other byte, 0x80 to 0xDF included, is left as it is.
    if ((b >= 0x61 && b <= 0x7A) || b >= 0xE0)
        return static_cast<char>(b - 0x20);
    return c;
}

std::string UpperText(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = UpperChar(c);
    return out;
}

std::string Cp866ToCp1251(std::string_view bytes, int* replaced)
{
    std::string out;
    out.reserve(bytes.size());
    int missing = 0;
    for (char c : bytes) {
        // Each byte goes through its code point, first by Cp866ToUnicode and then by the reverse
        // table; a code point without a 1251 byte becomes '?'.
        const int b = UnicodeToCp1251(Cp866ToUnicode(static_cast<unsigned char>(c)));
        out.push_back(b < 0 ? '?' : static_cast<char>(b));
        missing += b < 0;
    }
    // The count is added to *replaced, not stored, so the caller starts it at the value the count
    // should add to.
    if (replaced)
        *replaced += missing;
    return out;
}

std::string Koi8rToCp1251(std::string_view bytes, int* replaced)
{
    // The letters 0xC0-0xFF in KOI8-R order, small ones first, as 1251 bytes: юабцдефгхийклмнопярстужвьызшэщчъ.
    static constexpr unsigned char kLetters[32] = {0xFE, 0xE0, 0xE1, 0xF6, 0xE4, 0xE5, 0xF4, 0xE3, 0xF5, 0xE8, 0xE9,
                                                   0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xFF, 0xF0, 0xF1, 0xF2, 0xF3,
                                                   0xE6, 0xE2, 0xFC, 0xFB, 0xE7, 0xF8, 0xFD, 0xF9, 0xF7, 0xFA};
    std::string out;
    out.reserve(bytes.size());
    int missing = 0;
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes below 0x80 are the same in both pages. From 0x80 to 0xBF only the listed signs
        // have a 1251 byte; the rest stay -1 and become '?'.
        int to = b < 0x80 ? b : -1;
        if (b >= 0xC0)
            to = b >= 0xE0 ? kLetters[b - 0xE0] - 0x20 : kLetters[b - 0xC0];
        else if (b == 0xA3)
            to = 0xB8; // ё
        else if (b == 0xB3)
            to = 0xA8; // Ё
        else if (b == 0x9A)
            to = 0xA0; // no-break space
        else if (b == 0xBF)
            to = 0xA9; // ©
        else if (b == 0x9C)
            to = 0xB0; // °
        else if (b == 0x9E)
            to = 0xB7; // ·
        out.push_back(to < 0 ? '?' : static_cast<char>(to));
        missing += to < 0;
    }
    if (replaced)
        *replaced += missing;
    return out;
}

namespace {

// Only U+0410 to U+044F qualify, so Ё and ё, which lie outside that range, are not mapped.
bool russianLetter(char16_t cp) { return cp >= 0x0410 && cp <= 0x044F; }

// Byte maps between the two code pages for the letters А-я, identity elsewhere.
struct LetterMaps {
    unsigned char toDos[256];
    unsigned char toWindows[256];
    LetterMaps()
    {
        for (int b = 0; b < 256; ++b)
            toDos[b] = toWindows[b] = static_cast<unsigned char>(b);
        // All 256 by 256 pairs are compared once, when the maps are first used. A byte is mapped
        // only where both pages give the same Russian letter, and every other byte maps to itself,
        // so the length is kept.
        for (int w = 0; w < 256; ++w)
            for (int d = 0; d < 256; ++d)
                if (russianLetter(kCp1251ToUnicode[w]) && kCp1251ToUnicode[w] == Cp866ToUnicode(static_cast<unsigned char>(d))) {
                    toDos[w] = static_cast<unsigned char>(d);
                    toWindows[d] = static_cast<unsigned char>(w);
                }
    }
};

const LetterMaps& letterMaps()
{
    static const LetterMaps maps;
    return maps;
}

std::string mapped(std::string_view bytes, const unsigned char (&map)[256])
{
    std::string out(bytes);
    for (char& c : out)
        c = static_cast<char>(map[static_cast<unsigned char>(c)]);
    return out;
}

} // namespace

std::string WindowsToDos(std::string_view bytes) { return mapped(bytes, letterMaps().toDos); }

std::string DosToWindows(std::string_view bytes) { return mapped(bytes, letterMaps().toWindows); }

} // namespace song
