#include "exchange/text_decode.h"

#include "song/codepage.h"
#include "song/cp1251_fit.h"

#include <algorithm>
#include <iterator>

namespace exchange {

namespace {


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

// A code point as UTF-8; a lone surrogate as U+FFFD.
void appendUtf8(std::string& out, char32_t cp)
{
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Characters 1251 lacks take their faithful form or a look-alike, and are named.
void fitUtf8(DecodedText& d, std::string_view utf8)
{
    song::Cp1251Fit fit = song::FitToCp1251(utf8);
    d.text = std::move(fit.bytes);
    d.replaced = static_cast<int>(fit.lacking.size());
    d.lacking = std::move(fit.lacking);
    d.lookAlikes = std::move(fit.lookAlikes);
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
    std::string utf8;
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
        appendUtf8(utf8, cp);
    }
    if (bytes.size() % 2 != 0)
        appendUtf8(utf8, 0xFFFD);
    // Fitted as UTF-8 text is: look-alikes named.
    fitUtf8(d, utf8);
    d.isText = !notText(units);
    return d;
}

// How many bytes are the frequent small letters о е а и н т с р in the code page whose bytes for
// them are `letters`.
int frequentLetters(std::string_view bytes, const unsigned char (&letters)[8])
{
    int n = 0;
    for (char c : bytes)
        n += std::find(std::begin(letters), std::end(letters), static_cast<unsigned char>(c)) != std::end(letters);
    return n;
}

constexpr unsigned char kFrequent1251[8] = {0xEE, 0xE5, 0xE0, 0xE8, 0xED, 0xF2, 0xF1, 0xF0};
constexpr unsigned char kFrequentKoi8[8] = {0xCF, 0xC5, 0xC1, 0xC9, 0xCE, 0xD4, 0xD3, 0xD2};

DecodedText singleByte(std::string_view bytes, Encoding encoding, DecodedText d)
{
    d.encoding = encoding;
    if (encoding == Encoding::Cp866)
        d.text = song::Cp866ToCp1251(bytes, &d.replaced);
    else if (encoding == Encoding::Koi8r)
        d.text = song::Koi8rToCp1251(bytes, &d.replaced);
    else if (encoding == Encoding::Utf8 || encoding == Encoding::Utf8Bom)
        fitUtf8(d, bytes);
    else
        d.text.assign(bytes);
    return d;
}

} // namespace

DecodedText DecodeTextAs(std::string_view bytes, Encoding encoding)
{
    if (hasPrefix(bytes, "\xFF\xFE") || hasPrefix(bytes, "\xFE\xFF") || hasPrefix(bytes, "\xEF\xBB\xBF"))
        return DecodeText(bytes);
    DecodedText d;
    d.isText = !notText(bytes);
    return singleByte(withoutEofMark(bytes), encoding, d);
}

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
        fitUtf8(d, bytes.substr(3));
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
    if (!ascii && song::IsValidUtf8(bytes)) {
        d.encoding = Encoding::Utf8;
        fitUtf8(d, bytes);
        return d;
    }
    if (letters866 > letters1251)
        return singleByte(bytes, Encoding::Cp866, d);
    // KOI8-R writes small letters where 1251 has capitals: its text is mostly "capitals" there.
    if (frequentLetters(bytes, kFrequentKoi8) > frequentLetters(bytes, kFrequent1251))
        return singleByte(bytes, Encoding::Koi8r, d);
    return singleByte(bytes, Encoding::Cp1251, d);
}

} // namespace exchange
