// Sets, favourites and recent songs kept in SetList.xml: what the file holds, the names a set may
// take, and how the sets follow the catalogue's changes.

#include "store/catalogue.h"
#include "store/set_list.h"

#include "common/catalogue_fixture.h"
#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

using store::SetList;
using store::SetSong;

namespace {

// Builds a set entry with both names passed through cp, as every other call into the set list here
// does.
SetSong song(const char* group, const char* title) { return SetSong{cp(group), cp(title)}; }

// The set's songs as "GROUP - TITLE" lines in UTF-8, as the sets window lists them.
std::string listed(SetList& sets, const char* name)
{
    // A missing set returns a marker text, not an empty string. That way a vanished set is told
    // apart from an empty one in a failure message.
    const store::SongSet* set = sets.Find(cp(name));
    if (!set)
        return "(нет)";
    std::string out;
    for (const SetSong& s : set->songs)
        out += song::Cp1251ToUtf8(s.group) + " - " + song::Cp1251ToUtf8(s.title) + "\n";
    return out;
}

// Each name is followed by ';', so every expected list below ends with one.
std::string utf8(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += song::Cp1251ToUtf8(n) + ";";
    return out;
}

// SetName, Position, Groop, Soong and Lost: one set is spread over several rows that share a
// SetName.
const char* const kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n"
    "<FIELD attrname=\"SetName\" fieldtype=\"string\" WIDTH=\"100\"/>\n"
    "<FIELD attrname=\"Position\" fieldtype=\"string\" WIDTH=\"5\"/>\n"
    "<FIELD attrname=\"Groop\" fieldtype=\"string\" WIDTH=\"100\"/>\n"
    "<FIELD attrname=\"Soong\" fieldtype=\"string\" WIDTH=\"100\"/>\n"
    "<FIELD attrname=\"Lost\" fieldtype=\"string\" WIDTH=\"5\"/>\n"
    "</FIELDS><PARAMS/></METADATA><ROWDATA>\n";

std::string file(const std::string& rows) { return kHeader + rows + "</ROWDATA></DATAPACKET>\n"; }

class SetListFile : public ::testing::Test {
public:
    TempDir dir;
    std::string path = dir.file("SetList.xml");

