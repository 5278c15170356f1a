/*
 * Checks that ParseChordPro turns ChordPro bytes in code page 1251 into a catalogue song: chords
 * set on a line above their lyric, CR LF breaks, the header fields, the key, and the names of the
 * directives it dropped. Each row of the table is one named case, and a single parameterised test
 * runs every row.
 */
#include "exchange/chordpro.h"

#include "exchange_fixture.h"

#include <gtest/gtest.h>

namespace {

// One parse input and what it must give: the file is made 1251 before parsing, and the text and
// header fields that come back are made UTF-8 again before comparing.
struct ParseCase {
    const char* name;
    std::string file;   // UTF-8 here, read as 1251
    std::string text;   // the song's text, UTF-8, "\n" standing for CR LF
    std::string title, artist, album, year;
    std::vector<std::string> dropped;
    // Empty unless a row sets it, so most rows can leave it out; only a {key:} directive in the
    // file should fill it.
    std::string key = {};
};

// Googletest prints a parameter with this, so a failing case shows its name rather than its bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }


// A directive listed in dropped appears once however often it occurs: tempo comes twice and is
// named once. Directives that are read, such as key or capo, and lines starting with '#' are never
// listed.
const ParseCase kParse[] = {
    {"HeaderAndInlineChordsOverTheirSyllables",
     "{title: Группа крови}\n{artist: Кино}\n{album: Группа крови}\n{year: 1988}\n\n"
     "[Am]Тёплое место, [C]но улицы ждут\n[Dm]Отпечатков на[G]ших ног\n",
     "Am            C\nТёплое место, но улицы ждут\nDm           G\nОтпечатков наших ног\n",
     "Группа крови", "Кино", "Группа крови", "1988", {}},
    {"ShortTitleAnyCaseNamesAndSpaceForm",
     "{T:Звезда}\r\n{ARTIST Кино}\r\nтекст\r\n", "текст\n", "Звезда", "Кино", "", "", {}},
    {"CommentsBecomeTheirOwnLines",
     "{c: Вступление}\n[Am]Ля\n{comment:Соло}\n{ci: тихо}\n", "Вступление\nAm\nЛя\nСоло\nтихо\n", "", "", "", "", {}},
    {"ChorusGetsALabelBeforeAndAnEmptyLineAfter",
     "Куплет\n{soc}\nПрипевная строка\n{eoc}\nКуплет два\n{start_of_chorus}\nЕщё\n{end_of_chorus}\n",
     "Куплет\nПрипев:\nПрипевная строка\n\nКуплет два\nПрипев:\nЕщё\n", "", "", "", "", {}},
    {"OtherDirectivesDroppedAndNamedOnce",
     "{title: X}\n{key: Am}\n{tempo: 120}\n{capo: 2}\n{new_song}\n{tempo: 90}\nтекст\n", "текст\n", "X", "", "", "",
     {"tempo", "new_song"}, "Am"},
    {"TouchingChordsWidenTheWordWithAHyphen", "[Am7]Бе[C]лый\n", "Am7 C\nБе- лый\n", "", "", "", "", {}},
    {"DenseChordsWidenTheLyricByTheLeastAmount", "[Am]До[E7]рога [Am]домой\n", "Am E7   Am\nДо-рога домой\n", "", "",
     "", "", {}},
    {"ChordsWithoutLyricsStayAChordLineAtTheirColumns", "[Am] [C] [G]\n[Am]     [C]\n", "Am C G\nAm   C\n", "", "", "", "",
     {}},
    {"BarAndRepeatMarksAroundChordsStayInTheChordLine", "| [Am] | [C] | x2\nВступление: [Am] [Dm]\n",
     "| Am | C | x2\nВступление: Am Dm\n", "", "", "", "", {}},
    {"ChorusRepeatLeavesAChorusLine", "{soc}\nЛа\n{eoc}\nКуплет\n{chorus}\n", "Припев:\nЛа\n\nКуплет\nПрипев.\n", "", "",
     "", "", {}},
    {"SubtitleNamesTheGroupWithoutArtist", "{title: Т}\n{subtitle: Кино}\nx\n", "x\n", "Т", "Кино", "", "", {}},
    {"ArtistBeforeSubtitle", "{st: Виктор Цой}\n{artist: Кино}\nx\n", "x\n", "", "Кино", "", "", {}},
    {"ChordPastTheLyricsEnd", "Белый[Am]\n", "     Am\nБелый\n", "", "", "", "", {}},
    {"FileCommentsDroppedUncounted", "# made by hand\nтекст\n", "текст\n", "", "", "", "", {}},
    {"TabBlockKeptAsItIs", "{sot}\ne|---[0]---|\n{eot}\n", "e|---[0]---|\n", "", "", "", "", {"sot", "eot"}},
    {"LeadingBlankLinesDroppedInnerOnesKept", "\n\n  \nраз\n\nдва", "раз\n\nдва\n", "", "", "", "", {}},
    {"UnclosedBracketIsText", "Ля [ля\n", "Ля [ля\n", "", "", "", "", {}},
    {"FirstTitleWins", "{title: Один}\n{title: Два}\nx\n", "x\n", "Один", "", "", "", {}},
};

class ParseChordPro : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseChordPro, GivesTheSong)
{
    const ParseCase& c = GetParam();
    const exchange::ChordProSong s = exchange::ParseChordPro(cp1251(c.file));
    // The expected text is written with "\n" and made CR LF here, the line break that
    // ParseChordPro gives.
    EXPECT_EQ(utf8(s.text), crlf(c.text));
    EXPECT_EQ(utf8(s.title), c.title);
    EXPECT_EQ(utf8(s.artist), c.artist);
    EXPECT_EQ(utf8(s.album), c.album);
    EXPECT_EQ(utf8(s.year), c.year);
    // Dropped names and the key are compared as they come back, with no code page conversion.
    EXPECT_EQ(s.dropped, c.dropped);
    EXPECT_EQ(s.key, c.key);
}

// Each row's name becomes its test name, so names must be unique and usable as identifiers.
INSTANTIATE_TEST_SUITE_P(Files, ParseChordPro, testing::ValuesIn(kParse),
                         [](const testing::TestParamInfo<ParseCase>& i) { return i.param.name; });

} // namespace
