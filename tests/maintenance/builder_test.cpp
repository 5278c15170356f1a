/*
 * Tests SongEntries, which lists the catalogue as "group-title" entries, and WriteUpdate, which
 * writes the songs named by an entry list to an update file. The fixture holds a five-song
 * temporary catalogue and an update table. Each successful write must empty the list and leave the
 * table closed, with no fields and no file name. A new file gets a row for every entry, with its
 * values upper-cased. An existing file gets only the songs it lacks, with catalogue values as
 * stored, and the result reports counts and a message. Progress callbacks, a missing file name,
 * and engine errors before or after some entries are also covered.
 */
#include "maintenance/update_builder.h"
#include "maintenance/update_file.h"

#include "maintenance_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Kind = maint::WriteResult::Kind;
using Rows = std::vector<std::string>;

// Converts UTF-8 literals to the catalogue's code page with cp.
std::vector<std::string> entries(std::initializer_list<const char*> utf8)
{
    std::vector<std::string> out;
    for (const char* e : utf8)
        out.push_back(cp(e));
    return out;
}

struct Builder : ::testing::Test {
    // The rows are chosen to collide. "A-B"/"C" and "A"/"B-C" both give "A-B-C". The two
    // "Ветер"/"Дорога" rows differ only in case. The ё row checks how ё's case is treated.
    CatalogueFolder f{{}, {{"Ветер", "Дорога", "", "рок", "1990", "Am  C\r\nля-ля"},
                           {"ёж", "ёлка", "Зима", "", "", "x"},
                           {"A-B", "C", "first", "", "", "1"},
                           {"A", "B-C", "second", "", "", "2"},
                           {"ветер", "ДОРОГА", "lower", "", "", "3"}},
                      {}};
    store::TClientDataSet update;
    std::string path = f.dir.file("upd.xml");

    // WriteUpdate removes each entry it handles from the list, so a completed write leaves it
    // empty.
    maint::WriteResult write(std::vector<std::string> list)
    {
        const maint::WriteResult r = maint::WriteUpdate(f.cat.ClientDataSet2, update, path, list);
        EXPECT_TRUE(list.empty());
        expectAtRest();
        return r;
    }
    void expectAtRest()
    {
        EXPECT_FALSE(update.Active());
        EXPECT_EQ(update.FieldDefCount(), 0);
        EXPECT_EQ(update.FileName(), "");
    }
};

TEST_F(Builder, EntriesAreTheCatalogueListsContent)
{
    EXPECT_EQ(maint::SongEntries(f.cat.ClientDataSet2),
              entries({"Ветер-Дорога", "ёж-ёлка", "A-B-C", "A-B-C", "ветер-ДОРОГА"}));
}

TEST_F(Builder, NewFileHoldsUpperCasedValuesAndEveryEntry)
{
    const maint::WriteResult r = write(entries({"ВЕТЕР-ДОРОГА", "ёж-ёлка", "Ветер-Дорога", "A-B-C", "A-B-C"}));
    EXPECT_EQ(r.kind, Kind::NewFile);
    EXPECT_EQ(r.message, "");
    // Entries compare by UpperText, so "ветер-ДОРОГА" never wins over the first song; both
    // "A-B-C" entries write the first of the two songs they name.
    EXPECT_EQ(ReadRows(path), (Rows{"ВЕТЕР|ДОРОГА||РОК|1990|Am  C\r\nля-ля", "ёЖ|ёЛКА|ЗИМА|||x",
                                    "ВЕТЕР|ДОРОГА||РОК|1990|Am  C\r\nля-ля", "A-B|C|FIRST|||1", "A-B|C|FIRST|||1"}));
}

TEST_F(Builder, EmptyListMakesAnEmptyNewFileWithTheSixFields)
{
    // Even with no entries, the file is created with the update fields, so Recognize accepts it.
    EXPECT_EQ(write({}).kind, Kind::NewFile);
    store::TClientDataSet t;
    t.SetFileName(path);
    t.Open();
    EXPECT_EQ(maint::Recognize(t), maint::Recognition::Accepted);
    EXPECT_EQ(t.RecordCount(), 0);
}

TEST_F(Builder, ExistingFileGetsTheCatalogueValuesOfEntriesItLacks)
{
    WriteSongs(path, {{"ЁЖ", "ЁЛКА", "", "", "", "old"}});
    // "ёж-ёлка" upper-cases to "ёЖ-ёЛКА", not "ЁЖ-ЁЛКА": ё keeps its case.
    const maint::WriteResult r =
        write(entries({"Ветер-Дорога", "ВЕТЕР-дорога", "Нет-Такой", "ёж-ёлка", "A-B-C", "A-B-C"}));
    EXPECT_EQ(r.kind, Kind::ExistingFile);
    // Of the 6 entries, Ветер-Дорога is written, and ВЕТЕР-дорога then finds it present. Нет-Такой
    // is in no catalogue row. ёж-ёлка is written because ЁЖ-ЁЛКА is a different key. The first
    // A-B-C is written, and the second finds it present: 3 of 6.
    EXPECT_EQ(r.written, 3);
    EXPECT_EQ(r.entries, 6);
    EXPECT_EQ(u8(r.message), "Сохранено: 3 из 6 записей.");
    EXPECT_EQ(ReadRows(path), (Rows{"ЁЖ|ЁЛКА||||old", "Ветер|Дорога||рок|1990|Am  C\r\nля-ля", "ёж|ёлка|Зима|||x",
                                    "A-B|C|first|||1"}));
    // The empty album stays null, not an empty value written in.
    store::TClientDataSet t;
    t.SetFileName(path);
    t.Open();
    t.First();
    // The second record is the Ветер row, whose album was empty in the catalogue.
    t.Next();
    EXPECT_TRUE(t.FieldByName("Alboom").IsNull());
}

