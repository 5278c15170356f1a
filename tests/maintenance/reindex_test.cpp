#include "maintenance/reindex.h"

#include "maintenance_fixture.h"

#include "common/file_size_limit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace {

using Rows = std::vector<std::string>;

Rows u8rows(std::initializer_list<const char*> rows)
{
    return Rows(rows.begin(), rows.end());
}

// What the songs table holds now, as titles.
// Every record a table holds in memory, every field, sorted.
std::vector<Rows> records(const store::TClientDataSet& t)
{
    std::vector<Rows> out;
    for (int i = 0; i < t.AllRecordCount(); ++i)
        out.push_back(t.AllRecordValues(i));
    std::sort(out.begin(), out.end());
    return out;
}

// Every record in the table's own order (the order a save writes).
std::vector<Rows> inTableOrder(const store::TClientDataSet& t)
{
    std::vector<Rows> out;
    for (int i = 0; i < t.AllRecordCount(); ++i)
        out.push_back(t.AllRecordValues(i));
    return out;
}

Rows titles(store::TClientDataSet& songs)
{
    Rows out;
    for (songs.First(); !songs.Eof(); songs.Next())
        out.push_back(u8(songs.FieldByName("Soong").AsString()));
    return out;
}

struct Reindexing : ::testing::Test {
    CatalogueFolder f{{"Б", "А", "В"},
                      {{"В", "в1", "", "", "", "x"}, {"А", "а1", "", "", "", "y"}, {"Б", "б1", "", "", "", ""},
                       {"А", "а2", "Альбом", "рок", "2001", "Am\r\nC"}},
                      {{"Б", "Б-альбом", "1990"}, {"А", "А-альбом", ""}},
                      true};
    std::vector<std::string> labels;
    std::vector<int> maxes, last;
    maint::Progress progress{
        [this](int, int v) { maxes.push_back(v); },
        [this](int, int v) { last.push_back(v); },
        [this](const std::string& t) { labels.push_back(u8(t)); },
        {},
    };
};

TEST_F(Reindexing, RewritesEachFileFromItsTableOrderedByGroup)
{
    f.cat.LocateGroup(cp("А"));
    maint::Reindex(f.cat, cp("А"), progress);

    EXPECT_EQ(labels, u8rows({"Реиндексация Soong.xml", "Реиндексация Groop.xml", "Реиндексация AlboomList.xml"}));
    EXPECT_EQ(maxes, (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(last, (std::vector<int>{1, 2, 3, 4, 0, 1, 2, 3, 0, 1, 2, 0}));
    EXPECT_EQ(f.songs(), u8rows({"А|а1||||y", "А|а2|Альбом|рок|2001|Am\r\nC", "Б|б1||||", "В|в1||||x"}));
    EXPECT_EQ(f.groups(), u8rows({"Б", "А", "В"})) << "the groups table's own order";
    EXPECT_EQ(f.albums(), u8rows({"А|А-альбом|", "Б|Б-альбом|1990"}));

    // Linked again and back on the current group; the groups table keeps its file.
    EXPECT_EQ(titles(f.cat.ClientDataSet2), u8rows({"а1", "а2"}));
    EXPECT_EQ(f.cat.ClientDataSet3.RecordCount(), 1);
    EXPECT_EQ(f.cat.ClientDataSet1.FileName(), f.cat.GroupsPath());
    EXPECT_TRUE(f.cat.ClientDataSet1.Active());

    // A second run gives the same files; with the index selected the groups follow it.
    const std::string songs = TempDir::read(f.cat.SongsPath());
    const std::string albums = TempDir::read(f.cat.AlbumsPath());
    f.cat.ClientDataSet1.SetIndexName(store::kGroupIndex);
    maint::Reindex(f.cat, "no");
    EXPECT_EQ(TempDir::read(f.cat.SongsPath()), songs);
    EXPECT_EQ(TempDir::read(f.cat.AlbumsPath()), albums);
    EXPECT_EQ(f.groups(), u8rows({"А", "Б", "В"}));
}

TEST_F(Reindexing, UnsavedRecordsReachTheFiles)
{
    f.cat.LocateGroup(cp("В"));
    f.cat.ClientDataSet2.Insert();
    f.cat.ClientDataSet2.FieldByName("Soong").SetAsString(cp("в2"));
    f.cat.ClientDataSet2.Post();
    maint::Reindex(f.cat, cp("В"));
    EXPECT_EQ(f.songs().back(), "В|в2||||");
    EXPECT_EQ(titles(f.cat.ClientDataSet2), u8rows({"в1", "в2"}));
}

TEST(ReindexingEmpty, WritesEachFileWithItsFieldsAndNoRecords)
{
    CatalogueFolder f({}, {}, {}, true);
    std::vector<int> maxes;
    maint::Progress p;
    p.setMax = [&](int, int v) { maxes.push_back(v); };
    maint::Reindex(f.cat, "no", p);
    EXPECT_EQ(maxes, (std::vector<int>{0, 0, 0}));
    for (const char* name : {store::kSongsFile, store::kGroupsFile, store::kAlbumsFile}) {
        store::TClientDataSet t;
        t.SetFileName(f.dir.file(name));
        t.Open();
        EXPECT_EQ(t.RecordCount(), 0) << name;
        EXPECT_GT(t.FieldDefCount(), 0) << name;
    }
}

TEST_F(Reindexing, FailedWriteLeavesTheOldFileAndRelinks)
{
    f.cat.LocateGroup(cp("А"));
    // A song too big for the file-size limit: writing the songs file fails even as root.
    f.cat.ClientDataSet2.Insert();
    f.cat.ClientDataSet2.FieldByName("Soong").SetAsString(cp("а3"));
    f.cat.ClientDataSet2.FieldByName("Text").SetAsString(std::string(200000, 'x'));
    f.cat.ClientDataSet2.Post();
    f.cat.LinkTables(); // saved now, so the pass itself is what fails
    f.cat.LocateGroup(cp("А"));
    const std::string before = TempDir::read(f.cat.SongsPath());
    ASSERT_GT(before.size(), 200000u);
    const std::vector<Rows> songsBefore = records(f.cat.ClientDataSet2);
    const std::vector<Rows> orderBefore = inTableOrder(f.cat.ClientDataSet2);
    ASSERT_NE(orderBefore, records(f.cat.ClientDataSet2)) << "a table whose order the reindex changes";

    {
        FileSizeLimit limit(64 * 1024);
        EXPECT_THROW(maint::Reindex(f.cat, cp("А")), store::EngineError);
    }

    EXPECT_EQ(TempDir::read(f.cat.SongsPath()), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.dir.dir()), {}), 3) << "temporary file left";
    // The songs table, unlinked for the copy, is a detail again, on the current group.
    EXPECT_EQ(f.cat.ClientDataSet2.MasterFields(), "Groop");
    EXPECT_EQ(titles(f.cat.ClientDataSet2), u8rows({"а1", "а2", "а3"}));
    EXPECT_EQ(f.cat.ClientDataSet3.RecordCount(), 1);
    // Every value of every song is back where it was, and the file is still what the table holds.
    EXPECT_EQ(records(f.cat.ClientDataSet2), songsBefore);
    EXPECT_EQ(inTableOrder(f.cat.ClientDataSet2), orderBefore);
    f.cat.ClientDataSet2.Close();
    f.cat.ClientDataSet2.Open();
    EXPECT_EQ(records(f.cat.ClientDataSet2), songsBefore);
}

