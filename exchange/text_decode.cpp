#include "exchange/text_decode.h"

#include "store/codepage.h"

namespace exchange {

namespace {

// Unicode of the upper half of code page 866.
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

bool hasPrefix(std::string_view bytes, std::string_view prefix) { return bytes.substr(0, prefix.size()) == prefix; }

// A control byte no song text holds; a DOS end-of-file mark at the very end is allowed.
bool notText(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x20 || b == '\t' || b == '\n' || b == '\r' || b == '\f')
            continue;
        if (b == 0x1A && i + 1 == bytes.size())
            continue;
        return true;
    }
    return false;
}

std::string_view withoutEofMark(std::string_view bytes)
{
    if (!bytes.empty() && bytes.back() == 0x1A)
        bytes.remove_suffix(1);
    return bytes;
}

void appendCodePoint(std::string& out, char32_t cp, int& replaced)
{
    const int b = store::UnicodeToCp1251(cp);
    out.push_back(b < 0 ? '?' : static_cast<char>(b));
    replaced += b < 0;
}

DecodedText fromUtf16(std::string_view bytes, bool bigEndian)
{
    DecodedText d;
    d.encoding = bigEndian ? Encoding::Utf16Be : Encoding::Utf16Le;
    auto unit = [&](size_t i) -> char16_t {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    std::string units; // code units below 0x20 checked like single bytes
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
            const char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (cp < 0x20)
            units.push_back(static_cast<char>(cp));
        appendCodePoint(d.text, cp, d.replaced);
    }
    if (bytes.size() % 2 != 0)
        ++d.replaced, d.text.push_back('?');
    d.isText = !notText(units);
    return d;
}

} // namespace

DecodedText DecodeText(std::string_view bytes)
{
    if (hasPrefix(bytes, "\xFF\xFE"))
        return fromUtf16(bytes.substr(2), false);
    if (hasPrefix(bytes, "\xFE\xFF"))
        return fromUtf16(bytes.substr(2), true);

    DecodedText d;
    d.isText = !notText(bytes);
    bytes = withoutEofMark(bytes);
    if (hasPrefix(bytes, "\xEF\xBB\xBF")) {
        d.encoding = Encoding::Utf8Bom;
        d.text = store::Utf8ToCp1251(bytes.substr(3), &d.replaced);
        return d;
    }
    bool ascii = true;
    // Letters in one code page that are box drawing, punctuation or rarities in the other; 0xE0-0xEF
    // are letters in both, and 0xA8 (Ё in 1251, и in 866) counts for both.
    int letters1251 = 0; // 0xC0-0xDF, 0xF0-0xFF, Ё, ё
    int letters866 = 0;  // 0x80-0xAF
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        ascii = ascii && b < 0x80;
        letters1251 += (b >= 0xC0 && b <= 0xDF) || b >= 0xF0 || b == 0xA8 || b == 0xB8;
        letters866 += b >= 0x80 && b <= 0xAF;
    }
    if (!ascii && store::IsValidUtf8(bytes)) {
        d.encoding = Encoding::Utf8;
        d.text = store::Utf8ToCp1251(bytes, &d.replaced);
        return d;
    }
    if (letters866 > letters1251) {
        d.encoding = Encoding::Cp866;
        d.text.reserve(bytes.size());
        for (char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            if (b < 0x80)
                d.text.push_back(c);
            else
                appendCodePoint(d.text, kCp866High[b - 0x80], d.replaced);
        }
        return d;
    }
    d.encoding = Encoding::Cp1251;
    d.text.assign(bytes);
    return d;
}

std::string WithCrLf(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16 + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out.push_back(c);
        }
    }
    if (!out.empty() && !out.ends_with("\r\n"))
        out += "\r\n";
    return out;
}

} // namespace exchange