    SetList open()
    {
        SetList s;
        s.SetPath(path);
        return s;
    }
};

TEST_F(SetListFile, KeepsOrderAndDuplicatesAcrossASaveAndIsCreatedOnlyWhenNeeded)
{
    SetList s = open();
    // Favourites and Recent exist from the start, and saving only them creates no file.
    EXPECT_EQ(utf8(s.Names()), "Избранное;Недавние;");
    s.Save();
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_EQ(s.Create(cp("Вечер у костра")), "");
    for (const SetSong& x : {song("КИНО", "ЗВЕЗДА"), song("ДДТ", "ОСЕНЬ"), song("КИНО", "ЗВЕЗДА"), song("АРИЯ", "ЗАКАТ")})
        ASSERT_TRUE(s.Add(cp("ВЕЧЕР У КОСТРА"), x)); // the name's letter case does not matter
    // The songs start as ЗВЕЗДА, ОСЕНЬ, ЗВЕЗДА, ЗАКАТ. Moving index 3 to 0 gives ЗАКАТ, ЗВЕЗДА,
    // ОСЕНЬ, ЗВЕЗДА. Removing index 2 takes out ОСЕНЬ, which leaves three songs, so index 3 is out
    // of range for both calls that follow.
    ASSERT_TRUE(s.Move(cp("Вечер у костра"), 3, 0));
    ASSERT_TRUE(s.Remove(cp("Вечер у костра"), 2));
    EXPECT_FALSE(s.Remove(cp("Вечер у костра"), 3));
    EXPECT_FALSE(s.Move(cp("Вечер у костра"), 0, 3));
    s.Save();
    // Each set is written with a Position 0 row without a song, then its songs from Position 1.
    // The set name keeps the letter case it was created with.
    EXPECT_EQ(TempDir::read(path),
              file("<ROW SetName=\"Избранное\" Position=\"0\"/>\n"
                   "<ROW SetName=\"Недавние\" Position=\"0\"/>\n"
                   "<ROW SetName=\"Вечер у костра\" Position=\"0\"/>\n"
                   "<ROW SetName=\"Вечер у костра\" Position=\"1\" Groop=\"АРИЯ\" Soong=\"ЗАКАТ\"/>\n"
                   "<ROW SetName=\"Вечер у костра\" Position=\"2\" Groop=\"КИНО\" Soong=\"ЗВЕЗДА\"/>\n"
                   "<ROW SetName=\"Вечер у костра\" Position=\"3\" Groop=\"КИНО\" Soong=\"ЗВЕЗДА\"/>\n"));

    SetList again = open();
    EXPECT_EQ(utf8(again.Names()), "Избранное;Недавние;Вечер у костра;");
    EXPECT_EQ(listed(again, "вечер у костра"), "АРИЯ - ЗАКАТ\nКИНО - ЗВЕЗДА\nКИНО - ЗВЕЗДА\n");
}

TEST_F(SetListFile, ReadsRowsInPositionOrderWhateverTheirOrderInTheFile)
{
    // Rows are given out of order. The unreadable Position "x" sorts after every number, which
    // puts Д - 5 last. Урок has no Position 0 row, yet it is still read as a set.
    TempDir::write(path, file("<ROW SetName=\"Урок\" Position=\"3\" Groop=\"В\" Soong=\"3\"/>\n"
                              "<ROW SetName=\"Урок\" Position=\"1\" Groop=\"А\" Soong=\"1\"/>\n"
                              "<ROW SetName=\"Избранное\" Position=\"1\" Groop=\"Г\" Soong=\"4\"/>\n"
                              "<ROW SetName=\"Урок\" Position=\"x\" Groop=\"Д\" Soong=\"5\"/>\n"
                              "<ROW SetName=\"Урок\" Position=\"2\" Groop=\"Б\" Soong=\"2\"/>\n"));
    SetList s = open();
    EXPECT_EQ(utf8(s.Names()), "Избранное;Недавние;Урок;");
    EXPECT_EQ(listed(s, "Урок"), "А - 1\nБ - 2\nВ - 3\nД - 5\n");
    EXPECT_EQ(listed(s, "Избранное"), "Г - 4\n");
}

TEST_F(SetListFile, NamesAreUniqueIgnoringCaseAndAtMostAHundredCharacters)
{
    std::string hundred;
    // One hundred copies of a single letter: the limit counts characters, so 100 letters are
    // accepted and 101 are refused.
    for (int i = 0; i < 100; ++i)
        hundred += "я";
    struct Case {
        std::string name;
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"Репетиция", ""},
        {"  Урок  ", ""},
        {hundred, ""},
        {hundred + "я", "Название сборника длиннее 100 знаков."},
        {"", "Введите название сборника."},
        {"   ", "Введите название сборника."},
        {"РЕПЕТИЦИЯ", "Сборник с таким названием уже есть."},
        {"урок", "Сборник с таким названием уже есть."},
        {"избранное", "Сборник с таким названием уже есть."},
        {"Недавние", "Сборник с таким названием уже есть."},
        {"Два\tслова", "В названии сборника есть недопустимые знаки."},
    };
    SetList s = open();
    for (const Case& c : cases)
        EXPECT_EQ(s.Create(cp(c.name)), c.problem) << c.name;
    // Names keep their creation order, and "  Урок  " is stored without its outer spaces.
    EXPECT_EQ(utf8(s.Names()), "Избранное;Недавние;Репетиция;Урок;" + hundred + ";");

    EXPECT_EQ(s.Rename(cp("Урок"), cp("РЕПЕТИЦИЯ")), "Сборник с таким названием уже есть.");
    // A set may take its own name in other letters, and the new case is kept.
    EXPECT_EQ(s.Rename(cp("Урок"), cp("УРОК")), ""); // its own name in other letters
    EXPECT_EQ(s.Rename(cp("Избранное"), cp("Любимые")), "Этот сборник нельзя переименовать.");
    EXPECT_FALSE(s.Delete(cp("Избранное")));
    EXPECT_FALSE(s.Delete(cp("Недавние")));
    EXPECT_TRUE(s.Delete(cp("репетиция")));
    EXPECT_EQ(utf8(s.Names()), "Избранное;Недавние;УРОК;" + hundred + ";");
}

