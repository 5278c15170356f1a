/*
 * Checks the 1251 conversions. Every byte survives a trip through UTF-8, and known letters map to
 * their characters. UTF-8 with no 1251 form becomes a question mark, except sharp and flat, which
 * become # and b. Upper-casing changes only Latin and Cyrillic lower-case letters.
 */
#include "song/codepage.h"

#include <gtest/gtest.h>

using namespace song;

TEST(Codepage, EveryByteSurvivesTheTripThroughUtf8)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::string utf8 = Cp1251ToUtf8(all);
    EXPECT_TRUE(IsValidUtf8(utf8));
    EXPECT_EQ(Utf8ToCp1251(utf8), all);
}

TEST(Codepage, KnownLettersAndTheUndefinedByte)
{
    EXPECT_EQ(Cp1251ToUtf8("\xC0\xFF\xA8\xB8\xB9"), "АяЁё№");
    // 0x98, for which 1251 defines no letter, still maps to U+0098, so the round trip above keeps
    // it.
    EXPECT_EQ(Cp1251ToUtf8("\x98"), "\xC2\x98");
    EXPECT_EQ(Utf8ToCp1251("Ветер"), "\xC2\xE5\xF2\xE5\xF0");
    // No 1251 byte for these: a question mark each, and for a broken sequence too.
    EXPECT_EQ(Utf8ToCp1251("a中b😀c\xFF"), "a?b?c?");
    // The music signs, which the code page lacks, are stored as chords write them in it.
    int replaced = -1;
    EXPECT_EQ(Utf8ToCp1251("F♯m  B♭", &replaced), "F#m  Bb");
    // Turning the music signs into # and b is not counted as a replacement, so the count stays 0.
    EXPECT_EQ(replaced, 0);
    EXPECT_EQ(UnicodeToCp1251(U'♯'), '#');
    EXPECT_EQ(Cp1251ToUtf8("F#m"), "F#m");
}

TEST(Codepage, UpperCasingLeavesYoAndEverythingOutsideTheTwoRanges)
{
    struct Case { std::string in, out; } cases[] = {
        {"abc xyz", "ABC XYZ"},
        {Utf8ToCp1251("где ёж"), Utf8ToCp1251("ГДЕ ёЖ")},
        {Utf8ToCp1251("Ё1-№«»"), Utf8ToCp1251("Ё1-№«»")},
        {Utf8ToCp1251("абвгдеёжзийклмнопрстуфхцчшщъыьэюя"), Utf8ToCp1251("АБВГДЕёЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpperText(c.in), c.out) << Cp1251ToUtf8(c.in);
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        // Lower case is 0x61 to 0x7A and 0xE0 to 0xFF, each 0x20 above its capital. ё at 0xB8 sits
        // outside both ranges and stays as it is.
        const bool lower = (b >= 0x61 && b <= 0x7A) || b >= 0xE0;
        EXPECT_EQ(static_cast<unsigned char>(UpperChar(c)), lower ? b - 0x20 : b) << b;
    }
}
