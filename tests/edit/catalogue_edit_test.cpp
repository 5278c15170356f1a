/*
 * Tests the group-editing commands (rename, delete, merge and move song) against a catalogue built
 * from three XML files in a temporary folder. Each test runs twice: once with the tables linked
 * and the groups table positioned on ДДТ, and once with every record in view. open() writes the
 * files and reopens the catalogue, the commands run on it, and groups(), songs() and albums()
 * close the tables and read a file's rows back. Refused commands must leave none of the three
 * datasets holding changes, and the last test follows play settings and a named set through each
 * command.
 */
#include "edit/catalogue_edit.h"

#include "common/catalogue_fixture.h"
#include "song/codepage.h"
#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <tuple>
#include <memory>

namespace {

using edit::Refusal;

// КИНО has two songs, АЛИСА one and ДДТ three. ЗВЕЗДА and КУКУШКА appear under both КИНО and ДДТ,
// which the move and merge cases rely on.
const std::vector<std::string> kGroups = {"КИНО", "АЛИСА", "ДДТ"};
const std::vector<SongRow> kSongs = {
    {"КИНО", "ЗВЕЗДА", "Звезда по имени Солнце", "Рок", "1989", "Am C"},
    {"АЛИСА", "ТРАССА Е-95", "Шабаш", "Рок", "1991", "Em"},
    {"КИНО", "КУКУШКА", "Чёрный альбом", "Рок", "1990", "Dm"},
    {"ДДТ", "ОСЕНЬ", "Актриса Весна", "Рок", "1992", "Am"},
    {"ДДТ", "КУКУШКА", "Неизвестный альбом", "Рок", "2000", "Dm"},
    {"ДДТ", "ЗВЕЗДА", "Чёрный альбом", "Рок", "2001", "other"},
};
// "Чёрный альбом" is listed under both КИНО and ДДТ with different years, so one album name
// belongs to two groups.
const std::vector<AlbumRow> kAlbums = {
    {"КИНО", "Звезда по имени Солнце", "1989"},
    {"КИНО", "Чёрный альбом", "1990"},
    {"ДДТ", "Актриса Весна", "1992"},
    {"ДДТ", "Чёрный альбом", "1985"},
};

// A catalogue in a temporary folder, opened as the main window keeps it (songs and albums linked
// to the groups) or as the command line does (every record in view).
class CatalogueEdit : public ::testing::TestWithParam<bool> {
protected:
    TempDir dir;
    std::unique_ptr<store::Catalogue> cat;

    void SetUp() override { open(kGroups, kSongs, kAlbums); }

