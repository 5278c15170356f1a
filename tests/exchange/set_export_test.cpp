// A set's songs gathered from the catalogue and written as numbered files or one text.

#include "exchange/set_export.h"
#include "store/catalogue.h"

#include "exchange_fixture.h"
#include "common/temp_dir.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

// A songs table linked to its groups, as the main window holds it, showing only "ДДТ".
struct LinkedSongs {
    // songs is a detail table whose master is groups through source. Only rows whose Groop matches
    // the current group row are visible.
    store::TClientDataSet groups, songs;
    store::TDataSource source{&groups};

    // Every song row is posted before the master link is set. Each posted row reaches the table
    // whatever its group. Linking and moving groups to its first row then narrows the view.
    explicit LinkedSongs(const std::vector<song::Song>& rows)
    {
        store::DefineGroupFields(groups);
        groups.CreateDataSet();
        for (const char* g : {"ДДТ", "КИНО"}) {
            groups.Insert();
            groups.FieldByName("Groop").SetAsString(cp1251(g));
            groups.Post();
        }
        store::DefineSongFields(songs);
        songs.CreateDataSet();
        const store::SongFields fields(songs);
        for (const song::Song& s : rows) {
            songs.Insert();
            fields.Write(songs, s);
            songs.Post();
        }
        songs.SetMasterSource(&source);
        songs.SetMasterFields("Groop");
        songs.SetIndexFieldNames("Groop");
        groups.First();
    }
};

// Builds a song from UTF-8 literals converted to cp1251, with the three middle fields left empty.
song::Song make(const char* group, const char* title, const char* text)
{
    return song::Song{cp1251(group), cp1251(title), "", "", "", cp1251(text)};
}

// SetSongs must look songs up by group and title across the whole table, not just the filtered
// view. Both КИНО songs are found though only ДДТ shows. The absent ДОЖДЬ is skipped, and the
// repeated ПАЧКА entry yields its song twice.
TEST(SetExport, GathersEverySongInSetOrderWhateverTheTableShows)
{
    LinkedSongs t({make("КИНО", "ЗВЕЗДА", "Am"), make("ДДТ", "ОСЕНЬ", "Dm"), make("КИНО", "ПАЧКА", "C")});
    const std::vector<store::SetSong> set = {{cp1251("КИНО"), cp1251("ПАЧКА")},
                                             {cp1251("ДДТ"), cp1251("ДОЖДЬ")},
                                             {cp1251("ДДТ"), cp1251("ОСЕНЬ")},
                                             {cp1251("КИНО"), cp1251("ПАЧКА")}};
    // Receives the number of set entries that matched no song: here one, ДОЖДЬ.
    int missing = 0;
    const std::vector<song::Song> songs = exchange::SetSongs(t.songs, set, &missing);
    std::string got;
    for (const song::Song& s : songs)
        got += utf8(s.group + "/" + s.title + "/" + s.text) + ";";
    EXPECT_EQ(got, "КИНО/ПАЧКА/C;ДДТ/ОСЕНЬ/Dm;КИНО/ПАЧКА/C;");
    EXPECT_EQ(missing, 1);
}

TEST(SetExport, FileNamesAreNumberedInSetOrder)
{
    struct Case {
        size_t count;
        std::string first, last;
    };
    // The number has at least two digits and widens to the digits of the count. For 120 songs it
    // becomes "001" … "120"; one song still gets "01".
    for (const Case& c : std::vector<Case>{{1, "01 ЗВЕЗДА.cho", "01 ЗВЕЗДА.cho"},
                                           {12, "01 ЗВЕЗДА.cho", "12 ЗВЕЗДА.cho"},
                                           {120, "001 ЗВЕЗДА.cho", "120 ЗВЕЗДА.cho"}}) {
        const std::vector<song::Song> songs(c.count, make("КИНО", "ЗВЕЗДА", ""));
        const std::vector<std::string> names = exchange::SetFileNames(songs, ".cho");
        ASSERT_EQ(names.size(), c.count);
        EXPECT_EQ(names.front(), c.first);
        EXPECT_EQ(names.back(), c.last);
    }
}

// A title longer than a file name takes is cut at a character boundary, and the songs after it
// are written too.
TEST(SetExport, ALongTitleIsCutToAFileNameAndTheRestAreWritten)
{
    TempDir dir;
    const std::vector<song::Song> songs = {make("КИНО", "ЗВЕЗДА", "Am"),
                                           song::Song{cp1251("КИНО"), std::string(150, '\x97'), "", "", "", "C"}, // "—" ×150
                                           make("ДДТ", "ОСЕНЬ", "Dm")};
    // Each of the 150 title bytes becomes a three-byte UTF-8 character. The name is cut so that no
    // character is split and ".cho" still ends it.
    const std::vector<std::string> names = exchange::SetFileNames(songs, ".cho");
    EXPECT_EQ(names[1].size(), 253u); // "02 ", 82 dashes of three bytes, ".cho"
    EXPECT_EQ(names[1].substr(0, 6), "02 \xE2\x80\x94");
    EXPECT_EQ(names[1].substr(names[1].size() - 4), ".cho");
    // One file is written per song under the names SetFileNames gives. Every name, the cut one
    // included, must exist afterward.
    exchange::ExportSetFolder(dir.dir(), songs, exchange::SongFormat::ChordPro);
    for (const std::string& name : names)
        EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
}

TEST(SetExport, TheTextFileHoldsTheNameAndEachSongUnderItsHeading)
{
    const std::vector<song::Song> songs = {make("КИНО", "ЗВЕЗДА", "Am C\r\nПесня\r\n"), make("ДДТ", "ОСЕНЬ", "Dm")};
    // The layout is the set name, a blank line, then for each song "n. group - title", a blank
    // line and its text. CR LF becomes LF, a blank line separates songs, and the bytes come out as
    // UTF-8.
    EXPECT_EQ(exchange::SetTextFileBytes(cp1251("Вечер"), songs),
              "Вечер\n\n1. КИНО - ЗВЕЗДА\n\nAm C\nПесня\n\n2. ДДТ - ОСЕНЬ\n\nDm\n");
}

} // namespace