TEST_F(Builder, ExistingFileWithEverythingPresentOrAnEmptyListIsSavedUnchanged)
{
    WriteSongs(path, {{"ВЕТЕР", "ДОРОГА", "", "", "", "old"}});
    // Both entries name the song the file already has, so nothing is written.
    EXPECT_EQ(u8(write(entries({"Ветер-Дорога", "ветер-дорога"})).message), "Сохранено: 0 из 2 записей.");
    EXPECT_EQ(u8(write({}).message), "Сохранено: 0 из 0 записей.");
    EXPECT_EQ(ReadRows(path), Rows{"ВЕТЕР|ДОРОГА||||old"});
}

TEST_F(Builder, NoFileChosenWarnsAndChangesNothing)
{
    std::vector<std::string> list = entries({"Ветер-Дорога"});
    // An empty path is refused before any entry is handled, so the list keeps its one entry.
    const maint::WriteResult r = maint::WriteUpdate(f.cat.ClientDataSet2, update, "", list);
    EXPECT_EQ(r.kind, Kind::NoFileChosen);
    EXPECT_EQ(u8(r.message), "Не выбран файл!");
    EXPECT_EQ(list.size(), 1u);
}

TEST_F(Builder, ProgressCountsEntriesAndTheSongSearch)
{
    std::vector<int> gauge1, gauge2;
    int max1 = -1, max2 = -1, repaints = 0;
    maint::Progress p;
    p.setMax = [&](int g, int v) { (g == 1 ? max1 : max2) = v; };
    p.setProgress = [&](int g, int v) { (g == 1 ? gauge1 : gauge2).push_back(v); };
    p.repaint = [&] { ++repaints; };
    std::vector<std::string> list = entries({"ветер-дорога", "A-B-C", "Нет-Такой"});
    maint::WriteUpdate(f.cat.ClientDataSet2, update, path, list, p);
    // Gauge 1's maximum is the entry count, 3, and gauge 2's is the catalogue's 5 records. The
    // window repaints once per entry.
    EXPECT_EQ(max1, 3);
    EXPECT_EQ(max2, 5);
    EXPECT_EQ(repaints, 3);
    // Gauge 2 reaches the found song's position (all records when none) and drops to 0.
    EXPECT_EQ(gauge2, (std::vector<int>{0, 0, 2, 0, 5, 0}));
    EXPECT_EQ(gauge1.back(), 3);
}

TEST_F(Builder, EngineErrorLeavesTheFileAndTheTableAtRest)
{
    // An existing file without the update fields fails at its first comparison.
    WriteGroups(path, {"Кино"});
    // Kept so the check below can prove the failed write left the file's bytes untouched.
    const std::string before = TempDir::read(path);
    std::vector<std::string> list = entries({"Ветер-Дорога", "A-B-C"});
    try {
        maint::WriteUpdate(f.cat.ClientDataSet2, update, path, list);
        FAIL() << "no error";
    } catch (const store::EngineError& e) {
        EXPECT_STREQ(e.what(), "Field 'Soong' not found");
    }
    EXPECT_EQ(TempDir::read(path), before);
    EXPECT_EQ(list.size(), 2u) << "no entry was handled";
    expectAtRest();

    // The next write goes to its own file only.
    path = f.dir.file("second.xml");
    EXPECT_EQ(write(list).kind, Kind::NewFile);
    EXPECT_EQ(ReadRows(path).size(), 2u);
    // The failed write's file is still byte for byte as before.
    EXPECT_EQ(TempDir::read(f.dir.file("upd.xml")), before);
}

TEST_F(Builder, ErrorAfterSomeEntriesKeepsTheUnhandledOnes)
{
    // An empty groups-shaped file: the first found song's copy fails on Soong.
    WriteGroups(path, {});
    std::vector<std::string> list = entries({"Нет-Такой", "Ветер-Дорога", "A-B-C"});
    EXPECT_THROW(maint::WriteUpdate(f.cat.ClientDataSet2, update, path, list), store::EngineError);
    // Нет-Такой matched no song, so it was handled and removed. The failure on Ветер-Дорога leaves
    // it and the entries after it in the list.
    EXPECT_EQ(list, entries({"Ветер-Дорога", "A-B-C"}));
    expectAtRest();
}

} // namespace