    void open(const std::vector<std::string>& groups, const std::vector<SongRow>& songs,
              const std::vector<AlbumRow>& albums)
    {
        // The previous catalogue is released before its files are overwritten.
        cat.reset();
        WriteGroups(dir.file("Groop.xml"), groups);
        WriteSongs(dir.file("Soong.xml"), songs);
        WriteAlbums(dir.file("AlboomList.xml"), albums);
        cat = std::make_unique<store::Catalogue>();
        cat->AppDir = dir.dir();
        cat->OpenGroups();
        cat->OpenAlbums();
        cat->OpenSongs();
        // In the linked run the groups table is positioned on ДДТ, so every command runs while
        // another group is current.
        if (GetParam()) {
            cat->LinkTables();
            cat->LocateGroup(cp("ДДТ"));
        }
    }
    // The three files after the tables are closed.
    std::vector<std::string> groups() { return saved("Groop.xml"); }
    std::vector<std::string> songs() { return saved("Soong.xml"); }
    std::vector<std::string> albums() { return saved("AlboomList.xml"); }
    std::vector<std::string> saved(const char* name)
    {
        // The rows are read only after CloseTables, and each expectation shows one record as its
        // fields joined with "|".
        cat->CloseTables();
        return ReadRows(dir.file(name));
    }
};

// The two instantiations are named Linked and AllRecords after the bool parameter.
INSTANTIATE_TEST_SUITE_P(LinkedOrNot, CatalogueEdit, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Linked" : "AllRecords"; });

TEST_P(CatalogueEdit, RenameCarriesSongsAndAlbumsAndUpperCases)
{
    // The new name comes back upper-cased. songs and albums count the rows rewritten, which is 2
    // of each for КИНО.
    const edit::RenameResult r = edit::RenameGroup(*cat, cp("КИНО"), cp("Кино-группа"));
    EXPECT_EQ(r.refusal, Refusal::None);
    EXPECT_EQ(r.to, cp("КИНО-ГРУППА"));
    EXPECT_EQ(r.songs, 2);
    EXPECT_EQ(r.albums, 2);
    if (GetParam()) // the linked songs show the renamed group's, where the groups table now stands
        EXPECT_EQ(cat->ClientDataSet2.RecordCount(), 2);
    // The renamed group keeps its place in the file, first of three.
    EXPECT_EQ(groups(), (std::vector<std::string>{"КИНО-ГРУППА", "АЛИСА", "ДДТ"}));
    EXPECT_EQ(songs()[0], "КИНО-ГРУППА|ЗВЕЗДА|Звезда по имени Солнце|Рок|1989|Am C");
    EXPECT_EQ(songs()[2], "КИНО-ГРУППА|КУКУШКА|Чёрный альбом|Рок|1990|Dm");
    EXPECT_EQ(albums()[1], "КИНО-ГРУППА|Чёрный альбом|1990");
    // A song of another group is left untouched.
    EXPECT_EQ(songs()[1], "АЛИСА|ТРАССА Е-95|Шабаш|Рок|1991|Em");
}

TEST_P(CatalogueEdit, RefusalsChangeNothing)
{
    struct Case {
        const char* name;
        std::function<Refusal()> run;
        Refusal expected;
    };
    store::Catalogue& c = *cat;
    // The cases show that names are compared without case and with surrounding spaces trimmed, so
    // " алиса " collides with АЛИСА. Empty or all-space names and names holding ESC, a tab or a
    // line break are each refused with their own reason.
    const Case cases[] = {
        {"rename to a taken name", [&] { return edit::RenameGroup(c, cp("КИНО"), cp("алиса")).refusal; }, Refusal::NameTaken},
        {"rename to nothing", [&] { return edit::RenameGroup(c, cp("КИНО"), "").refusal; }, Refusal::EmptyName},
        {"rename to spaces", [&] { return edit::RenameGroup(c, cp("КИНО"), "   ").refusal; }, Refusal::EmptyName},
        {"rename to a taken name with spaces around", [&] { return edit::RenameGroup(c, cp("КИНО"), cp(" алиса ")).refusal; },
         Refusal::NameTaken},
        {"rename with ESC", [&] { return edit::RenameGroup(c, cp("КИНО"), "A\x1B]0;X\x07").refusal; }, Refusal::BadCharacters},
        {"rename with a tab", [&] { return edit::RenameGroup(c, cp("КИНО"), "A\tB").refusal; }, Refusal::BadCharacters},
        {"rename with a line break", [&] { return edit::RenameGroup(c, cp("КИНО"), "A\nB").refusal; }, Refusal::BadCharacters},
        {"rename a missing group", [&] { return edit::RenameGroup(c, cp("АУКЦЫОН"), "X").refusal; }, Refusal::NoGroup},
        {"delete a missing group", [&] { return edit::DeleteGroup(c, cp("кино")).refusal; }, Refusal::NoGroup},
        {"merge into itself", [&] { return edit::MergeGroups(c, cp("КИНО"), cp("КИНО")).refusal; }, Refusal::SameGroup},
        {"merge into a missing group", [&] { return edit::MergeGroups(c, cp("КИНО"), cp("X")).refusal; }, Refusal::NoGroup},
        {"move onto a taken title", [&] { return edit::MoveSong(c, cp("КИНО"), cp("КУКУШКА"), cp("ДДТ")).refusal; },
         Refusal::TitleTaken},
        {"move a missing song", [&] { return edit::MoveSong(c, cp("КИНО"), cp("ОСЕНЬ"), cp("ДДТ")).refusal; },
         Refusal::NoSong},
        {"move within its group", [&] { return edit::MoveSong(c, cp("КИНО"), cp("ЗВЕЗДА"), cp("КИНО")).refusal; },
         Refusal::SameGroup},
    };
    // The cases share one catalogue. After each refusal none of the three datasets may hold
    // changes, and a refusal that did change something could also upset the cases after it.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.run(), k.expected);
        EXPECT_FALSE(cat->ClientDataSet1.HoldsChanges() || cat->ClientDataSet2.HoldsChanges() ||
                     cat->ClientDataSet3.HoldsChanges());
    }
}

TEST_P(CatalogueEdit, RenameToItsOwnNameChangesNothing)
{
    // Upper-casing "кино" gives back the current name, so the rename succeeds with zero songs
    // rewritten and leaves the groups table unchanged.
    const edit::RenameResult r = edit::RenameGroup(*cat, cp("КИНО"), cp("кино"));
    EXPECT_EQ(r.refusal, Refusal::None);
    EXPECT_EQ(r.songs, 0);
    EXPECT_FALSE(cat->ClientDataSet1.HoldsChanges());
}

TEST_P(CatalogueEdit, DeleteRemovesTheGroupWithItsSongsAndAlbums)
{
    // CountGroup reports what a delete would remove: ДДТ has 3 songs and 2 albums.
    EXPECT_EQ(edit::CountGroup(*cat, cp("ДДТ")).songs, 3);
    EXPECT_EQ(edit::CountGroup(*cat, cp("ДДТ")).albums, 2);
    const edit::DeleteResult r = edit::DeleteGroup(*cat, cp("ДДТ"));
    EXPECT_EQ(r.refusal, Refusal::None);
    // titles lists the deleted songs' titles in file order.
    EXPECT_EQ(r.titles, (std::vector<std::string>{cp("ОСЕНЬ"), cp("КУКУШКА"), cp("ЗВЕЗДА")}));
    EXPECT_EQ(r.albums, 2);
    EXPECT_EQ(groups(), (std::vector<std::string>{"КИНО", "АЛИСА"}));
    // Six songs minus ДДТ's three leaves three.
    EXPECT_EQ(songs().size(), 3u);
    EXPECT_EQ(albums(), (std::vector<std::string>{"КИНО|Звезда по имени Солнце|1989", "КИНО|Чёрный альбом|1990"}));
}

TEST_P(CatalogueEdit, DeleteOfAGroupWithoutRecordsAndOfEverySong)
{
    // Deleting a group with no songs returns an empty title list. Deleting the group that holds
    // every song leaves both the groups and songs files empty.
    open({"ПУСТАЯ", "ВСЁ"}, {{"ВСЁ", "А", "", "", "", "1"}, {"ВСЁ", "Б", "", "", "", "2"}}, {});
    EXPECT_EQ(edit::DeleteGroup(*cat, cp("ПУСТАЯ")).titles.size(), 0u);
    EXPECT_EQ(edit::DeleteGroup(*cat, cp("ВСЁ")).titles.size(), 2u);
    EXPECT_EQ(groups(), std::vector<std::string>{});
    EXPECT_EQ(songs(), std::vector<std::string>{});
}

TEST_P(CatalogueEdit, MergeKeepsTakenTitlesUnderVersionSuffixesAndAlbumsOnce)
{
    open({"КИНО", "KINO"},
         {
             {"КИНО", "ЗВЕЗДА", "Звезда", "Рок", "1989", "one"},
             {"KINO", "ЗВЕЗДА", "Звезда", "Рок", "1989", "two"},      // taken, other text: VER.1
             {"КИНО", "ЗВЕЗДА VER.1", "Звезда", "Рок", "1989", "x"},  // so VER.1 is taken too: VER.2
             {"KINO", "КУКУШКА", "Звезда", "Рок", "1990", "same"},    // taken with its very text: dropped
             {"КИНО", "КУКУШКА", "Чёрный", "Рок", "1990", "same"},
             {"KINO", "ГРУППА КРОВИ", "Группа крови", "Рок", "1988", "Am"}, // free title: moved as it is
         },
         {{"KINO", "Звезда", "1989"}, {"KINO", "Группа крови", "1988"}, {"КИНО", "Звезда", "1999"}});
    // KINO is merged into КИНО: the source group is removed and the target keeps its name.
    const edit::MergeResult r = edit::MergeGroups(*cat, "KINO", cp("КИНО"));
    ASSERT_EQ(r.refusal, Refusal::None);
    // moved lists only the songs that land under the target: the renamed ЗВЕЗДА and the free
    // ГРУППА КРОВИ.
    ASSERT_EQ(r.moved.size(), 2u);
    EXPECT_EQ(r.moved[0].to, cp("ЗВЕЗДА VER.2"));
    EXPECT_EQ(r.moved[1].to, cp("ГРУППА КРОВИ"));
    // КУКУШКА is dropped because its last field matches the target's song, even though its album
    // differs.
    EXPECT_EQ(r.dropped, std::vector<std::string>{cp("КУКУШКА")});
    EXPECT_EQ(r.albumsMoved, 1);
    // The album Звезда is listed under both groups, so it counts as shared and the target's 1999
    // entry is kept. Группа крови is moved.
    EXPECT_EQ(r.albumsShared, 1);
    EXPECT_EQ(groups(), std::vector<std::string>{"КИНО"});
    // Songs keep their file positions, with only the group and, where needed, the title rewritten.
    // The dropped КУКУШКА leaves no row behind.
    EXPECT_EQ(songs(), (std::vector<std::string>{
                           "КИНО|ЗВЕЗДА|Звезда|Рок|1989|one",
                           "КИНО|ЗВЕЗДА VER.2|Звезда|Рок|1989|two",
                           "КИНО|ЗВЕЗДА VER.1|Звезда|Рок|1989|x",
                           "КИНО|КУКУШКА|Чёрный|Рок|1990|same",
                           "КИНО|ГРУППА КРОВИ|Группа крови|Рок|1988|Am",
                       }));
    EXPECT_EQ(albums(), (std::vector<std::string>{"КИНО|Группа крови|1988", "КИНО|Звезда|1999"}));
}

TEST_P(CatalogueEdit, MoveTakesTheSongAndItsAlbumWhereTheTargetLacksIt)
{
    // Only КИНО's two songs and ДДТ's ОСЕНЬ are loaded, so neither move meets a taken title.
    open(kGroups, {kSongs[0], kSongs[2], kSongs[3]}, kAlbums);
    // АЛИСА has no "Звезда по имени Солнце" album, so a copy with the song's year 1989 is appended
    // to the album list.
    const edit::MoveResult first = edit::MoveSong(*cat, cp("КИНО"), cp("ЗВЕЗДА"), cp("АЛИСА"));
    EXPECT_EQ(first.refusal, Refusal::None);
    EXPECT_TRUE(first.albumAdded);
    // The target lists that album already, with its own year.
    const edit::MoveResult second = edit::MoveSong(*cat, cp("КИНО"), cp("КУКУШКА"), cp("ДДТ"));
    EXPECT_EQ(second.refusal, Refusal::None);
    EXPECT_FALSE(second.albumAdded);
    // The moved songs keep their order in the file, and only their group field changes.
    EXPECT_EQ(songs(), (std::vector<std::string>{"АЛИСА|ЗВЕЗДА|Звезда по имени Солнце|Рок|1989|Am C",
                                                 "ДДТ|КУКУШКА|Чёрный альбом|Рок|1990|Dm",
                                                 "ДДТ|ОСЕНЬ|Актриса Весна|Рок|1992|Am"}));
    EXPECT_EQ(albums(), (std::vector<std::string>{"КИНО|Звезда по имени Солнце|1989", "КИНО|Чёрный альбом|1990",
                                                  "ДДТ|Актриса Весна|1992", "ДДТ|Чёрный альбом|1985",
                                                  "АЛИСА|Звезда по имени Солнце|1989"}));
}

} // namespace

