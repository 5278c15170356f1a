#include "song/codepage.h"

#include <gtest/gtest.h>

#include <iconv.h>

namespace {

std::string allBytes(int from, int to)
{
    std::string s;
    for (int b = from; b <= to; ++b)
        s += static_cast<char>(b);
    return s;
}

// The system's own code page tables, as an outside reference for the letters.
std::string iconvert(const char* to, const char* from, const std::string& in)
{
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string src = in;
    std::string out(in.size() * 4, '\0');
    char* inp = src.data();
    char* outp = out.data();
    size_t inLeft = src.size(), outLeft = out.size();
    iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

std::string cp(const char* utf8) { return song::Utf8ToCp1251(utf8); }

} // namespace

TEST(TextConversion, LettersMoveBetweenTheCodePagesAndNothingElseChanges)
{
    const std::string letters = allBytes(0xC0, 0xFF); // А to я in 1251
    EXPECT_EQ(song::WindowsToDos(letters), iconvert("CP866", "CP1251", letters));
    EXPECT_EQ(song::DosToWindows(song::WindowsToDos(letters)), letters);

    const std::string ascii = allBytes(0x00, 0x7F);
    EXPECT_EQ(song::WindowsToDos(ascii), ascii);
    EXPECT_EQ(song::DosToWindows(ascii), ascii);

    // ё and Ё are in neither range; the 0x80-0xAF bytes (Ё, «, —) become А to п on the way back.
    const std::string high = allBytes(0x80, 0xBF);
    EXPECT_EQ(song::WindowsToDos(high), high);
    EXPECT_EQ(song::DosToWindows(song::WindowsToDos(high)), allBytes(0xC0, 0xEF) + allBytes(0xB0, 0xBF));
    EXPECT_EQ(song::DosToWindows(cp("ё")), cp("ё"));

    // Blind to the text's code page: DOS to Windows on a Windows text, Windows to DOS twice.
    EXPECT_EQ(song::DosToWindows(cp("абвгдежзийклмноп")), cp("рстуфхцчшщъыьэюя"));
    EXPECT_EQ(song::WindowsToDos(song::WindowsToDos(cp("р"))), std::string("\xA0"));
    EXPECT_EQ(song::DosToWindows(allBytes(0xB0, 0xDF) + "\xF0\xF1"), allBytes(0xB0, 0xDF) + "\xF0\xF1");
}
