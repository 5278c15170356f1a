/*
 * Checks WriteChordPro, which turns a catalogue song (group, title, album, year, and a text with
 * chord lines over lyric lines) into ChordPro: header directives, a {key:} line, and each chord
 * set inline at its column. Round trips bind it to ParseChordPro both ways, a timing test bounds
 * its growth on one long line, and the last test feeds exports to an installed typesetter when one
 * is found.
 */
#include "exchange/chordpro.h"

#include "exchange_fixture.h"
#include "common/temp_dir.h"
#include "song/record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace {


TEST(WriteChordPro, PutsTheHeaderAndEachChordAtItsSyllable)
{
    // In the chord line, C stands at column 14, over the "н" that opens the fourth word, which is
    // where [C] must land.
    const std::string text = crlf("Am            C\nТёплое место, но улицы ждут\n\nDm\nОтпечатков\n");
    // The group goes out twice, as both {subtitle:} and {artist:}.
    EXPECT_EQ(utf8(exchange::WriteChordPro(cp1251("КИНО"), cp1251("ГРУППА КРОВИ"), cp1251("Группа крови"), "1988",
                                           cp1251(text))),
              "{title: ГРУППА КРОВИ}\n{subtitle: КИНО}\n{artist: КИНО}\n{album: Группа крови}\n{year: 1988}\n"
              "{key: Am}\n"
              "[Am]Тёплое место, [C]но улицы ждут\n\n[Dm]Отпечатков\n");
}

// Time grows with the line, not with its square: half a million chords on one line.
TEST(WriteChordPro, ALineOfVeryManyChordsTakesTimeInProportion)
{
    // Builds a chord line of alternating C and Am, each taking three columns, over the two-letter
    // lyric "la". The first chord lands inside the lyric; the rest lie past its end and keep their
    // spacing.
    const auto timed = [](int chords) {
        std::string line;
        for (int i = 0; i < chords; ++i)
            line += i % 2 ? "Am " : "C  ";
        const auto start = std::chrono::steady_clock::now();
        const std::string out = exchange::WriteChordPro("G", "T", "", "", line + "\r\nla\r\n");
        // Exactly one '[' per chord: none lost and none doubled.
        EXPECT_EQ(std::count(out.begin(), out.end(), '['), chords);
        const std::string head = "{title: T}\n{subtitle: G}\n{artist: G}\n{key: C}\n";
        // 23 characters cover the first four chords: "[C]la " brings column 3 for [Am], then three
        // spaces for each following chord.
        EXPECT_EQ(out.substr(0, head.size() + 23), head + "[C]la [Am]   [C]   [Am]");
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double small = timed(50000);
    const double large = timed(500000);
    // Ten times the chords should take about ten times as long; the bound of 20 times plus half a
    // second absorbs timer noise and still fails a growth near the square, which would be about a
    // hundredfold.
    EXPECT_LT(large, 20 * small + 0.5) << small << " s for 50,000 chords, " << large << " s for 500,000";
}

TEST(WriteChordPro, LeavesOutTheDialogDefaults)
{
    // UnknownAlbum and the year "0000" count as no value, so neither gives a directive, and a text
    // without chords gives no {key:}.
    EXPECT_EQ(utf8(exchange::WriteChordPro("G", "T", song::UnknownAlbum(), "0000", "x\r\n")),
              "{title: T}\n{subtitle: G}\n{artist: G}\nx\n");
}

// Song texts as the text window holds them; "\n" stands for CR LF.
const char* const kSongs[] = {
    "Am            C\nТёплое место, но улицы ждут\n",
    "Am C G\n\nКуплет без аккордов\n",
    "     Am   C\nБелый\n",
    "| Am | C | x2\nЛа-ла-ла\n",
    "Am\nC\nДве строки аккордов подряд\n",
    "||: Am  C :||\nВступление: Am Dm\nх2\n",
    "Припев [2 раза]\n# не комментарий файла\n",
    "Am\nПрипев [2 раза]\n",
    "  Отступ сохраняется\n\n\nи пустые строки тоже\n",
    "Em\n",
};

// Each case is one text from kSongs.
class SongRoundTrip : public testing::TestWithParam<const char*> {};

// The text must come back byte for byte along with every header field, and nothing may be dropped,
// so the writer emits only directives the parser reads.
TEST_P(SongRoundTrip, SongToChordProAndBackGivesTheSameSong)
{
    const std::string text = cp1251(crlf(GetParam()));
    const std::string file = exchange::WriteChordPro(cp1251("ДДТ"), cp1251("ОСЕНЬ"), cp1251("Актриса весна"), "1992", text);
    const exchange::ChordProSong back = exchange::ParseChordPro(file);
    // On failure the written file is printed too, to show where the text changed.
    EXPECT_EQ(utf8(back.text), utf8(text)) << utf8(file);
    EXPECT_EQ(utf8(back.artist), "ДДТ");
    EXPECT_EQ(utf8(back.title), "ОСЕНЬ");
    EXPECT_EQ(utf8(back.album), "Актриса весна");
    EXPECT_EQ(back.year, "1992");
    EXPECT_TRUE(back.dropped.empty());
}

INSTANTIATE_TEST_SUITE_P(Texts, SongRoundTrip, testing::ValuesIn(kSongs));

// One song text and the ChordPro lines expected after the three fixed header lines.
struct ExportCase {
    const char* name;
    std::string text; // the song's text, UTF-8, "\n" standing for CR LF
    std::string file; // what follows {artist:}
};

void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }

