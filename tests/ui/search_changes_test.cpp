// The search window's index follows the songs: a song added, edited, deleted or installed while
// it was closed is found, or no longer found, at its next showing.
#include "maintenance_fixture.h"

#include "ui/search/search_window.h"

namespace {

class SearchAfterChanges : public MaintenanceFixture {
public:
    // The rows the search window shows for `query`, typed at a fresh showing.
    QStringList search(const char* query)
    {
        QStringList rows;
        bool shown = false;
        QTimer::singleShot(0, form1.get(), [&] {
            ui::TSearchForm* w = form1->FormSearch;
            if (!w || !w->isVisible())
                return;
            shown = true;
            w->XPEdit1->setText(Q(query));
            for (int i = 0; i < 500 && w->Searching(); ++i)
                QTest::qWait(10);
            EXPECT_FALSE(w->Searching());
            for (int r = 0; r < w->Results->rowCount(); ++r)
                rows << w->Results->index(r).data().toString();
            w->reject();
        });
        form1->NFindClick();
        EXPECT_TRUE(shown) << "search window not shown";
        return rows;
    }

    // The index the window keeps, once a first search has made it and its builder has ended.
    search::KeptIndex& searchedOnce()
    {
        EXPECT_EQ(search("апрель"), QStringList{Q("Кино - Апрель")});
        search::KeptIndex& kept = form1->FormSearch->Kept();
        kept.WaitForBuilder();
        return kept;
    }

    // Gives Кино's Апрель another text, as the text window's save does.
    void setAprilText(const char* text)
    {
        enter("Кино");
        standOn("Апрель");
        store::TClientDataSet& songs = form1->ClientDataSet2;
        songs.Edit();
        songs.FieldByName("Text").SetAsString(cp(text));
        songs.Post();
    }

