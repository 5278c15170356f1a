#include "exchange/chordpro.h"

#include "exchange_fixture.h"
#include "song/record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

std::string crlf(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST(WriteChordPro, PutsTheHeaderAndEachChordAtItsSyllable)
{
    const std::string text = crlf("Am            C\nТёплое место, но улицы ждут\n\nDm\nОтпечатков\n");
    EXPECT_EQ(utf8(exchange::WriteChordPro(cp1251("КИНО"), cp1251("ГРУППА КРОВИ"), cp1251("Группа крови"), "1988",
                                           cp1251(text))),
              "{title: ГРУППА КРОВИ}\n{artist: КИНО}\n{album: Группа крови}\n{year: 1988}\n"
              "[Am]Тёплое место, [C]но улицы ждут\n\n[Dm]Отпечатков\n");
}

// Time grows with the line, not with its square: half a million chords on one line.
TEST(WriteChordPro, ALineOfVeryManyChordsTakesTimeInProportion)
{
    const auto timed = [](int chords) {
        std::string line;
        for (int i = 0; i < chords; ++i)
            line += i % 2 ? "Am " : "C  ";
        const auto start = std::chrono::steady_clock::now();
        const std::string out = exchange::WriteChordPro("G", "T", "", "", line + "\r\nla\r\n");
        EXPECT_EQ(std::count(out.begin(), out.end(), '['), chords);
        EXPECT_EQ(out.substr(0, 46), "{title: T}\n{artist: G}\n[C]la [Am]   [C]   [Am]");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double small = timed(50000);
    const double large = timed(500000);
    EXPECT_LT(large, 20 * small + 0.5) << small << " s for 50,000 chords, " << large << " s for 500,000";
}

TEST(WriteChordPro, LeavesOutTheDialogDefaults)
{
    EXPECT_EQ(utf8(exchange::WriteChordPro("G", "T", song::UnknownAlbum(), "0000", "x\r\n")),
              "{title: T}\n{artist: G}\nx\n");
}

// Song texts as the text window holds them; "\n" stands for CR LF.
const char* const kSongs[] = {
    "Am            C\nТёплое место, но улицы ждут\n",
    "Am C G\n\nКуплет без аккордов\n",
    "     Am   C\nБелый\n",
    "| Am | C | x2\nЛа-ла-ла\n",
    "Am\nC\nДве строки аккордов подряд\n",
    "Аm      Н7\nАккорды кириллицей\n",
    "Припев [2 раза]\n{не директива}\n# не комментарий файла\n",
    "Am\nПрипев [2 раза]\n",
    "  Отступ сохраняется\n\n\nи пустые строки тоже\n",
    "Em\n",
};

class SongRoundTrip : public testing::TestWithParam<const char*> {};

TEST_P(SongRoundTrip, SongToChordProAndBackGivesTheSameSong)
{
    const std::string text = cp1251(crlf(GetParam()));
    const std::string file = exchange::WriteChordPro(cp1251("ДДТ"), cp1251("ОСЕНЬ"), cp1251("Актриса весна"), "1992", text);
    const exchange::ChordProSong back = exchange::ParseChordPro(file);
    EXPECT_EQ(utf8(back.text), utf8(text)) << utf8(file);
    EXPECT_EQ(utf8(back.artist), "ДДТ");
    EXPECT_EQ(utf8(back.title), "ОСЕНЬ");
    EXPECT_EQ(utf8(back.album), "Актриса весна");
    EXPECT_EQ(back.year, "1992");
    EXPECT_EQ(back.droppedDirectives, 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, SongRoundTrip, testing::ValuesIn(kSongs));

const char* const kChordProFiles[] = {
    "{title: Белый снег}\n{artist: Кино}\n[Am]Белый [C]снег, [Dm]серый [E]лёд\n",
    "[Am7]Бе[C]лый\n[Am][C][G]\n",
    "{soc}\n[G]Припевная [D]строка\n{eoc}\nПосле[Em]\n",
    "{c: Соло}\n[Am] [C] [G]\nкак [F]есть [x2]\n",
};

class ChordProRoundTrip : public testing::TestWithParam<const char*> {};

TEST_P(ChordProRoundTrip, ChordProToSongToChordProGivesTheSameSong)
{
    const exchange::ChordProSong first = exchange::ParseChordPro(cp1251(GetParam()));
    const std::string written = exchange::WriteChordPro(first.artist, first.title, first.album, first.year, first.text);
    const exchange::ChordProSong second = exchange::ParseChordPro(written);
    EXPECT_EQ(utf8(second.text), utf8(first.text)) << utf8(written);
    EXPECT_EQ(second.title, first.title);
    EXPECT_EQ(second.artist, first.artist);
    // And writing again gives the same file.
    EXPECT_EQ(exchange::WriteChordPro(second.artist, second.title, second.album, second.year, second.text), written);
}

INSTANTIATE_TEST_SUITE_P(Files, ChordProRoundTrip, testing::ValuesIn(kChordProFiles));

} // namespace
