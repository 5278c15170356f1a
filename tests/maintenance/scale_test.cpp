// Installing and building at the size of a large catalogue must take seconds, not hours.

#include "maintenance/reindex.h"
#include "maintenance/update_builder.h"
#include "maintenance/update_file.h"
#include "maintenance/update_installer.h"

#include "maintenance_fixture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

#ifdef NDEBUG
// Each timed step in this file is checked against this limit on its own, not as a sum; debug
// builds get six times the time of release builds.
constexpr double kLimitSeconds = 10;
#else
constexpr double kLimitSeconds = 60;
#endif

// Songs go to group i % kGroups, so each of the 5000 groups holds 100000 / 5000 = 20 songs.
constexpr int kSongs = 100000;
constexpr int kGroups = 5000;
constexpr int kUpdate = 10000;

// Measures wall time on the monotonic clock, so a change to the system clock during a run cannot
// shorten or lengthen the result.
double seconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Fills one song row between Insert and Post; the album name is derived from the group and the
// year is fixed, so rows differ only in group, title and text.
void addSong(store::TClientDataSet& t, const std::string& group, const std::string& title, const std::string& text)
{
    t.Insert();
    t.FieldByName("Groop").SetAsString(group);
    t.FieldByName("Soong").SetAsString(title);
    t.FieldByName("Alboom").SetAsString("Album " + group);
    t.FieldByName("Year").SetAsString("1999");
    t.FieldByName("Text").SetAsString(text);
    t.Post();
}

// group() wraps, so group(5003) is "Group 3"; text(i) is 200 copies of a letter picked by i % 26
// followed by i, e.g. text(27) is 200 'b' then "27", which keeps every text distinct.
std::string group(int i) { return "Group " + std::to_string(i % kGroups); }
std::string title(int i) { return "Song " + std::to_string(i); }
std::string text(int i) { return std::string(200, 'a' + i % 26) + std::to_string(i); }

// An unlinked catalogue of kSongs songs, held in memory only.
struct BigCatalogue {
    store::Catalogue cat;
    BigCatalogue()
    {
        store::DefineGroupFields(cat.ClientDataSet1);
        // The group index is declared before CreateDataSet so that the groups table is created
        // with it.
        cat.ClientDataSet1.AddIndexDef(store::kGroupIndex, "Groop", true, true);
        cat.ClientDataSet1.CreateDataSet();
        // Every group from 0 to kGroups - 1 is inserted, so every song added below has its group
        // already present.
        for (int g = 0; g < kGroups; ++g) {
            cat.ClientDataSet1.Insert();
            cat.ClientDataSet1.FieldByName("Groop").SetAsString(group(g));
            cat.ClientDataSet1.Post();
        }
        store::DefineAlbumFields(cat.ClientDataSet3);
        cat.ClientDataSet3.CreateDataSet();
        store::DefineSongFields(cat.ClientDataSet2);
        cat.ClientDataSet2.CreateDataSet();
        for (int i = 0; i < kSongs; ++i)
            addSong(cat.ClientDataSet2, group(i), title(i), text(i));
    }
};

TEST(Scale, InstallsTenThousandSongsIntoAHundredThousand)
{
    BigCatalogue big;
    TempDir dir;
    // Half the update is present already, a quarter present with another text, a quarter new
    // (in new groups).
    store::TClientDataSet u;
    maint::DefineUpdateFields(u);
    u.CreateDataSet();
    // i = k * 7 reaches at most 69993, below kSongs, so each k % 4 < 3 row names a stored song: k
    // % 4 of 0 or 1 repeats it exactly, 2 changes its text, and 3 adds a song in a group of its
    // own.
    for (int k = 0; k < kUpdate; ++k) {
        const int i = k * 7;
        if (k % 4 < 2)
            addSong(u, group(i), title(i), text(i));
        else if (k % 4 == 2)
            addSong(u, group(i), title(i), "changed");
        else
            addSong(u, "New group " + std::to_string(k), "New " + title(k), text(k));
    }
    const std::string path = dir.file("update.xml");
    u.SaveToFile(path);

    store::TClientDataSet update;
    const maint::UpdateFileChoice choice = maint::ChooseUpdateFile(update, path);
    maint::InstallResult r;
    const double t = seconds([&] { r = maint::InstallUpdate(big.cat, update, choice.fileName); });
    std::printf("install %d into %d songs: %.2f s\n", kUpdate, kSongs, t);
    EXPECT_LT(t, kLimitSeconds);
    // 2500 changed plus 2500 new rows are installed and 5000 identical ones skipped; changed songs
    // are added beside the old ones, and the 2500 new groups are one per new song.
    EXPECT_EQ(r.installed, kUpdate / 2);
    EXPECT_EQ(r.skipped, kUpdate / 2);
    EXPECT_EQ(big.cat.ClientDataSet2.RecordCount(), kSongs + kUpdate / 2);
    EXPECT_EQ(big.cat.ClientDataSet1.RecordCount(), kGroups + kUpdate / 4);
}