    // Moves the songs table to the song with this title.
    void standOn(const char* title)
    {
        store::TClientDataSet& songs = form1->ClientDataSet2;
        for (songs.First(); !songs.Eof(); songs.Next())
            if (songs.FieldByName("Soong").AsString() == cp(title))
                return;
        FAIL() << title;
    }
};

TEST_F(SearchAfterChanges, NewEditedDeletedAndInstalledSongsAreFoundAtTheNextShowing)
{
    EXPECT_EQ(search("апрель"), QStringList{Q("Кино - Апрель")});

    // New: a song added to the group the main window stands in.
    enter("Кино");
    store::TClientDataSet& songs = form1->ClientDataSet2;
    songs.Insert();
    songs.FieldByName("Soong").SetAsString(cp("Звезда по имени Солнце"));
    songs.FieldByName("Text").SetAsString(cp("Am\r\nБелый снег, серый лёд\r\n"));
    songs.Post();
    EXPECT_EQ(search("звезда солнце"), QStringList{Q("Кино - Звезда по имени Солнце")});
    EXPECT_EQ(search("серый лед"), QStringList{Q("Кино - Звезда по имени Солнце — Белый снег, серый лёд")});

    // Edited: the old title is gone, the new one found, in the list's order among the others.
    standOn("Апрель");
    songs.Edit();
    songs.FieldByName("Soong").SetAsString(cp("Апрель (Звезда)"));
    songs.Post();
    EXPECT_EQ(search("апрель"), QStringList{Q("Кино - Апрель (Звезда)")});
    EXPECT_EQ(search("звезда"), (QStringList{Q("Кино - Звезда по имени Солнце"), Q("Кино - Апрель (Звезда)")}));

    // Deleted.
    standOn("Звезда по имени Солнце");
    songs.Delete();
    EXPECT_EQ(search("звезда"), QStringList{Q("Кино - Апрель (Звезда)")});
    EXPECT_EQ(search("серый лед"), QStringList{});

    // Installed: a new group, and another text of a song already there (installed as a copy).
    const std::string update = dir.file("upd.xml");
    WriteSongs(update, {
        {"Пикник", "Иероглиф", "Иероглиф", "Рок", "1986", "Em\r\nТы поймёшь\r\n"},
        {"Кино", "Кукушка", "Чёрный альбом", "Рок", "1990", "Am\r\nПесен ещё ненаписанных\r\n"},
    });
    prompts.fileAnswers.push_back(QString::fromStdString(update));
    whileShown(form6.get(), &ui::TForm1::N12Click, [&] {
        click(form6.get(), "SpeedButton1");
        click(form6.get(), "XPButton1");
    });
    EXPECT_EQ(search("иероглиф"), QStringList{Q("Пикник - Иероглиф")});
    EXPECT_EQ(search("поймешь"), QStringList{Q("Пикник - Иероглиф — Ты поймёшь")});
    EXPECT_EQ(search("ненаписанных"), QStringList{Q("Кино - Кукушка VER.1 — Песен ещё ненаписанных")});
}

// Shown again over the same songs, the window searches the index it built before; a change of
// a song has it follow the change in place, and what changed is found.
TEST_F(SearchAfterChanges, TheIndexServesEveryShowingUntilTheSongsChange)
{
    search::KeptIndex& kept = searchedOnce();
    const int built = kept.TitleBuilds();
    EXPECT_EQ(search("апрель"), QStringList{Q("Кино - Апрель")});
    EXPECT_EQ(search("кино"), (QStringList{Q("Кино - Апрель"), Q("Кино - Группа крови"), Q("Кино - Кукушка")}));
    EXPECT_EQ(kept.TitleBuilds(), built);
    const int updated = kept.TitleUpdates();

    setAprilText("Am\r\nНа небе тучи\r\n");
    EXPECT_EQ(search("тучи"), QStringList{Q("Кино - Апрель — На небе тучи")});
    EXPECT_EQ(kept.TitleBuilds(), built);
    EXPECT_EQ(kept.TitleUpdates(), updated + 1);
}

// A moment after the songs change the main window has the index follow them off the search
// window, so the next showing searches at once.
TEST_F(SearchAfterChanges, TheIndexFollowsAChangeSoonWithoutTheWindow)
{
    search::KeptIndex& kept = searchedOnce();
    const int built = kept.TitleBuilds(), wordsBuilt = kept.WordBuilds();
    const int updated = kept.TitleUpdates(), wordsUpdated = kept.WordUpdates();

    setAprilText("Am\r\nНа небе тучи\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(kept.TitleUpdates(), updated + 1, 10000);
    kept.WaitForBuilder();
    EXPECT_EQ(kept.WordBuilds(), wordsBuilt);
    EXPECT_EQ(kept.WordUpdates(), wordsUpdated + 1);
    EXPECT_EQ(search("тучи"), QStringList{Q("Кино - Апрель — На небе тучи")});
    EXPECT_EQ(kept.TitleBuilds(), built);
}

// Opened at once after a change, before the main window's build of the index ended, the window
// comes up with the titles ready: its first keystroke never waits for them.
TEST_F(SearchAfterChanges, OpenedRightAfterAChangeTheWindowComesUpWithTheTitlesReady)
{
    search::KeptIndex& kept = searchedOnce();

    store::TClientDataSet& songs = form1->ClientDataSet2;
    setAprilText("Am\r\nНа небе тучи\r\n");
    EXPECT_FALSE(kept.TitlesReady(songs.ChangeCount()));
    // The build has not ended when the window opens: another reader holds the songs meanwhile.
    std::atomic<bool> stop{false};
    ASSERT_TRUE(songs.StartReading(stop, songs.ChangeCount()));
    bool ready = false;
    QTimer::singleShot(0, form1.get(), [&] {
        ready = kept.TitlesReady(songs.ChangeCount());
        form1->FormSearch->reject();
    });
    form1->NFindClick();
    songs.StopReading();
    EXPECT_TRUE(ready);
    EXPECT_EQ(search("тучи"), QStringList{Q("Кино - Апрель — На небе тучи")});
}

} // namespace
