#include "exchange/chordpro.h"

#include "exchange_fixture.h"

#include <gtest/gtest.h>

namespace {

struct ParseCase {
    const char* name;
    std::string file;   // UTF-8 here, read as 1251
    std::string text;   // the song's text, UTF-8, "\n" standing for CR LF
    std::string title, artist, album, year;
    int dropped;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

std::string crlf(const std::string& s)
{
    std::string out;
    for (char c : s)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

const ParseCase kParse[] = {
    {"HeaderAndInlineChordsOverTheirSyllables",
     "{title: Группа крови}\n{artist: Кино}\n{album: Группа крови}\n{year: 1988}\n\n"
     "[Am]Тёплое место, [C]но улицы ждут\n[Dm]Отпечатков на[G]ших ног\n",
     "Am            C\nТёплое место, но улицы ждут\nDm           G\nОтпечатков наших ног\n",
     "Группа крови", "Кино", "Группа крови", "1988", 0},
    {"ShortTitleAnyCaseNamesAndSpaceForm",
     "{T:Звезда}\r\n{ARTIST Кино}\r\nтекст\r\n", "текст\n", "Звезда", "Кино", "", "", 0},
    {"CommentsBecomeTheirOwnLines",
     "{c: Вступление}\n[Am]Ля\n{comment:Соло}\n{ci: тихо}\n", "Вступление\nAm\nЛя\nСоло\nтихо\n", "", "", "", "", 0},
    {"ChorusGetsALabelBeforeAndAnEmptyLineAfter",
     "Куплет\n{soc}\nПрипевная строка\n{eoc}\nКуплет два\n{start_of_chorus}\nЕщё\n{end_of_chorus}\n",
     "Куплет\nПрипев:\nПрипевная строка\n\nКуплет два\nПрипев:\nЕщё\n\n", "", "", "", "", 0},
    {"OtherDirectivesDroppedAndCounted",
     "{title: X}\n{key: Am}\n{tempo: 120}\n{capo: 2}\n{new_song}\nтекст\n", "текст\n", "X", "", "", "", 4},
    {"TouchingChordsMakeRoomInTheLyrics", "[Am7]Бе[C]лый\n", "Am7 C\nБе  лый\n", "", "", "", "", 0},
    {"ChordsWithoutLyricsStayAChordLine", "[Am] [C] [G]\n", "Am C G\n", "", "", "", "", 0},
    {"ChordPastTheLyricsEnd", "Белый[Am]\n", "     Am\nБелый\n", "", "", "", "", 0},
    {"FileCommentsDroppedUncounted", "# made by hand\nтекст\n", "текст\n", "", "", "", "", 0},
    {"TabBlockKeptAsItIs", "{sot}\ne|---[0]---|\n{eot}\n", "e|---[0]---|\n", "", "", "", "", 2},
    {"LeadingBlankLinesDroppedInnerOnesKept", "\n\n  \nраз\n\nдва", "раз\n\nдва\n", "", "", "", "", 0},
    {"UnclosedBracketIsText", "Ля [ля\n", "Ля [ля\n", "", "", "", "", 0},
    {"FirstTitleWins", "{title: Один}\n{title: Два}\nx\n", "x\n", "Один", "", "", "", 0},
};

class ParseChordPro : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseChordPro, GivesTheSong)
{
    const ParseCase& c = GetParam();
    const exchange::ChordProSong s = exchange::ParseChordPro(cp1251(c.file));
    EXPECT_EQ(utf8(s.text), crlf(c.text));
    EXPECT_EQ(utf8(s.title), c.title);
    EXPECT_EQ(utf8(s.artist), c.artist);
    EXPECT_EQ(utf8(s.album), c.album);
    EXPECT_EQ(utf8(s.year), c.year);
    EXPECT_EQ(s.droppedDirectives, c.dropped);
}

INSTANTIATE_TEST_SUITE_P(Files, ParseChordPro, testing::ValuesIn(kParse),
                         [](const testing::TestParamInfo<ParseCase>& i) { return i.param.name; });

} // namespace