TEST_F(SetListFile, FollowsSongRenamesAndCountsDeletedSongsUntilShown)
{
    struct Case {
        const char* what;
        std::function<void(SetList&)> change;
        std::string evening;
        int lost;
    };
    const std::vector<Case> cases = {
        {"song renamed", [](SetList& s) { s.RenameSong(cp("КИНО"), cp("ЗВЕЗДА"), cp("ЗВЕЗДА ПО ИМЕНИ СОЛНЦЕ")); },
         "КИНО - ЗВЕЗДА ПО ИМЕНИ СОЛНЦЕ\nДДТ - ОСЕНЬ\nКИНО - ЗВЕЗДА ПО ИМЕНИ СОЛНЦЕ\nКИНО - ПАЧКА\n", 0},
        {"song deleted", [](SetList& s) { s.DropSong(cp("КИНО"), cp("ЗВЕЗДА")); }, "ДДТ - ОСЕНЬ\nКИНО - ПАЧКА\n", 2},
        {"group renamed", [](SetList& s) { s.RenameGroup(cp("КИНО"), cp("ГРУППА КИНО")); },
         "ГРУППА КИНО - ЗВЕЗДА\nДДТ - ОСЕНЬ\nГРУППА КИНО - ЗВЕЗДА\nГРУППА КИНО - ПАЧКА\n", 0},
        {"song moved", [](SetList& s) { s.MoveSong(cp("КИНО"), cp("ПАЧКА"), cp("ЦОЙ")); },
         "КИНО - ЗВЕЗДА\nДДТ - ОСЕНЬ\nКИНО - ЗВЕЗДА\nЦОЙ - ПАЧКА\n", 0},
        {"group dropped", [](SetList& s) { s.DropGroup(cp("КИНО")); }, "ДДТ - ОСЕНЬ\n", 3},
        {"another song deleted", [](SetList& s) { s.DropSong(cp("ДДТ"), cp("ДОЖДЬ")); },
         "КИНО - ЗВЕЗДА\nДДТ - ОСЕНЬ\nКИНО - ЗВЕЗДА\nКИНО - ПАЧКА\n", 0},
    };
    for (const Case& c : cases) {
        // Each case starts from no file. The set is saved once before the change, so the second
        // save must rewrite rows that are already on disk.
        std::filesystem::remove(path);
        {
            SetList s = open();
            s.Create(cp("Вечер"));
            for (const SetSong& x : {song("КИНО", "ЗВЕЗДА"), song("ДДТ", "ОСЕНЬ"), song("КИНО", "ЗВЕЗДА"), song("КИНО", "ПАЧКА")})
                s.Add(cp("Вечер"), x);
            s.Save();
            c.change(s);
            s.Save();
        }
        SetList s = open();
        EXPECT_EQ(listed(s, "Вечер"), c.evening) << c.what;
        // The lost count is the number of entries removed: both copies of ЗВЕЗДА make 2, and the
        // three КИНО rows make 3. TakeLost hands the count over and clears it, so after a save a
        // fresh read finds 0.
        EXPECT_EQ(s.TakeLost(cp("Вечер")), c.lost) << c.what;
        s.Save();
        EXPECT_EQ(open().TakeLost(cp("Вечер")), 0) << c.what << ": counted once";
    }
}

TEST_F(SetListFile, RecentSongsKeepTheLastThirtyNewestFirstAndFavouritesNoTwins)
{
    SetList s = open();
    for (int i = 1; i <= 31; ++i)
        s.Opened(SetSong{"G", std::to_string(i)});
    // 31 openings keep 31 down to 2, and 1 falls off the end at thirty. Opening 5 again moves it
    // to the front and drops its older place, so the list stays at thirty.
    s.Opened(SetSong{"G", "5"});
    // Recent cannot be edited by hand, neither added to nor removed from.
    EXPECT_FALSE(s.Add(store::RecentName(), SetSong{"G", "x"}));
    EXPECT_FALSE(s.Remove(store::RecentName(), 0));
    s.Save();
    const std::vector<SetSong>& recent = open().Find(store::RecentName())->songs;
    std::string titles;
    for (const SetSong& x : recent)
        titles += x.title + " ";
    EXPECT_EQ(titles, "5 31 30 29 28 27 26 25 24 23 22 21 20 19 18 17 16 15 14 13 12 11 10 9 8 7 6 4 3 2 ");

    EXPECT_TRUE(s.AddFavourite(SetSong{"G", "1"}));
    // A second identical favourite is refused, and the count stays at one.
    EXPECT_FALSE(s.AddFavourite(SetSong{"G", "1"}));
    EXPECT_EQ(s.Find(store::FavouritesName())->songs.size(), 1u);
}

