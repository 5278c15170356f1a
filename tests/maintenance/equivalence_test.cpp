// The fast installer and builder against the literal scans, on many small random catalogues.

#include "maintenance/update_builder.h"
#include "maintenance/update_file.h"
#include "maintenance/update_installer.h"

#include "maintenance_fixture.h"
#include "reference_maintenance.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

// Small pools so that keys collide: joined keys without separator (A+BC, AB+C), entries with a
// hyphen inside (A-B + C, A + B-C), case variants (ВЕТЕР, Ветер), 100-byte titles, ready suffixes.
const std::string kLong = std::string(96, 't') + "LONG";
// The empty string is in every pool; randomCatalogue keeps it out of the groups table only, so
// songs, albums and update records may still carry an empty group.
const std::vector<std::string> kGroups = {"A", "AB", "A-B", "B", "Ветер", "ВЕТЕР", "ветер", ""};
// kLong is 96 + 4 = 100 bytes; "C VER.1" and "BC VER.2" already carry the suffix the installer
// appends, so random titles meet suffixed ones.
const std::vector<std::string> kTitles = {"C", "BC", "B-C", "c", "Дорога", "ДОРОГА", "", kLong, "C VER.1", "BC VER.2"};
const std::vector<std::string> kAlbums = {"", "C", "BC", "X", "Зима"};
const std::vector<std::string> kTexts = {"", "t1", "t2", "Am C"};

// A generator seeded per run, so a seed printed in a failure reproduces the same catalogue, update
// and entry list.
struct Rng {
    std::mt19937 gen;
    explicit Rng(unsigned seed) : gen(seed) {}
    // Uniform over 0 to n - 1; n must be at least 1.
    size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(gen); }
    const std::string& pick(const std::vector<std::string>& v) { return v[below(v.size())]; }
    // Field order is group, title, album, style, year, text, the order the installer test writes
    // as "G|T|A|s|2000|text".
    SongRow song() { return {pick(kGroups), pick(kTitles), pick(kAlbums), pick({"", "рок"}), pick({"", "1999"}), pick(kTexts)}; }
    std::vector<SongRow> songs(size_t max)
    {
        // Between 0 and max records inclusive, so empty song lists and empty updates occur too.
        std::vector<SongRow> out(below(max + 1));
        for (SongRow& s : out)
            s = song();
        return out;
    }
};

struct Catalogues {
    std::vector<std::string> groups;
    std::vector<SongRow> songs;
    std::vector<AlbumRow> albums;
};

// Each non-empty group joins the groups table with even odds, so songs and albums often name
// groups the table lacks. There are up to 8 songs and 0 to 4 albums.
Catalogues randomCatalogue(Rng& rng)
{
    Catalogues c;
    for (const std::string& g : kGroups)
        if (rng.below(2) && !g.empty())
            c.groups.push_back(g);
    c.songs = rng.songs(8);
    for (size_t i = rng.below(5); i > 0; --i)
        c.albums.push_back({rng.pick(kGroups), rng.pick(kAlbums), rng.pick({"", "2001"})});
    return c;
}

// Runs `act` on two equal catalogues, the fast way and the literal way, and compares everything
// a user could see: results, error texts, the three catalogue files, the update file.
template <typename Result>
void compareRuns(const Catalogues& c, const std::function<void(TempDir&)>& prepare,
                 const std::function<Result(CatalogueFolder&, bool literal)>& act,
                 const std::function<void(const Result&, const Result&)>& sameResult, const std::string& trace)
{
    CatalogueFolder fast(c.groups, c.songs, c.albums), literal(c.groups, c.songs, c.albums);
    prepare(fast.dir);
    prepare(literal.dir);
    // "none" stands for no EngineError; any other exception escapes and fails the whole test.
    std::string fastError = "none", literalError = "none";
    // Both results stay default-constructed when act throws, so sameResult can still compare them.
    Result fr{}, lr{};
    try {
        fr = act(fast, false);
    } catch (const store::EngineError& e) {
        fastError = e.what();
    }
    try {
        lr = act(literal, true);
    } catch (const store::EngineError& e) {
        literalError = e.what();
    }
    // On mismatch the ASSERT returns from compareRuns alone, so the file checks for this seed are
    // skipped and the seed loop goes on.
    ASSERT_EQ(fastError, literalError) << trace;
    sameResult(fr, lr);
    // Linking writes the records added while unlinked, so both folders' files hold the tables'
    // contents before they are read back.
    fast.cat.LinkTables();
    literal.cat.LinkTables();
    fast.closeTables();
    literal.closeTables();
    EXPECT_EQ(fast.groups(), literal.groups()) << trace;
    EXPECT_EQ(fast.albums(), literal.albums()) << trace;
    EXPECT_EQ(fast.songs(), literal.songs()) << trace;
    // For the installer this is the input file and must be unchanged on both sides; for the
    // builder it is the written output.
    EXPECT_EQ(TempDir::read(fast.dir.file("upd.xml")), TempDir::read(literal.dir.file("upd.xml"))) << trace;
}

