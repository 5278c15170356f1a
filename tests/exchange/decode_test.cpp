/*
 * Checks DecodeText, which tells a file's encoding (UTF-8 with or without a mark, UTF-16 in either
 * byte order, 1251, 866, KOI8-R), gives the text in 1251, counts the characters it replaced, and
 * tells whether the bytes are text at all. WithCrLf, which makes every line break CR LF, is
 * checked at the end.
 */
#include "exchange/text_decode.h"
#include "song/lines.h"

#include "exchange_fixture.h"

#include <gtest/gtest.h>

namespace {

using exchange::Encoding;

// Replaced is the count of characters that 1251 cannot hold; text is compared after the result is
// made UTF-8 again.
struct DecodeCase {
    const char* name;
    std::string bytes;
    Encoding encoding;
    std::string text; // expected, as UTF-8
    int replaced;
    bool isText;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// One verse, in UTF-8 with CR LF, that the cases encode in each code page.
const std::string kVerse = "Белый снег, серый лёд,\r\nНа растрескавшейся земле.\r\n";

// Plain ASCII is reported as Cp1251. Musical sharp and flat signs become # and b without counting
// as replaced. A DOS end-of-file byte is dropped, and a NUL or escape byte makes the bytes no
// text.
const DecodeCase kCases[] = {
    {"Utf8WithoutMark", kVerse, Encoding::Utf8, kVerse, 0, true},
    {"Utf8WithMark", "\xEF\xBB\xBF" + kVerse, Encoding::Utf8Bom, kVerse, 0, true},
    {"Cp1251", cp1251(kVerse), Encoding::Cp1251, kVerse, 0, true},
    {"Cp866", cp866(kVerse), Encoding::Cp866, kVerse, 0, true},
    {"Cp1251WithQuotesAndDashes", cp1251("«Группа крови» — Кино, №1"), Encoding::Cp1251, "«Группа крови» — Кино, №1", 0, true},
    {"ShortCp1251WordWithYo", cp1251("Ёж"), Encoding::Cp1251, "Ёж", 0, true},
    {"ShortCp866Word", cp866("Привет"), Encoding::Cp866, "Привет", 0, true},
    {"Cp866BoxDrawingBecomesQuestionMarks", cp866("Аккорды: ") + "\xC9\xCD\xBB", Encoding::Cp866, "Аккорды: ???", 3, true},
    {"Koi8r", std::string("\xE2\xC5\xCC\xD9\xCA \xD3\xCE\xC5\xC7, \xD3\xC5\xD2\xD9\xCA \xCC\xA3\xC4"), Encoding::Koi8r,
     "Белый снег, серый лёд", 0, true},
    {"AsciiStaysAsItIs", "Am C\nLa la\n", Encoding::Cp1251, "Am C\nLa la\n", 0, true},
    {"Utf8OutsideTheCodePageReported", "Песня 🎸 中", Encoding::Utf8, "Песня ? ?", 2, true},
    {"Utf8LatinLettersWithMarksTakeTheirBaseLetters", "Björk — Jóga ö", Encoding::Utf8, "Bjork — Joga o", 2, true},
    {"Utf16LittleEndianWithMark", std::string("\xFF\xFE\x1F\x04\x40\x04\x38\x04\x0A\x00", 10), Encoding::Utf16Le, "При\n", 0, true},
    {"Utf16BigEndianWithMark", std::string("\xFE\xFF\x04\x1F\x00\x41", 6), Encoding::Utf16Be, "ПA", 0, true},
    {"Utf8MusicSignsAsChordsWriteThem", "F♯m  B♭\nБелый снег\n", Encoding::Utf8, "F#m  Bb\nБелый снег\n", 0, true},
    {"Utf16MusicSigns", std::string("\xFF\xFE" "F\0\x6F\x26m\0 \0E\0\x6D\x26", 14), Encoding::Utf16Le, "F#m Eb", 0, true},
    {"DosEndOfFileMarkDropped", cp866("Текст") + "\r\n\x1A", Encoding::Cp866, "Текст\r\n", 0, true},
    {"NulByteIsNoText", std::string("PK\x03\x04\0\0", 6), Encoding::Cp1251, std::string("PK\x03\x04\0\0", 6), 0, false},
    {"EscapeByteIsNoText", "abc\x1B[0m", Encoding::Cp1251, "abc\x1B[0m", 0, false},
};

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, TellsTheEncodingAndGives1251)
{
    const DecodeCase& c = GetParam();
    const exchange::DecodedText d = exchange::DecodeText(c.bytes);
    EXPECT_EQ(d.isText, c.isText);
    // For bytes that are no text, only the flag is compared: the encoding, text and count are not
    // checked.
    if (!c.isText)
        return;
    EXPECT_EQ(d.encoding, c.encoding);
    EXPECT_EQ(utf8(d.text), c.text);
    EXPECT_EQ(d.replaced, c.replaced);
}

INSTANTIATE_TEST_SUITE_P(Files, Decode, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DecodeCase>& i) { return i.param.name; });

TEST(LineBreaks, AnyBreakBecomesCrLfAndTheLastLineEndsWithOne)
{
    // LF, CR LF and a lone CR each become CR LF, and a last line without a break gets one.
    EXPECT_EQ(song::WithCrLf("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd\r\n");
    // A text that already ends in CR LF gains nothing, and its blank last line is kept.
    EXPECT_EQ(song::WithCrLf("a\r\n\r\n"), "a\r\n\r\n");
    EXPECT_EQ(song::WithCrLf(""), "");
}

} // namespace