TEST(Scale, BuildsTenThousandEntriesFromAHundredThousand)
{
    BigCatalogue big;
    TempDir dir;
    std::vector<std::string> list;
    // k * 9 stays at most 89991, so every entry names a stored song; the list is sorted before the
    // first write.
    for (int k = 0; k < kUpdate; ++k)
        list.push_back(song::UpperText(maint::SongEntry(group(k * 9), title(k * 9))));
    std::sort(list.begin(), list.end());
    store::TClientDataSet update;
    const std::string path = dir.file("update.xml");

    // The first write finds no file at path; the second reuses the same update table and finds the
    // file this one wrote.
    double t = seconds([&] { maint::WriteUpdate(big.cat.ClientDataSet2, update, path, list); });
    std::printf("new file of %d entries from %d songs: %.2f s\n", kUpdate, kSongs, t);
    EXPECT_LT(t, kLimitSeconds);

    // Adding to that file: half of the entries are in it already.
    for (int k = 0; k < kUpdate; ++k)
        list.push_back(maint::SongEntry(group(k * 9 + (k % 2) * 4), title(k * 9 + (k % 2) * 4)));
    maint::WriteResult r;
    t = seconds([&] { r = maint::WriteUpdate(big.cat.ClientDataSet2, update, path, list); });
    std::printf("existing file, %d more entries: %.2f s\n", kUpdate, t);
    EXPECT_LT(t, kLimitSeconds);
    EXPECT_EQ(r.written, kUpdate / 2);
    EXPECT_EQ(r.entries, kUpdate);
    EXPECT_EQ(ReadRows(path).size(), static_cast<size_t>(kUpdate + kUpdate / 2));
}

TEST(Scale, ReindexesAHundredThousandSongs)
{
    BigCatalogue big;
    TempDir dir;
    big.cat.AppDir = dir.dir();
    // Bind the tables to files and link them, as the main window holds them.
    big.cat.ClientDataSet1.SaveToFile(big.cat.GroupsPath());
    big.cat.ClientDataSet2.SaveToFile(big.cat.SongsPath());
    big.cat.ClientDataSet3.SaveToFile(big.cat.AlbumsPath());
    for (auto* t : {&big.cat.ClientDataSet1, &big.cat.ClientDataSet2, &big.cat.ClientDataSet3}) {
        t->Close();
        t->ClearFieldDefs();
    }
    big.cat.ClientDataSet1.SetFileName(big.cat.GroupsPath());
    big.cat.ClientDataSet2.SetFileName(big.cat.SongsPath());
    big.cat.ClientDataSet3.SetFileName(big.cat.AlbumsPath());
    big.cat.LinkTables();
    const double t = seconds([&] { maint::Reindex(big.cat, group(3)); });
    std::printf("reindex %d songs: %.2f s\n", kSongs, t);
    EXPECT_LT(t, kLimitSeconds);
    // After Reindex on "Group 3", the songs table counts only that group's 20 songs (i = 3, 5003,
    // …, 95003).
    EXPECT_EQ(big.cat.ClientDataSet2.RecordCount(), kSongs / kGroups);
}

} // namespace