// A songs file whose fields are not exactly the catalogue's is rewritten with the catalogue's
// fields, each value cut to its field's width, in group order.
TEST(ReindexingOtherLayouts, GiveTheCataloguesFieldsAndCutValues)
{
    const std::string longTitle(150, 'x');
    struct Case {
        const char* what;
        std::function<void(std::string& bytes)> change;
    };
    const Case cases[] = {
        {"the catalogue's own", [](std::string&) {}},
        {"a wider title field",
         [](std::string& b) { b.replace(b.find("WIDTH=\"100\"", b.find("attrname=\"Soong\"")), 11, "WIDTH=\"200\""); }},
        {"a title longer than its field", [](std::string&) {}},
        {"field names in other letter case",
         [](std::string& b) {
             b.replace(b.find("attrname=\"Soong\""), 16, "attrname=\"SOONG\"");
             for (size_t at = b.find("Soong="); at != std::string::npos; at = b.find("Soong=", at))
                 b.replace(at, 5, "SOONG");
         }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteGroups(dir.file(store::kGroupsFile), {"B", "A"});
        WriteAlbums(dir.file(store::kAlbumsFile), {});
        WriteSongs(dir.file(store::kSongsFile), {{"B", "b1", "", "", "", "Am"}, {"A", "a1", "", "", "", ""}});
        std::string bytes = TempDir::read(dir.file(store::kSongsFile));
        const std::string fields = bytes.substr(0, bytes.find("<ROWDATA>"));
        if (std::string(c.what) != "the catalogue's own")
            bytes.replace(bytes.find("Soong=\"a1\""), 10, "Soong=\"" + longTitle + "\"");
        c.change(bytes);
        TempDir::write(dir.file(store::kSongsFile), bytes);
        store::Catalogue cat;
        OpenLinked(cat, dir.dir());

        maint::Reindex(cat, "no");

        const std::string a1 = std::string(c.what) == "the catalogue's own" ? "a1" : longTitle.substr(0, 100);
        EXPECT_EQ(ReadRows(dir.file(store::kSongsFile)), (Rows{"A|" + a1 + "||||", "B|b1||||Am"})) << c.what;
        EXPECT_EQ(TempDir::read(dir.file(store::kSongsFile)).substr(0, fields.size()), fields) << c.what;
        // The table holds what the file holds.
        cat.LocateGroup("A");
        EXPECT_EQ(titles(cat.ClientDataSet2), Rows{a1}) << c.what;
    }
}

} // namespace
