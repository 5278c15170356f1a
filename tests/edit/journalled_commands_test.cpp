// Group commands under the journal: each is one small entry that a restart after a crash makes
// again through the same function, with the sets and play settings following the right songs.

#include "edit/catalogue_edit.h"

#include "common/catalogue_fixture.h"
#include "common/temp_dir.h"
#include "song/codepage.h"
#include "store/catalogue_start.h"
#include "store/journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

using edit::Refusal;

// Every record of the three tables, then the sets and every play setting kept: what a user would
// find after a restart.
std::vector<std::string> state(store::Catalogue& c)
{
    std::vector<std::string> out;
    for (const store::TClientDataSet* t : {&c.ClientDataSet1, &c.ClientDataSet2, &c.ClientDataSet3}) {
        out.push_back("--");
        for (int r = 0; r < t->AllRecordCount(); ++r) {
            std::string row;
            for (const std::string& v : t->AllRecordValues(r))
                row += song::Cp1251ToUtf8(v) + "|";
            out.push_back(row);
        }
    }
    for (const std::string& name : c.Sets().Names()) {
        std::string row = "set " + song::Cp1251ToUtf8(name) + ":";
        for (const store::SetSong& s : c.Sets().Find(name)->songs)
            row += " " + song::Cp1251ToUtf8(s.group + "|" + s.title);
        out.push_back(row);
    }
    for (int r = 0; r < c.ClientDataSet2.AllRecordCount(); ++r) {
        const std::vector<std::string>& v = c.ClientDataSet2.AllRecordValues(r);
        const std::string& group = v[static_cast<size_t>(c.ClientDataSet2.FindField("Groop"))];
        const std::string& title = v[static_cast<size_t>(c.ClientDataSet2.FindField("Soong"))];
        if (const std::optional<store::PlayState> s = c.Play().Find(group, title))
            out.push_back("capo " + song::Cp1251ToUtf8(group + "|" + title) + " " + std::to_string(s->capo));
    }
    return out;
}

void setCapo(store::Catalogue& c, const char* group, const char* title, int capo)
{
    store::PlayState s;
    s.capo = capo;
    c.Play().Set(cp(group), cp(title), s);
}

// A catalogue folder opened as the program opens it: journal running.
class JournalledCommands : public ::testing::Test {
protected:
    TempDir live;

    void SetUp() override
    {
        WriteGroups(live.file("Groop.xml"), {"КИНО", "АЛИСА", "ДДТ"});
        WriteSongs(live.file("Soong.xml"), {
                                               {"КИНО", "ЗВЕЗДА", "", "", "", "Am C"},
                                               {"КИНО", "КУКУШКА", "", "", "", "Dm"},
                                               {"ДДТ", "ЗВЕЗДА", "", "", "", "other"},
                                               {"ДДТ", "ОСЕНЬ", "", "", "", "Am"},
                                               {"АЛИСА", "ТРАССА", "", "", "", "Em"},
                                           });
        WriteAlbums(live.file("AlboomList.xml"), {});
    }

    static std::unique_ptr<store::Catalogue> start(const TempDir& dir, store::StartResult* result = nullptr)
    {
        auto c = std::make_unique<store::Catalogue>();
        c->AppDir = dir.dir();
        const store::StartResult r = store::OpenForStart(*c, edit::ReplayCommand);
        EXPECT_FALSE(r.failure);
        if (result)
            *result = r;
        return c;
    }

    // What a kill leaves: the files as they are, the journal as it is.
    static void crashCopy(const TempDir& from, const TempDir& to)
    {
        for (const char* name : {store::kGroupsFile, store::kSongsFile, store::kAlbumsFile, store::kSetListFile,
                                 store::kPlaySettingsFile})
            if (fs::exists(from.file(name)))
                fs::create_hard_link(from.file(name), to.file(name));
        fs::copy_file(from.file(store::kJournalFile), to.file(store::kJournalFile));
    }
};

TEST_F(JournalledCommands, ARestartAfterACrashMakesEveryCommandAgainWithTheChangesAround)
{
    TempDir crashed;
    std::vector<std::string> expected;
    {
        auto c = start(live);
        ASSERT_EQ(c->Sets().Create(cp("Вечер")), "");
        c->Sets().Add(cp("Вечер"), {cp("КИНО"), cp("ЗВЕЗДА")});
        c->Sets().Add(cp("Вечер"), {cp("ДДТ"), cp("ЗВЕЗДА")});
        setCapo(*c, "КИНО", "ЗВЕЗДА", 2);
        setCapo(*c, "ДДТ", "ЗВЕЗДА", 5);
        ASSERT_EQ(edit::RenameGroup(*c, cp("КИНО"), cp("Кино 2")).refusal, Refusal::None);
        // A record change between commands: its position must fit the tables the commands left.
        c->LocateGroup(cp("АЛИСА"));
        c->ClientDataSet2.Insert();
        c->ClientDataSet2.FieldByName("Groop").SetAsString(cp("АЛИСА"));
        c->ClientDataSet2.FieldByName("Soong").SetAsString(cp("НОВАЯ"));
        c->ClientDataSet2.Post();
        ASSERT_EQ(edit::MoveSong(*c, cp("АЛИСА"), cp("ТРАССА"), cp("ДДТ")).refusal, Refusal::None);
        ASSERT_EQ(edit::MergeGroups(*c, cp("КИНО 2"), cp("ДДТ")).refusal, Refusal::None);
        ASSERT_EQ(edit::RenameGroup(*c, cp("нет такой"), cp("X")).refusal, Refusal::NoGroup);
        ASSERT_EQ(edit::DeleteGroup(*c, cp("АЛИСА")).refusal, Refusal::None);
        EXPECT_FALSE(c->journal->Failed());
        expected = state(*c);
        crashCopy(live, crashed);
    }
    store::StartResult r;
    auto again = start(crashed, &r);
    EXPECT_EQ(r.journalMessage, "");
    EXPECT_EQ(state(*again), expected);
    again->CloseTables();
    again->EndJournal();
    // Written: a start without the journal finds the same.
    EXPECT_EQ(state(*start(crashed)), expected);
}