TEST_F(SetListFile, TheSetAddedToLastIsOfferedFirst)
{
    SetList s = open();
    s.Create(cp("А"));
    s.Create(cp("Б"));
    s.Create(cp("В"));
    s.Add(cp("б"), song("КИНО", "ЗВЕЗДА"));
    // Here the set added to last comes first, then Favourites, then the other sets in creation
    // order. The first place follows the set through a rename.
    EXPECT_EQ(utf8(s.Targets()), "Б;Избранное;А;В;");
    s.Rename(cp("Б"), cp("Бис"));
    EXPECT_EQ(utf8(s.Targets()), "Бис;Избранное;А;В;");
}

TEST_F(SetListFile, ADamagedFileIsReportedOnceAndLeftAlone)
{
    // The last: no declaration and one broken byte, which read as code page 1251 would be written
    // back garbled.
    for (const std::string& bytes : {std::string("<DATAPACKET><ROWDATA>"),
                                     file("").replace(file("").find("SetName"), 7, "Name"),
                                     file("<ROW SetName=\"\xD0\x92\xFF\" Position=\"0\"/>\n").substr(file("").find('\n') + 1)}) {
        TempDir::write(path, bytes);
        SetList s = open();
        EXPECT_TRUE(s.TakeDamageReport());
        EXPECT_FALSE(s.TakeDamageReport());
        EXPECT_NE(s.Damage().find(path), std::string::npos) << s.Damage();
        // A damaged file gives no sets at all, not even the two built-in ones.
        EXPECT_TRUE(s.Names().empty());
        // Every change afterwards is refused or ignored, and the file keeps its damaged bytes.
        EXPECT_EQ(s.Create(cp("Урок")), "Файл сборников SetList.xml повреждён, сборники не изменяются.");
        EXPECT_FALSE(s.AddFavourite(song("КИНО", "ЗВЕЗДА")));
        s.Opened(song("КИНО", "ЗВЕЗДА"));
        s.DropSong(cp("КИНО"), cp("ЗВЕЗДА"));
        s.Save();
        EXPECT_EQ(TempDir::read(path), bytes);
    }
}

// Many sets: reading them, listing each and adding a song take time in proportion to the file.
TEST_F(SetListFile, ManySetsTakeTimeInProportionToTheirNumber)
{
    auto timed = [&](int n) {
        std::string rows;
        for (int i = 0; i < n; ++i) {
            const std::string name = "Set " + std::to_string(i);
            // Each set gets a Position 0 row and one song row, so n sets hold exactly n songs.
            rows += "<ROW SetName=\"" + name + "\" Position=\"0\"/>\n<ROW SetName=\"" + name
                    + "\" Position=\"1\" Groop=\"G\" Soong=\"S\"/>\n";
        }
        TempDir::write(path, file(rows));
        // The timer starts before open(), so reading the file is part of the measured time.
        const auto start = std::chrono::steady_clock::now();
        SetList s = open();
        size_t songs = 0;
        for (const std::string& name : s.Names()) {
            songs += s.Find(name)->songs.size();
            s.TakeLost(name);
        }
        // "set" in lower case still finds "Set n-1", since set names are matched ignoring case.
        EXPECT_TRUE(s.Add("set " + std::to_string(n - 1), SetSong{"G", "T"}));
        s.Save();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(songs, static_cast<size_t>(n));
        return seconds;
    };
    const double small = timed(3000);
    const double large = timed(30000);
    // Ten times the sets may take up to twenty times as long, plus half a second for noise.
    EXPECT_LT(large, 20 * small + 0.5) << small << " s for 3,000 sets, " << large << " s for 30,000";
}

TEST_F(SetListFile, IsWrittenWhenTheCatalogueClosesItsTables)
{
    store::Catalogue cat;
    cat.AppDir = dir.dir();
    cat.Sets().AddFavourite(song("КИНО", "ЗВЕЗДА"));
    // The favourite added through the catalogue is written out by CloseTables.
    cat.CloseTables();
    SetList again = open();
    EXPECT_EQ(listed(again, "Избранное"), "КИНО - ЗВЕЗДА\n");
}

} // namespace
