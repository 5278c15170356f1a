/*
 * Tests LayOutSongbook, which turns a book title and songs into numbered pages of typed lines: a
 * title page, contents pages, then song pages. Each page fits a size of columns and rows, with
 * optional chord-diagram cell columns and rows and per-song pairs that shift the printed chords.
 * shown renders a page as "kind:text" strings so whole pages compare at once. The cases fix song
 * order (as given, or after InListOrder), when songs share a page, where long songs and lines
 * break, and how contents run over and are cut. They also cover diagram blocks and the capo line.
 * One test checks SongFileNames.
 */
#include "exchange/songbook.h"

#include "exchange/export.h"
#include "exchange_fixture.h"

#include <gtest/gtest.h>

namespace {

using exchange::SongbookLine;
using exchange::SongbookPage;
using Kind = SongbookLine::Kind;

// The defaults are the unknown album and year "0000". Songs built with them get no album or year
// info lines.
song::Song song(const std::string& title, const std::string& text, const std::string& album = "Неизвестный альбом",
                       const std::string& year = "0000")
{
    return {cp1251("КИНО"), cp1251(title), cp1251(album), cp1251("Рок"), year, cp1251(text)};
}

// A page as "kind:text" lines, in UTF-8.
std::vector<std::string> shown(const SongbookPage& page)
{
    std::vector<std::string> out;
    for (const SongbookLine& l : page.lines) {
        // Each line kind maps to one letter: Heading H, Info I, Chords C, Contents T, Diagrams D,
        // anything else L.
        const char* kind = l.kind == Kind::Heading ? "H" : l.kind == Kind::Info ? "I" : l.kind == Kind::Chords ? "C"
                           : l.kind == Kind::Contents                           ? "T"
                           : l.kind == Kind::Diagrams                           ? "D"
                                                                                : "L";
        out.push_back(std::string(kind) + ":" + utf8(l.text));
    }
    return out;
}

TEST(Songbook, TitlePageContentsAndSongsInTheListsOrderSharingAPage)
{
    std::vector<song::Song> songs = {
        song("пачка сигарет", "Em\r\nЯ сижу\r\n"),
        song("ЗВЕЗДА", "Am  C\r\nБелый снег\r\n", "Звезда по имени Солнце", "1989"),
        song("КУКУШКА", "Песен ещё\r\n"),
    };
    // A set's songbook keeps the set's order.
    const exchange::Songbook asGiven = exchange::LayOutSongbook(cp1251("ВЕЧЕР"), songs, {30, 20});
    // A contents entry is the title, a blank, dots, a blank and the page number, filling all 30
    // columns. "пачка сигарет" keeps the set's first place, just under the heading and the blank
    // line.
    EXPECT_EQ(shown(asGiven.pages[1]).at(2), "T:пачка сигарет .............. 3");
    // InListOrder reorders songs in place. Here they become ЗВЕЗДА, КУКУШКА, пачка сигарет.
    exchange::InListOrder(songs);
    const exchange::Songbook book = exchange::LayOutSongbook(cp1251("КИНО"), songs, {30, 20});
    ASSERT_EQ(book.pages.size(), 3u);
    EXPECT_EQ(book.pages[0].kind, SongbookPage::Kind::Title);
    EXPECT_EQ(shown(book.pages[0]), std::vector<std::string>{"H:КИНО"});
    EXPECT_EQ(book.pages[1].kind, SongbookPage::Kind::Contents);
    EXPECT_EQ(shown(book.pages[1]), (std::vector<std::string>{
                                        "H:Содержание", "L:",
                                        "T:ЗВЕЗДА ..................... 3",
                                        "T:КУКУШКА .................... 3",
                                        "T:пачка сигарет .............. 3"}));
    // Each song shows its heading, info lines for a known album and year, a blank line, then its
    // text with chord lines marked. A blank line follows each song except the last on the page.
    EXPECT_EQ(shown(book.pages[2]), (std::vector<std::string>{"H:ЗВЕЗДА", "I:Альбом: Звезда по имени Солнце",
                                                              "I:Год: 1989", "L:", "C:Am  C", "L:Белый снег", "L:",
                                                              "H:КУКУШКА", "L:", "L:Песен ещё", "L:",
                                                              "H:пачка сигарет", "L:", "C:Em", "L:Я сижу"}));
    // firstPages holds the 1-based page each song starts on, in book order.
    EXPECT_EQ(book.firstPages, (std::vector<int>{3, 3, 3}));
    for (size_t i = 0; i < book.pages.size(); ++i)
        EXPECT_EQ(book.pages[i].number, static_cast<int>(i) + 1);
}

TEST(Songbook, ASongThatFitsAPageIsNeverSplitAndALongOneBreaksBetweenVerses)
{
    std::vector<song::Song> songs = {
        song("В", "x\r\n"),
        song("Б", "раз\r\nдва\r\n\r\nAm\r\nтри\r\nчетыре\r\n"),
        song("А", "x\r\n"),
    };
    exchange::InListOrder(songs);
    // Pages hold 7 rows. А takes 3, plus a blank before the next song. Б's first verse (heading,
    // blank, раз, два) needs 4 more, which makes 8, so Б starts page 4. It needs 8 rows in all, so
    // it breaks at its empty line.
    const exchange::Songbook book = exchange::LayOutSongbook("G", songs, {20, 7});
    ASSERT_EQ(book.pages.size(), 5u);
    EXPECT_EQ(shown(book.pages[2]), (std::vector<std::string>{"H:А", "L:", "L:x"}));
    EXPECT_EQ(shown(book.pages[3]), (std::vector<std::string>{"H:Б", "L:", "L:раз", "L:два", "L:"}));
    EXPECT_EQ(shown(book.pages[4]),
              (std::vector<std::string>{"C:Am", "L:три", "L:четыре", "L:", "H:В", "L:", "L:x"}));
    EXPECT_EQ(book.firstPages, (std::vector<int>{3, 4, 5}));

    // The same song moved by one line no longer fits beside А: it starts a page and stays whole.
    const exchange::Songbook whole = exchange::LayOutSongbook("G", {songs[0], song("Б", "раз\r\nAm\r\nтри\r\n")},
                                                              {20, 7});
    // Here Б needs 5 rows. With А's 4 that makes 9, over 7, but 5 fit a page alone, so it starts
    // page 4 unbroken.
    EXPECT_EQ(shown(whole.pages[3]), (std::vector<std::string>{"H:Б", "L:", "L:раз", "C:Am", "L:три"}));
}

TEST(Songbook, LongLinesContinueAndFullPagesGoOn)
{
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "строка\r\n";
    const exchange::Songbook book =
        exchange::LayOutSongbook("G", {song("ДЛИННАЯ", "0123456789abcdef\tx\r\n" + text)}, {10, 8});
    // Title, contents, then the song on three pages: 2 header rows + 3 pieces + 12 lines = 17 rows.
    ASSERT_EQ(book.pages.size(), 5u);
    // A word wider than the page is broken inside it; the continuations are indented, the tab's blanks
    // at the break dropped.
    EXPECT_EQ(shown(book.pages[2]), (std::vector<std::string>{"H:ДЛИННАЯ", "L:", "L:0123456789", "L:  abcdef", "L:  x",
                                                              "L:строка", "L:строка", "L:строка"}));
    // With 8 rows a page, the 17 rows fill two pages, leaving 1 row for the last page.
    EXPECT_EQ(book.pages[4].lines.size(), 1u);
    EXPECT_EQ(book.pages[4].kind, SongbookPage::Kind::Song);
    EXPECT_EQ(book.firstPages, std::vector<int>{3});
}

TEST(Songbook, AChordLineGoesOnToTheNextPageWithItsLyrics)
{
    // Four rows a page: the heading, blank, раз and два fill page 3. The Am line is not left alone
    // at a page's foot.
    const exchange::Songbook book = exchange::LayOutSongbook("G", {song("T", "раз\r\nдва\r\nAm\r\nтри\r\n")}, {20, 4});
    EXPECT_EQ(shown(book.pages[2]), (std::vector<std::string>{"H:T", "L:", "L:раз", "L:два"}));
    EXPECT_EQ(shown(book.pages[3]), (std::vector<std::string>{"C:Am", "L:три"}));
}

TEST(Songbook, ContentsRunOverPagesAndLongTitlesAreCut)
{
    std::vector<song::Song> songs;
    for (int i = 0; i < 5; ++i)
        songs.push_back(song("ПЕСНЯ С ОЧЕНЬ ДЛИННЫМ НАЗВАНИЕМ " + std::to_string(i), "x\r\n"));
    const exchange::Songbook book = exchange::LayOutSongbook("G", songs, {20, 4});
    // 7 contents lines on pages of 4 rows: two contents pages, songs from page 4.
    EXPECT_EQ(book.pages[2].kind, SongbookPage::Kind::Contents);
    EXPECT_EQ(book.pages[3].kind, SongbookPage::Kind::Song);
    // At 20 columns, 17 title characters, "…", a blank and "4" fill the line exactly.
    EXPECT_EQ(shown(book.pages[1])[2], "T:ПЕСНЯ С ОЧЕНЬ ДЛИ… 4");
    EXPECT_EQ(book.firstPages.front(), 4);
}

TEST(ExportNames, TitlesBecomeFileNamesEachOnce)
{
    const std::vector<song::Song> songs = {song("A/B", ""), song("ЗВЕЗДА", ""), song("ЗВЕЗДА", ""), song("..", "")};
    // "/" becomes "_", a repeated title gets " (2)", and ".." gets a leading "_", giving "_.."
    // plus ".cho".
    EXPECT_EQ(exchange::SongFileNames(songs, ".cho"),
              (std::vector<std::string>{"A_B.cho", "ЗВЕЗДА.cho", "ЗВЕЗДА (2).cho", "_...cho"}));
}

TEST(Songbook, EachSongEndsWithItsChordDiagramsInRowsNeverParted)
{
    const std::vector<song::Song> songs = {song("ЗВЕЗДА", "Am  C\r\nБелый снег\r\nDm E Am\r\nСерая\r\n"),
                                           song("КУКУШКА", "Песен ещё\r\n")};
    // Two diagrams of 12 columns and 4 rows a row of them; twelve rows a page. The diagrams do not fit
    // under the song: its last lines go on with them, so they never stand on a page without the song.
    const exchange::Songbook book = exchange::LayOutSongbook(cp1251("КИНО"), songs, {30, 12, 12, 4});
    // The diagrams list each chord once, in order of first use: Am, C, Dm, E, two to a row of four
    // lines. The song's 6 rows, a blank and 8 diagram rows make 15, over 12.
    ASSERT_EQ(book.pages.size(), 5u);
    EXPECT_EQ(shown(book.pages[2]), (std::vector<std::string>{"H:ЗВЕЗДА", "L:", "C:Am  C", "L:Белый снег"}));
    EXPECT_EQ(shown(book.pages[3]), (std::vector<std::string>{"C:Dm E Am", "L:Серая", "L:", "D:Am C", "D:", "D:", "D:",
                                                              "D:Dm E", "D:", "D:", "D:"}));
    EXPECT_EQ(shown(book.pages[4]), (std::vector<std::string>{"H:КУКУШКА", "L:", "L:Песен ещё"})); // no chords
    // Am C uses no German names, so its diagram line is not flagged.
    EXPECT_FALSE(book.pages[3].lines.at(3).germanNotation);
    const exchange::Songbook german
        = exchange::LayOutSongbook(cp1251("КИНО"), {song("ЗВЕЗДА", "Hm G\r\nслова\r\n")}, {30, 20, 12, 4});
    EXPECT_EQ(shown(german.pages[2]).at(5), "D:Hm G");
    // A song using H is flagged for German notation in its diagram lines.
    EXPECT_TRUE(german.pages[2].lines.at(5).germanNotation);
}

TEST(Songbook, ASongIsPrintedAsItIsPlayedWithItsCapoUnderTheTitle)
{
    // Kept at +2 with capo 2: it sounds a tone up and is read in the stored key's shapes.
    const std::vector<song::Song> songs = {song("ЗВЕЗДА", "Am  C\r\nБелый снег\r\n"), song("КУКУШКА", "Em G\r\nПесен\r\n")};
    const exchange::Songbook book
        = exchange::LayOutSongbook(cp1251("СБОРНИК"), songs, {30, 30, 12, 4}, {{2, 2}, {2, 0}});
    // The chord shapes shift by the first number less the capo. ЗВЕЗДА is at 2−2=0, so it stays Am
    // C. КУКУШКА is at 2−0=+2, so Em G becomes F#m A and no capo line is shown. The diagrams
    // follow the printed shapes.
    EXPECT_EQ(shown(book.pages[2]), (std::vector<std::string>{"H:ЗВЕЗДА", "I:Каподастр 2", "L:", "C:Am  C",
                                                              "L:Белый снег", "L:", "D:Am C", "D:", "D:", "D:", "L:",
                                                              "H:КУКУШКА", "L:", "C:F#m A", "L:Песен", "L:",
                                                              "D:F#m A", "D:", "D:", "D:"}));
    // A capo of 3 alone shifts the shapes by −3: Am becomes F#m and C becomes A.
    const exchange::Songbook capoOnly = exchange::LayOutSongbook(cp1251("СБОРНИК"), {songs[0]}, {30, 30}, {{0, 3}});
    EXPECT_EQ(shown(capoOnly.pages[2]),
              (std::vector<std::string>{"H:ЗВЕЗДА", "I:Каподастр 3", "L:", "C:F#m A", "L:Белый снег"}));
}

TEST(Songbook, ALineWiderThanThePageBreaksWithItsChordsOverTheirLetters)
{
    const exchange::Songbook book = exchange::LayOutSongbook(
        "G", {song("T", "Am           Dm          E7\r\nВетер гонит тучи над рекой\r\n")}, {20, 20});
    // E7 stood over the last letter of "рекой", and still does.
    EXPECT_EQ(shown(book.pages[2]), (std::vector<std::string>{"H:T", "L:", "C:Am           Dm", "L:Ветер гонит тучи над",
                                                              "C:      E7", "L:  рекой"}));
}

} // namespace