// H is written as B and a plain B as Bb; Cyrillic letters that look like chord letters are written
// as Latin; markup lines become {c:} comments with braces turned into parentheses. A text without
// chords gets no {key:}.
const ExportCase kExports[] = {
    {"HNotationInInternationalForm", "Hm          G\nБелый снег, серый лёд\nH7     B\nНа земле\n",
     "{key: G}\n[Bm]Белый снег, [G]серый лёд\n[B7]На земл[Bb]е\n"},
    {"BFlatWithoutHIsBFlat", "Dm     B     C\nТекст\n", "{key: F}\n[Dm]Текст  [Bb]      [C]\n"},
    {"CyrillicLookAlikesInLatin", "Аm      Е7  С\nАккорды кириллицей\n", "{key: Am}\n[Am]Аккорды [E7]кири[C]ллицей\n"},
    {"BarAndRepeatMarksStayText", "| Am | C | x2\n||: Am :||\n", "{key: Am}\n| [Am] | [C] | x2\n||: [Am] :||\n"},
    {"InlineChordsStayChords", "[Am]Дорога [Hm]уходит\n", "{key: Em}\n[Am]Дорога [Bm]уходит\n"},
    {"LabelledChordsKeepTheLabelAsText", "Вступление: Am Dm E7\n", "{key: Am}\nВступление: [Am] [Dm] [E7]\n"},
    {"NoChordsNoKey", "Просто текст\n", "Просто текст\n"},
    {"MarkupLinesBecomeCommentsWithoutBraces", "Припев [2 раза]\n{соло}\n# примечание\n",
     "{c: Припев [2 раза]}\n{c: (соло)}\n{c: # примечание}\n"},
};

class ExportChordPro : public testing::TestWithParam<ExportCase> {};

TEST_P(ExportChordPro, WritesChordsAsEveryReaderTakesThem)
{
    const ExportCase& c = GetParam();
    // No album or year is given, so the header is always title, subtitle and artist, and each
    // row's file follows it.
    EXPECT_EQ(utf8(exchange::WriteChordPro("G", "T", "", "", cp1251(crlf(c.text)))),
              "{title: T}\n{subtitle: G}\n{artist: G}\n" + c.file);
}

INSTANTIATE_TEST_SUITE_P(Songs, ExportChordPro, testing::ValuesIn(kExports),
                         [](const testing::TestParamInfo<ExportCase>& i) { return i.param.name; });

// ChordPro files whose text, once parsed, must survive a write and a second parse.
const char* const kChordProFiles[] = {
    "{title: Белый снег}\n{artist: Кино}\n[Am]Белый [C]снег, [Dm]серый [E]лёд\n",
    "[Am7]Бе[C]лый\n[Am][C][G]\n",
    "{soc}\n[G]Припевная [D]строка\n{eoc}\nПосле[Em]\n",
    "{c: Соло}\n[Am] [C] [G]\nкак [F]есть [x2]\n",
};

class ChordProRoundTrip : public testing::TestWithParam<const char*> {};

TEST_P(ChordProRoundTrip, ChordProToSongToChordProGivesTheSameSong)
{
    // Parse, write, parse again: the two parsed texts must match. The last check makes
    // write(parse(written)) give the same bytes, a fixed point after the first pass.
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

namespace {

// Songs of every kind of line at once, as a user's catalogue holds them.
const char* const kTypesetSongs[] = {
    "Hm          G\nБелый снег, серый лёд\nH7     B\nНа земле\n\nПрипев:\nАm      Е7  С\nАккорды кириллицей\n",
    "| Am | C | x2\n||: Am :||\nВступление: Am Dm E7\n[Am]Дорога [C]уходит\n",
    "Am\nПрипев [2 раза]\n{не директива}\n# не комментарий\n  Отступ\n\n\nEm\n",
    "e|---0---3---|\nB|---1---0---|\nDm     B     C\nТекст\n",
};

} // namespace

// The ChordPro typesetter Debian ships reads every export; it may only miss chord shapes in its own
// table and the directives it predates ({artist:}, {album:}, {year:}, {key:}).
TEST(WriteChordPro, ReadByTheDebianTypesetter)
{
    // outputOf also captures the error stream, so empty output means "command -v" found no chordii
    // and the test is skipped.
    if (outputOf("command -v chordii").empty())
        GTEST_SKIP() << "chordii is not installed";
    TempDir dir;
    for (const char* text : kTypesetSongs) {
        const std::string path = dir.file("song.cho");
        TempDir::write(path, utf8(exchange::WriteChordPro(cp1251("ДДТ"), cp1251("ОСЕНЬ"), cp1251("Актриса весна"),
                                                          "1992", cp1251(crlf(text)))));
        // Each song is typeset to PostScript, and every line in the log must be one of the two
        // kinds of warning allowed.
        const std::string log = outputOf("chordii -o " + dir.file("song.ps") + " " + path);
        std::istringstream lines(log);
        std::string line;
        while (std::getline(lines, line)) {
            // Lines that start with "         in file" only tell where the warning above them was
            // raised, so they are skipped.
            if (line.empty() || line.starts_with("         in file"))
                continue;
            const bool undefinedChord = line.starts_with("WARNING: chord '") && line.ends_with("' has never been defined");
            const bool newerDirective = line == "WARNING: Invalid Directive : [artist]" || line == "WARNING: Invalid Directive : [album]"
                                        || line == "WARNING: Invalid Directive : [year]" || line == "WARNING: Invalid Directive : [key]";
            EXPECT_TRUE(undefinedChord || newerDirective) << line << "\n" << TempDir::read(path);
            // No warning may name a chord starting with H, which shows that every H was written in
            // the B form.
            EXPECT_EQ(line.find("'H"), std::string::npos) << line;
        }
        // A non-empty PostScript file shows the export was typeset, not only read.
        EXPECT_GT(std::filesystem::file_size(dir.file("song.ps")), 0u);
    }
}
