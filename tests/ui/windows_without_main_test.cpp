// The sets window and the playing view built over a bare catalogue and a stand-in for the main list,
// with no main window anywhere: what they ask of the main list is all they need of it.

#include "store/catalogue.h"
#include "ui/common/cp1251.h"
#include "ui/common/main_list.h"
#include "ui/play/play_window.h"
#include "ui/sets/sets_window.h"

#include "common/catalogue_fixture.h"
#include "common/scripted_prompts.h"
#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QListWidget>
#include <QTest>

namespace {

// Turns UTF-8 literals into the catalogue's 1251 bytes, so expected strings match what the windows
// store and pass on.
std::string cp(const char* utf8) { return ui::FromQ(QString::fromUtf8(utf8)); }

// Records what a window asks of the main list.
class ListStandIn : public ui::MainList {
public:
    // Starts at the group level, so SongLevel is false unless a test sets a group.
    std::string group = ui::kNoGroup;
    // Each call that asks the list to act is appended as one readable line, in call order; queries
    // such as SongCount or ListedGroup record nothing.
    std::vector<std::string> asked;
    // Returned by ListWindow, so windows have a widget to centre on without any main window
    // existing.
    QWidget window;

    const std::string& ListedGroup() const override { return group; }
    bool SongLevel() const override { return group != ui::kNoGroup; }
    void ShowGroupLevel() override { asked.push_back("group level"); }
    void ShowFoundSong(const std::string& g, const std::string& title, bool openText) override
    {
        asked.push_back("show " + g + " - " + title + (openText ? " with text" : ""));
    }
    void SongAdded(const std::string& title) override { asked.push_back("added " + title); }
    bool SearchSelectedTitle() override { return false; }
    int SongCount() const override { return 0; }
    void SetSongCount(int) override {}
    void ShowPlayView(const QString& title, const std::optional<std::string>&, std::optional<int>) override
    {
        asked.push_back("play " + ui::FromQ(title));
    }
    void PlaySet(const std::vector<store::SetSong>& songs, size_t at) override
    {
        // Records the start index and then every song as "group - title"; playing the evening set
        // from 1 gives "play set from 1: Кино - Пачка ДДТ - Осень".
        std::string line = "play set from " + std::to_string(at) + ":";
        for (const store::SetSong& s : songs)
            line += " " + s.group + " - " + s.title;
        asked.push_back(line);
    }
    QWidget& ListWindow() override { return window; }
};

class WindowsWithoutMain : public ::testing::Test {
public:
    TempDir dir;
    store::Catalogue catalogue;
    ScriptedPrompts prompts;
    ListStandIn list;
    // The songs put into the set Вечер by SetUp; index 1, ДДТ - Осень, is where both tests start.
    const std::vector<store::SetSong> evening{{cp("Кино"), cp("Пачка")}, {cp("ДДТ"), cp("Осень")}};

    void SetUp() override
    {
        WriteGroups(dir.file(store::kGroupsFile), {"Кино", "ДДТ"});
        WriteSongs(dir.file(store::kSongsFile),
                   {{"Кино", "Пачка", "", "", "1989", "G\r\nПачка\r\n"}, {"ДДТ", "Осень", "", "", "1991", "Dm  E\r\nОсень\r\n"}});
        // The Open calls read their files from AppDir, so it is set first, and the tables are
        // linked only after all three are open.
        catalogue.AppDir = dir.dir();
        catalogue.OpenGroups();
        catalogue.OpenAlbums();
        catalogue.OpenSongs();
        catalogue.LinkTables();
        // The set must exist before songs are added to it.
        catalogue.Sets().Create(cp("Вечер"));
        for (const store::SetSong& s : evening)
            catalogue.Sets().Add(cp("Вечер"), s);
    }
};

TEST_F(WindowsWithoutMain, TheSetsWindowHandsTheMainListTheSongToShowAndTheSetToPlay)
{
    ui::TSetsForm w(catalogue, prompts, list);
    w.Open(cp("Вечер"));
    ASSERT_EQ(w.SongsBox->count(), 2);
    // Row 1 is ДДТ - Осень, which is what the expected "show" line names.
    w.SongsBox->setCurrentRow(1);
    w.OpenText1->trigger();
    // The expected line lists both songs from index 1, so the window hands over the whole set with
    // the selected position rather than only the songs after it.
    w.PlaySet1->trigger();
    EXPECT_EQ(list.asked, std::vector<std::string>({cp("show ДДТ - Осень with text"),
                                                    cp("play set from 1: Кино - Пачка ДДТ - Осень")}));
    // Neither action may have shown a message on the way.
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(WindowsWithoutMain, ThePlayingViewPlaysASetAndAddsToFavouritesOverTheCatalogueAlone)
{
    ui::TPlayForm v(catalogue, prompts, list);
    v.OpenSet(evening, 1);
    EXPECT_EQ(v.windowTitle(), QString::fromUtf8("Исполнение: Осень"));
    // The stored text "Dm  E\r\nОсень\r\n" comes back as two lines, with no line breaks and no
    // empty last line.
    EXPECT_EQ(v.ShownLines(), QStringList({"Dm  E", QString::fromUtf8("Осень")}));
    // Opening a song of the set also puts it first in the recent set.
    EXPECT_EQ(catalogue.Sets().Find(store::RecentName())->songs.front().title, cp("Осень"));
    // The action is found by its object name, as a menu item made by MakeMenuItem gets one.
    v.findChild<QAction*>(QStringLiteral("ToFavourites1"))->trigger();
    const store::SongSet* favourites = catalogue.Sets().Find(store::FavouritesName());
    ASSERT_EQ(favourites->songs.size(), 1u);
    EXPECT_EQ(favourites->songs[0].group, cp("ДДТ"));
    EXPECT_TRUE(list.asked.empty()); // a set's songs need nothing of the main list
}

} // namespace