namespace {

// What the play settings and a set say of the songs after each command: "GROUP|TITLE capo N" for
// every song given, and the set's songs in order.
TEST_P(CatalogueEdit, PlaySettingsAndSetsFollowEveryCommand)
{
    // Returns the stored capo, or -1 when no play settings are kept under that group and title.
    auto played = [&](const char* group, const char* title) {
        const std::optional<store::PlayState> s = cat->Play().Find(cp(group), cp(title));
        return s ? s->capo : -1;
    };
    // Reads the set "Вечер" back as UTF-8 "GROUP|TITLE" strings in set order.
    auto setSongs = [&] {
        std::vector<std::string> out;
        for (const store::SetSong& s : cat->Sets().Find(cp("Вечер"))->songs)
            out.push_back(song::Cp1251ToUtf8(s.group + "|" + s.title));
        return out;
    };
    ASSERT_EQ(cat->Sets().Create(cp("Вечер")), "");
    // Each song gets a distinct capo (2, 3 or 4) so the checks below can tell whose settings ended
    // up where.
    for (const auto& [group, title, capo] : {std::tuple{"КИНО", "ЗВЕЗДА", 2}, {"КИНО", "КУКУШКА", 3}, {"ДДТ", "ОСЕНЬ", 4}}) {
        store::PlayState state;
        state.capo = capo;
        cat->Play().Set(cp(group), cp(title), state);
        cat->Sets().Add(cp("Вечер"), {cp(group), cp(title)});
    }

    // "кино 2" is upper-cased to КИНО 2. The settings move to the new name and none remain under
    // the old one.
    ASSERT_EQ(edit::RenameGroup(*cat, cp("КИНО"), cp("кино 2")).refusal, Refusal::None);
    EXPECT_EQ(played("КИНО 2", "ЗВЕЗДА"), 2);
    EXPECT_EQ(played("КИНО", "ЗВЕЗДА"), -1);
    EXPECT_EQ(setSongs(), (std::vector<std::string>{"КИНО 2|ЗВЕЗДА", "КИНО 2|КУКУШКА", "ДДТ|ОСЕНЬ"}));

    // Moving a song carries its capo of 4 to the new group, and its place in the set is kept.
    ASSERT_EQ(edit::MoveSong(*cat, cp("ДДТ"), cp("ОСЕНЬ"), cp("АЛИСА")).refusal, Refusal::None);
    EXPECT_EQ(played("АЛИСА", "ОСЕНЬ"), 4);
    EXPECT_EQ(setSongs(), (std::vector<std::string>{"КИНО 2|ЗВЕЗДА", "КИНО 2|КУКУШКА", "АЛИСА|ОСЕНЬ"}));

    // ДДТ holds ЗВЕЗДА with another text (it becomes "ЗВЕЗДА VER.1") and КУКУШКА with the same.
    ASSERT_EQ(edit::MergeGroups(*cat, cp("КИНО 2"), cp("ДДТ")).refusal, Refusal::None);
    // The source's ЗВЕЗДА, renamed to ЗВЕЗДА VER.1, keeps its capo of 2.
    EXPECT_EQ(played("ДДТ", "ЗВЕЗДА VER.1"), 2);
    EXPECT_EQ(played("ДДТ", "КУКУШКА"), -1); // the target's own song keeps its own settings
    // The set entry for the dropped КУКУШКА now points at the target's own song.
    EXPECT_EQ(setSongs(), (std::vector<std::string>{"ДДТ|ЗВЕЗДА VER.1", "ДДТ|КУКУШКА", "АЛИСА|ОСЕНЬ"}));

    // Deleting a group removes its songs' play settings and drops those songs from the set.
    ASSERT_EQ(edit::DeleteGroup(*cat, cp("АЛИСА")).refusal, Refusal::None);
    EXPECT_EQ(played("АЛИСА", "ОСЕНЬ"), -1);
    EXPECT_EQ(setSongs(), (std::vector<std::string>{"ДДТ|ЗВЕЗДА VER.1", "ДДТ|КУКУШКА"}));
}

} // namespace
