/*
 * Runs table-driven cases through maint::InstallUpdate and one case with a rejected file. Each
 * case builds a catalogue folder, writes its update records to a file and requires
 * ChooseUpdateFile to accept it. It then installs with a progress hook and checks the counts, the
 * callbacks and the report text. Last, it links and closes the tables and compares only the rows
 * each catalogue file gained. The second test shows that a file with other field names leaves the
 * edit empty, so the install reports no file and changes nothing.
 */
#include "maintenance/update_file.h"
#include "maintenance/update_installer.h"

#include "maintenance_fixture.h"

#include <gtest/gtest.h>

namespace {

struct InstallCase {
    const char* name;
    std::vector<std::string> groups;
    std::vector<SongRow> songs;
    std::vector<AlbumRow> albums;
    std::vector<SongRow> update;
    // In every case installed plus skipped equals the number of update records, which the report
    // line checked below relies on.
    int installed, skipped;
    // Records the catalogue files gain, in order, as "field|field|...".
    std::vector<std::string> newGroups, newAlbums, newSongs;
};

// Test listings name a case by its name, not by its bytes.
void PrintTo(const InstallCase& c, std::ostream* os) { *os << c.name; }

// 97 + 3 = 100 bytes, so appending " VER.1" would make the title longer than 100 bytes.
const std::string kLong100 = std::string(97, 'x') + "END"; // a title of exactly 100 bytes

const InstallCase kCases[] = {
    {"PresentSongStillAddsItsMissingGroupAndAlbum",
     {}, {{"Кино", "Звезда", "Альбом", "рок", "1989", "Am C"}}, {},
     {{"Кино", "Звезда", "Альбом", "рок", "1989", "Am C"}},
     0, 1, {"Кино"}, {"Кино|Альбом|1989"}, {}},
    {"TitleWithAnotherTextGetsVersionOneThenTwo",
     {"G"}, {{"G", "T", "A", "s", "2000", "one"}, {"G", "T VER.1", "A", "s", "2000", "two"}}, {{"G", "A", "2000"}},
     {{"G", "T", "A", "s", "2000", "three"}, {"G", "T", "A", "s", "2000", "two"}},
     1, 1, {}, {}, {"G|T VER.2|A|s|2000|three"}},
    {"FirstSameTitleWithOtherTextRestartsWithSuffix",
     {"G"}, {{"G", "T", "A", "", "", "other"}, {"G", "T", "A", "", "", "mine"}}, {{"G", "A", ""}},
     {{"G", "T", "A", "", "", "mine"}},
     1, 0, {}, {}, {"G|T VER.1|A|||mine"}},
    {"SuffixedTitleWithTheSameTextIsSkipped",
     {"G"}, {{"G", "T", "A", "", "", "other"}, {"G", "T VER.1", "A", "", "", "mine"}}, {{"G", "A", ""}},
     {{"G", "T", "A", "", "", "mine"}},
     0, 1, {}, {}, {}},
    {"SameSongTwiceInOneFileInstallsOnce",
     {}, {}, {},
     {{"G", "T", "A", "", "", "x"}, {"G", "T", "A", "", "", "x"}},
     1, 1, {"G"}, {"G|A|"}, {"G|T|A|||x"}},
    {"GroupNamesDifferingInCaseAreDifferentGroups",
     {"Ветер"}, {{"Ветер", "Дорога", "А", "", "", "t"}}, {{"Ветер", "А", ""}},
     {{"ВЕТЕР", "ДОРОГА", "А", "", "", "t"}},
     1, 0, {"ВЕТЕР"}, {"ВЕТЕР|А|"}, {"ВЕТЕР|ДОРОГА|А|||t"}},
    {"JoinedKeysWithoutSeparatorMatch",
     {"A", "AB"}, {{"A", "BC", "X", "", "", "t"}}, {{"A", "BC", ""}},
     {{"AB", "C", "C", "", "", "t"}},
     0, 1, {}, {}, {}},
    {"SuffixOfAHundredByteTitleIsCut",
     {"G"}, {{"G", kLong100, "", "", "", "old"}}, {{"G", "", ""}},
     {{"G", kLong100, "", "", "", "new"}},
     1, 0, {}, {}, {"G|" + kLong100 + "||||new"}},
    {"EmptyAlbumIsAddedAsAnEmptyAlbumRecord",
     {"G"}, {}, {{"G", "X", ""}},
     {{"G", "T", "", "", "1999", "t"}},
     1, 0, {}, {"G||1999"}, {"G|T|||1999|t"}},
    {"EmptyUpdate", {"G"}, {}, {}, {}, 0, 0, {}, {}, {}},
};

class Installing : public ::testing::TestWithParam<InstallCase> {};

// Drops the first `before` rows, the ones the catalogue was written with, and leaves only the
// appended rows; `before` must not exceed the row count.
std::vector<std::string> tail(std::vector<std::string> all, size_t before)
{
    return {all.begin() + static_cast<long>(before), all.end()};
}

TEST_P(Installing, AddsWhatTheCatalogueLacksAndReports)
{
    const InstallCase& c = GetParam();
    CatalogueFolder f(c.groups, c.songs, c.albums);
    const std::string path = f.dir.file("update.xml");
    WriteSongs(path, c.update);
    store::TClientDataSet update;
    const maint::UpdateFileChoice choice = maint::ChooseUpdateFile(update, path);
    ASSERT_EQ(choice.outcome, maint::UpdateFileChoice::Outcome::Accepted);

    // gauge1 starts at -1 and is checked only for a non-empty update, where the last value on
    // gauge 1 must equal the record count.
    int gauge1 = -1, repaints = 0;
    maint::Progress progress;
    progress.setProgress = [&](int gauge, int value) { if (gauge == 1) gauge1 = value; };
    progress.repaint = [&] { ++repaints; };
    const maint::InstallResult r = maint::InstallUpdate(f.cat, update, choice.fileName, progress);
    EXPECT_FALSE(r.noFile);
    EXPECT_EQ(r.installed, c.installed);
    EXPECT_EQ(r.skipped, c.skipped);
    // Exactly one repaint per update record, skipped records included.
    EXPECT_EQ(repaints, static_cast<int>(c.update.size()));
    if (!c.update.empty())
        EXPECT_EQ(gauge1, static_cast<int>(c.update.size()));
    // The report counts records from the file as chosen (choice.records), not installed plus
    // skipped.
    EXPECT_EQ(u8(maint::InstallReport(r, choice.records)),
              "Установлено: " + std::to_string(c.installed) + " записей из " + std::to_string(c.update.size()) +
                  ". пропущено совпадений " + std::to_string(c.skipped) + ".");

    // The window's closing links the tables again, which writes the installed records.
    f.cat.LinkTables();
    f.closeTables();
    EXPECT_EQ(tail(f.groups(), c.groups.size()), c.newGroups);
    EXPECT_EQ(tail(f.albums(), c.albums.size()), c.newAlbums);
    EXPECT_EQ(tail(f.songs(), c.songs.size()), c.newSongs);
}

// Each instance is named after its case's name, so a name must be a valid test-name identifier.
INSTANTIATE_TEST_SUITE_P(Cases, Installing, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Installing, WithoutAnAcceptedFileInstallsNothing)
{
    CatalogueFolder f({"G"}, {}, {});
    // A six-field file with other names: no message, the edit stays empty, the count is shown.
    store::TClientDataSet other;
    // Lower-case field names differ from the update layout, so the choice ends as OtherFieldNames
    // rather than Accepted.
    for (const char* n : {"groop", "soong", "alboom", "style", "year", "text"})
        other.AddFieldDef(n, store::FieldType::String, 100);
    other.CreateDataSet();
    for (int i = 0; i < 3; ++i) {
        other.Insert();
        other.FieldByName("groop").SetAsString("N" + std::to_string(i));
        other.Post();
    }
    const std::string path = f.dir.file("other.xml");
    other.SaveToFile(path);

    store::TClientDataSet update;
    const maint::UpdateFileChoice choice = maint::ChooseUpdateFile(update, path);
    EXPECT_EQ(choice.outcome, maint::UpdateFileChoice::Outcome::OtherFieldNames);
    EXPECT_EQ(choice.message, "");
    EXPECT_EQ(u8(choice.label), "В данном обновлении 3 записей");

    // An empty file name makes InstallUpdate return noFile before it reads any table.
    const std::string edit; // the window fills its edit only for an accepted file
    const maint::InstallResult r = maint::InstallUpdate(f.cat, update, edit);
    EXPECT_TRUE(r.noFile);
    EXPECT_EQ(u8(maint::NoFileChosenText()), "Не выбран файл!");
    EXPECT_EQ(u8(maint::InstallReport(r, choice.records)), "Установлено: 0 записей из 3. пропущено совпадений 0.");
    // An accepted file deleted since it was chosen counts as none chosen.
    EXPECT_TRUE(maint::InstallUpdate(f.cat, update, f.dir.file("gone.xml")).noFile);

    f.cat.LinkTables();
    f.closeTables();
    // The catalogue keeps only its one group and gains no songs.
    EXPECT_EQ(f.groups(), std::vector<std::string>{"G"});
    EXPECT_TRUE(f.songs().empty());
}

} // namespace
