// How each song was last played, kept in PlaySettings.xml: what the file holds and how it follows
// the catalogue's changes.

#include "store/catalogue.h"
#include "store/play_settings.h"

#include "common/catalogue_fixture.h"
#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <functional>

using store::PlaySettings;
using store::PlayState;

namespace {

// The exact header every saved file is expected to start with: the declaration, the six fields
// from Groop to FontSize, and the opening of ROWDATA. file() adds the rows and closing tags, so
// the tests can compare saved files byte for byte.
const char* const kHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n"
    "<FIELD attrname=\"Groop\" fieldtype=\"string\" WIDTH=\"100\"/>\n"
    "<FIELD attrname=\"Soong\" fieldtype=\"string\" WIDTH=\"100\"/>\n"
    "<FIELD attrname=\"Shift\" fieldtype=\"string\" WIDTH=\"3\"/>\n"
    "<FIELD attrname=\"Capo\" fieldtype=\"string\" WIDTH=\"2\"/>\n"
    "<FIELD attrname=\"Speed\" fieldtype=\"string\" WIDTH=\"2\"/>\n"
    "<FIELD attrname=\"FontSize\" fieldtype=\"string\" WIDTH=\"3\"/>\n"
    "</FIELDS><PARAMS/></METADATA><ROWDATA>\n";

// The values default to Shift 0, Capo 2, Speed 4 and FontSize 18, so a rename case needs only a
// group and a title. Group and title go into the attribute exactly as given, with no escaping.
std::string row(const char* group, const char* title, const char* values = "Shift=\"0\" Capo=\"2\" Speed=\"4\" FontSize=\"18\"")
{
    return std::string("<ROW Groop=\"") + group + "\" Soong=\"" + title + "\" " + values + "/>\n";
}

std::string file(const std::string& rows) { return kHeader + rows + "</ROWDATA></DATAPACKET>\n"; }

// Each test gets its own temporary directory. open() hands back a fresh object bound to the same
// path, so a second open() reads only what an earlier Save wrote.
class PlaySettingsFile : public ::testing::Test {
public:
    TempDir dir;
    std::string path = dir.file("PlaySettings.xml");