TEST_F(JournalledCommands, AGroupCommandIsOneSmallEntryWhateverTheGroupHolds)
{
    std::vector<SongRow> songs;
    for (int i = 0; i < 2000; ++i)
        songs.push_back({"КИНО", "ПЕСНЯ " + std::to_string(i), "", "", "", std::string(500, 'x')});
    for (int i = 0; i < 2000; i += 3)
        songs.push_back({"ДДТ", "ПЕСНЯ " + std::to_string(i), "", "", "", "other"});
    WriteSongs(live.file("Soong.xml"), songs);
    auto c = start(live);
    for (const auto& [command, run] : std::vector<std::pair<const char*, std::function<bool()>>>{
             {"rename", [&] { return edit::RenameGroup(*c, cp("КИНО"), cp("КИНО 2")).refusal == Refusal::None; }},
             {"move", [&] { return edit::MoveSong(*c, cp("КИНО 2"), cp("ПЕСНЯ 1"), cp("АЛИСА")).refusal == Refusal::None; }},
             {"merge", [&] { return edit::MergeGroups(*c, cp("КИНО 2"), cp("ДДТ")).refusal == Refusal::None; }},
             {"delete", [&] { return edit::DeleteGroup(*c, cp("ДДТ")).refusal == Refusal::None; }},
         }) {
        const auto before = fs::file_size(live.file(store::kJournalFile));
        ASSERT_TRUE(run()) << command;
        const auto entry = fs::file_size(live.file(store::kJournalFile)) - before;
        EXPECT_GT(entry, 0u) << command;
        EXPECT_LT(entry, 1024u) << command;
    }
}

// Settings and places follow the song they named: a merged-in song that takes a " VER.n" title
// takes its own, and the target's song of the old title keeps its own.
TEST_F(JournalledCommands, AMergeMovesTheMergedSongsSettingsNeverTheTargetsOwn)
{
    auto c = start(live);
    ASSERT_EQ(c->Sets().Create(cp("Вечер")), "");
    c->Sets().Add(cp("Вечер"), {cp("ДДТ"), cp("ЗВЕЗДА")});
    c->Sets().Add(cp("Вечер"), {cp("КИНО"), cp("ЗВЕЗДА")});
    c->Sets().Add(cp("Вечер"), {cp("КИНО"), cp("КУКУШКА")});
    setCapo(*c, "ДДТ", "ЗВЕЗДА", 5);
    setCapo(*c, "КИНО", "ЗВЕЗДА", 2);
    ASSERT_EQ(edit::MergeGroups(*c, cp("КИНО"), cp("ДДТ")).refusal, Refusal::None);
    const std::vector<std::string> s = state(*c);
    const std::vector<std::string> sides(s.end() - 5, s.end());
    EXPECT_EQ(sides, (std::vector<std::string>{
                         "set Избранное:",
                         "set Недавние:",
                         "set Вечер: ДДТ|ЗВЕЗДА ДДТ|ЗВЕЗДА VER.1 ДДТ|КУКУШКА",
                         "capo ДДТ|ЗВЕЗДА VER.1 2", // the songs in the table's order
                         "capo ДДТ|ЗВЕЗДА 5",
                     }));
}

// Side files written before a group rename and a crash: the restart leaves them naming the new
// group, so a set still finds its songs.
TEST_F(JournalledCommands, ACrashAfterAGroupRenameLeavesTheSideFilesNamingTheNewGroup)
{
    TempDir crashed;
    {
        auto c = start(live);
        ASSERT_EQ(c->Sets().Create(cp("Вечер")), "");
        c->Sets().Add(cp("Вечер"), {cp("КИНО"), cp("КУКУШКА")});
        setCapo(*c, "КИНО", "КУКУШКА", 3);
        c->LinkTables(); // the files written, as the windows write them at their moments
        ASSERT_TRUE(fs::exists(live.file(store::kSetListFile)));
        ASSERT_EQ(edit::RenameGroup(*c, cp("КИНО"), cp("ЗВЕРИ")).refusal, Refusal::None);
        crashCopy(live, crashed);
    }
    auto again = start(crashed);
    const std::vector<std::string> s = state(*again);
    EXPECT_EQ(s[s.size() - 2], "set Вечер: ЗВЕРИ|КУКУШКА");
    EXPECT_EQ(s.back(), "capo ЗВЕРИ|КУКУШКА 3");
    again->CloseTables();
    EXPECT_NE(TempDir::read(crashed.file(store::kSetListFile)).find("ЗВЕРИ"), std::string::npos);
    EXPECT_EQ(TempDir::read(crashed.file(store::kSetListFile)).find("КИНО"), std::string::npos);
    EXPECT_EQ(TempDir::read(crashed.file(store::kPlaySettingsFile)).find("КИНО"), std::string::npos);
}

} // namespace