TEST(Equivalence, InstallerMatchesTheLiteralScans)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        Rng rng(seed);
        const Catalogues c = randomCatalogue(rng);
        std::vector<SongRow> update = rng.songs(8);
        // Repeat some records, so that songs installed by this run are met again.
        for (size_t i = rng.below(3); i > 0 && !update.empty(); --i)
            update.push_back(update[rng.below(update.size())]);
        // Now and then a group wider than the catalogue's field: cut on insert, it runs into the
        // groups table's unique index the second time.
        const bool wide = seed % 25 == 0;
        // Seeds 25, 50, … 200, eight runs; the wide record is appended and then a second copy of
        // it.
        if (wide)
            update.push_back({std::string(101, 'W'), "T", "", "", "", "w"}), update.push_back(update.back());

        const std::string trace = "seed " + std::to_string(seed);
        compareRuns<std::pair<maint::InstallResult, std::string>>(
            c,
            [&](TempDir& dir) {
                store::TClientDataSet t;
                maint::DefineUpdateFields(t);
                // Groop is 200 wide here, so the 101-byte name is stored whole in the file and is
                // cut only on insert into the catalogue.
                if (wide) {
                    t.ClearFieldDefs();
                    t.AddFieldDef("Groop", store::FieldType::String, 200);
                    for (const char* n : {"Soong", "Alboom", "Style"})
                        t.AddFieldDef(n, store::FieldType::String, 100);
                    t.AddFieldDef("Year", store::FieldType::String, 4);
                    t.AddFieldDef("Text", store::FieldType::Memo);
                }
                t.CreateDataSet();
                for (const SongRow& s : update) {
                    t.Insert();
                    const std::string values[] = {s.group, s.title, s.album, s.style, s.year, s.text};
                    for (int i = 0; i < 6; ++i)
                        t.Fields(i).SetAsString(cp(values[i]));
                    t.Post();
                }
                t.SaveToFile(dir.file("upd.xml"));
            },
            [&](CatalogueFolder& f, bool literal) {
                store::TClientDataSet table;
                // Both sides read the same file the same way; only the install function differs,
                // and the report is built from each side's own result.
                const maint::UpdateFileChoice choice = maint::ChooseUpdateFile(table, f.dir.file("upd.xml"));
                std::pair<maint::InstallResult, std::string> out;
                out.first = literal ? reference::InstallUpdate(f.cat, table, choice.fileName)
                                    : maint::InstallUpdate(f.cat, table, choice.fileName);
                out.second = maint::InstallReport(out.first, choice.records);
                return out;
            },
            [&](const auto& a, const auto& b) {
                EXPECT_EQ(a.first.installed, b.first.installed) << trace;
                EXPECT_EQ(a.first.skipped, b.first.skipped) << trace;
                EXPECT_EQ(a.second, b.second) << trace;
            },
            trace);
    }
}

TEST(Equivalence, BuilderMatchesTheLiteralScans)
{
    for (unsigned seed = 1; seed <= 200; ++seed) {
        Rng rng(seed);
        const Catalogues c = randomCatalogue(rng);
        // Entries: the catalogue's own, case variants, names of no song, repeats.
        std::vector<std::string> list;
        // Entries are "group-title" from random songs, so some name catalogue songs and some name
        // none; about one in three is upper-cased.
        for (size_t i = rng.below(8); i > 0; --i) {
            const SongRow s = rng.song();
            std::string e = cp(s.group) + "-" + cp(s.title);
            if (rng.below(3) == 0)
                e = song::UpperText(e);
            list.push_back(e);
        }
        // Half the time one entry is repeated.
        if (!list.empty() && rng.below(2))
            list.push_back(list[rng.below(list.size())]);
        std::sort(list.begin(), list.end());
        // Half the seeds start from an update file of up to 4 songs and so take the existing-file
        // path; the rest create the file.
        const bool existing = rng.below(2);
        const std::vector<SongRow> inFile = rng.songs(4);

        const std::string trace = "seed " + std::to_string(seed);
        compareRuns<maint::WriteResult>(
            c,
            [&](TempDir& dir) {
                if (existing)
                    WriteSongs(dir.file("upd.xml"), inFile);
            },
            [&](CatalogueFolder& f, bool literal) {
                store::TClientDataSet update;
                // A fresh copy per run, since both versions must empty the list they are given.
                std::vector<std::string> entries = list;
                const std::string path = f.dir.file("upd.xml");
                const maint::WriteResult r =
                    literal ? reference::WriteUpdate(f.cat.ClientDataSet2, update, path, entries)
                            : maint::WriteUpdate(f.cat.ClientDataSet2, update, path, entries);
                EXPECT_TRUE(entries.empty());
                return r;
            },
            [&](const maint::WriteResult& a, const maint::WriteResult& b) {
                // kind, written, entries and message together cover every field a builder run
                // reports.
                EXPECT_EQ(a.kind, b.kind) << trace;
                EXPECT_EQ(a.written, b.written) << trace;
                EXPECT_EQ(a.entries, b.entries) << trace;
                EXPECT_EQ(a.message, b.message) << trace;
            },
            trace);
    }
}

} // namespace