    PlaySettings open()
    {
        PlaySettings s;
        s.SetPath(path);
        return s;
    }
};

TEST_F(PlaySettingsFile, IsCreatedAtTheFirstSongPlayedAndReadBack)
{
    PlaySettings s = open();
    EXPECT_FALSE(s.Find(cp("КИНО"), cp("ЗВЕЗДА")));
    // Setting a song to the default state and saving must not create the file.
    s.Set(cp("КИНО"), cp("ЗВЕЗДА"), PlayState()); // defaults: nothing to keep
    s.Save();
    EXPECT_FALSE(std::filesystem::exists(path));

    s.Set(cp("КИНО"), cp("ЗВЕЗДА"), PlayState{-3, 2, 7, 24});
    s.Set(cp("КИНО"), cp("ГРУППА КРОВИ"), PlayState{0, 5, 4, 18});
    s.Save();
    // Rows are expected in the order the songs were set, each with all four values written out.
    // The value 0 is written too, even though it is a default.
    EXPECT_EQ(TempDir::read(path), file(row("КИНО", "ЗВЕЗДА", "Shift=\"-3\" Capo=\"2\" Speed=\"7\" FontSize=\"24\"")
                                        + row("КИНО", "ГРУППА КРОВИ", "Shift=\"0\" Capo=\"5\" Speed=\"4\" FontSize=\"18\"")));

    PlaySettings again = open();
    EXPECT_EQ(again.Find(cp("КИНО"), cp("ЗВЕЗДА")), (PlayState{-3, 2, 7, 24}));
    // Titles are matched with their letter case, so the lower-case title finds nothing.
    EXPECT_FALSE(again.Find(cp("КИНО"), cp("звезда")));
    // Back to the defaults: the row stays, holding them.
    again.Set(cp("КИНО"), cp("ЗВЕЗДА"), PlayState());
    EXPECT_EQ(again.Find(cp("КИНО"), cp("ЗВЕЗДА")), PlayState());
}

TEST_F(PlaySettingsFile, FollowsRenamesMovesAndDeletions)
{
    struct Case {
        const char* what;
        std::function<void(PlaySettings&)> change;
        std::string rows;
    };
    // Every case starts from A/x, A/y, B/x. When a row lands on one that is already there, the
    // moved row keeps its place and the older one goes. Renaming A/x to y keeps the first row and
    // drops the second. Renaming B to A keeps the third row and drops A/x from the front. Empty
    // rows mean the file must stay exactly as it was.
    const Case cases[] = {
        {"song renamed", [](PlaySettings& s) { s.RenameSong("A", "x", "z"); }, row("A", "z") + row("A", "y") + row("B", "x")},
        {"renamed onto a stale row", [](PlaySettings& s) { s.RenameSong("A", "x", "y"); }, row("A", "y") + row("B", "x")},
        {"unknown song renamed", [](PlaySettings& s) { s.RenameSong("A", "q", "x"); }, ""},
        {"group renamed", [](PlaySettings& s) { s.RenameGroup("A", "C"); }, row("C", "x") + row("C", "y") + row("B", "x")},
        {"group renamed onto another", [](PlaySettings& s) { s.RenameGroup("B", "A"); }, row("A", "y") + row("A", "x")},
        {"song moved", [](PlaySettings& s) { s.MoveSong("A", "y", "B"); }, row("A", "x") + row("B", "y") + row("B", "x")},
        {"song deleted", [](PlaySettings& s) { s.DropSong("A", "x"); }, row("A", "y") + row("B", "x")},
        {"group deleted", [](PlaySettings& s) { s.DropGroup("A"); }, row("B", "x")},
    };
    const std::string before = file(row("A", "x") + row("A", "y") + row("B", "x"));
    for (const Case& c : cases) {
        // Rewriting the file before every case keeps each case from seeing the changes of the one
        // before.
        TempDir::write(path, before);
        PlaySettings s = open();
        c.change(s);
        s.Save();
        EXPECT_EQ(TempDir::read(path), c.rows.empty() ? before : file(c.rows)) << c.what;
    }
}

TEST_F(PlaySettingsFile, ADamagedFileIsReportedAndLeftAlone)
{
    // The positions are found in file(""), and they still hold in file(row(...)) because both
    // share the same header. The last case drops everything up to the first newline, which removes
    // the XML declaration.
    const std::string damaged[] = {
        "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>",                 // cut short
        file(row("A", "x")).replace(file("").find("Capo"), 4, "Kapo"), // a field missing
        // No declaration and one broken byte: read as code page 1251 it would be written back garbled.
        file(row("A", "x") + row("A", "\xD0\x9A\xFF")).substr(file("").find('\n') + 1),
    };
    for (const std::string& bytes : damaged) {
        TempDir::write(path, bytes);
        PlaySettings s = open();
        // Nothing is read from a damaged file, and Damage() must name its path.
        EXPECT_FALSE(s.Find("A", "x"));
        EXPECT_NE(s.Damage().find(path), std::string::npos) << s.Damage();
        // None of these edits may take effect: nothing is held to save, and the file must keep its
        // damaged bytes.
        s.Set("A", "x", PlayState{1, 1, 1, 10});
        s.RenameGroup("A", "B");
        s.DropSong("A", "x");
        s.Save();
        EXPECT_FALSE(s.HoldsChanges());
        EXPECT_EQ(TempDir::read(path), bytes);
    }
    // open() runs while the last damaged file still exists, and the file is removed before the
    // first Find. An empty Damage() is expected, so the file must not have been read at SetPath.
    PlaySettings missing = open();
    std::filesystem::remove(path);
    EXPECT_FALSE(missing.Find("A", "x"));
    EXPECT_EQ(missing.Damage(), "");
}

// A file of many songs: renaming a group and following a merge take one pass over it, so ten times
// the rows take about ten times as long.
TEST_F(PlaySettingsFile, FollowingAGroupTakesTimeInProportionToTheFile)
{
    // Every title exists under both A and B, so renaming A to B makes each of the n rows collide.
    auto timed = [&](int n) {
        std::string rows;
        for (int i = 0; i < n; ++i)
            rows += row("A", ("SONG " + std::to_string(i)).c_str()) + row("B", ("SONG " + std::to_string(i)).c_str());
        TempDir::write(path, file(rows));
        PlaySettings s = open();
        const auto start = std::chrono::steady_clock::now();
        s.RenameGroup("A", "B");
        std::vector<std::pair<std::string, std::string>> titles;
        for (int i = 0; i < n; ++i)
            titles.emplace_back("SONG " + std::to_string(i), "SONG " + std::to_string(i) + " VER.1");
        // Each song then moves from B to C under the new title "<title> VER.1", which is n more
        // row changes.
        s.MoveSongs("B", "C", titles);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A capo of 2 comes from the default values in row(), which shows the row survived both
        // steps.
        EXPECT_EQ(s.Find("C", "SONG 7 VER.1")->capo, 2);
        EXPECT_FALSE(s.Find("A", "SONG 7"));
        EXPECT_FALSE(s.Find("B", "SONG 7"));
        return seconds;
    };
    const double small = timed(3000);
    const double large = timed(30000);
    // Ten times the rows may take up to twenty times as long, plus half a second for noise. Work
    // growing with the square of the size, about a hundredfold, fails this check.
    EXPECT_LT(large, 20 * small + 0.5) << small << " s for 3,000 songs, " << large << " s for 30,000";
}

TEST_F(PlaySettingsFile, ValuesOutOfRangeAreBroughtWithinAndForeignOnesKept)
{
    // A replace of length zero inserts the Note field before </FIELDS>. The row below also carries
    // Mark, which is not declared at all.
    const std::string foreign = std::string(kHeader).replace(std::string(kHeader).find("</FIELDS>"), 0,
                                                             "<FIELD attrname=\"Note\" fieldtype=\"string\" WIDTH=\"20\"/>\n");
    TempDir::write(path, foreign + "<ROW Groop=\"A\" Soong=\"x\" Shift=\"15\" Capo=\"99\" Speed=\"fast\" FontSize=\"2\" Note=\"live\" Mark=\"1\"/>\n"
                                   "</ROWDATA></DATAPACKET>\n");
    PlaySettings s = open();
    // Shift 15 and Capo 99 are both brought down to 11. Speed "fast" cannot be read and gives the
    // default speed. FontSize 2 is raised to the minimum font.
    EXPECT_EQ(s.Find("A", "x"), (PlayState{11, 11, store::kDefaultSpeed, store::kMinPlayFont}));
    s.Set("A", "y", PlayState{1, 0, 4, 18});
    s.Save();
    const std::string saved = TempDir::read(path);
    EXPECT_NE(saved.find("<FIELD attrname=\"Note\""), std::string::npos);
    EXPECT_NE(saved.find("Note=\"live\" Mark=\"1\""), std::string::npos) << saved;
    // The new row gets only the four known values, while the foreign field and attributes of the
    // existing row are written back.
    EXPECT_NE(saved.find("<ROW Groop=\"A\" Soong=\"y\" Shift=\"1\" Capo=\"0\" Speed=\"4\" FontSize=\"18\"/>"), std::string::npos) << saved;
}

TEST_F(PlaySettingsFile, IsWrittenWhenTheCatalogueClosesItsTables)
{
    store::Catalogue c;
    c.AppDir = dir.dir();
    c.Play().Set("A", "x", PlayState{0, 2, 4, 18});
    // Settings changed through the catalogue reach the disk only when CloseTables runs.
    EXPECT_FALSE(std::filesystem::exists(path));
    c.CloseTables();
    EXPECT_EQ(TempDir::read(path), file(row("A", "x")));
}

} // namespace
