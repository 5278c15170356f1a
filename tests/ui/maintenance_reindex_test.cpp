// The reindex window as the user opens it from the main window's menu.
#include "maintenance_fixture.h"

#include "common/file_size_limit.h"

#include <QLabel>

namespace {
// Adds nothing to MaintenanceFixture: each test works with its form1, form8, dir, prompts and
// helpers as they stand.
class ReindexWindow : public MaintenanceFixture {};
} // namespace

// A reindex rewrites the files in a new order, so the main list and a click on a title must still
// reach the same song afterwards.
TEST_F(ReindexWindow, ReindexAtTheSongLevelKeepsTheListCountAndSelectionWorking)
{
    enter("Кино");
    // Taken before the reindex, so the list shown afterwards can be compared with it entry by
    // entry.
    const QStringList titles = form1->ListBox1->Items();
    whileShown(form8.get(), &ui::TForm1::N14Click, [&] {
        EXPECT_EQ(form8->Label2->text(), Q("Прогресс"));
        EXPECT_TRUE(form8->Label1->text().startsWith("       " + Q("Реиндексацию базы")));
        // XPButton1 starts the reindex; every check after the lambda runs once whileShown has
        // returned.
        click(form8.get(), "XPButton1");
    });
    EXPECT_TRUE(prompts.messages.empty());
    // After the run the label still names the last file handled, and the gauge is back at 0 of 2.
    EXPECT_EQ(form8->Label2->text(), Q("Реиндексация AlboomList.xml"));
    EXPECT_EQ(form8->Gauge1->Progress(), 0);
    EXPECT_EQ(form8->Gauge1->MaxValue(), 2);
    // Songs ordered by group in the rewritten file.
    EXPECT_EQ(ReadRows(dir.file("Soong.xml"))[0], "Алиса|Трасса Е-95|Шабаш|Рок|1988|Em");

    EXPECT_EQ(form1->ListBox1->Items(), titles);
    EXPECT_EQ(count(), "4");
    // The index is looked up by title, not fixed, because the check is that a title still leads to
    // its own details after the rows were reordered.
    form1->ListBox1->SetItemIndex(titles.indexOf(Q("Апрель")));
    form1->ListBox1Click();
    EXPECT_EQ(form1->SongInfo(), (QStringList{Q("Апрель"), Q("Звезда"), Q("Рок"), "1989"}));
}

TEST_F(ReindexWindow, ReindexThatCannotReplaceAFileShowsTheErrorAndStaysOpen)
{
    enter("Кино");
    const std::string songs = TempDir::read(dir.file("Soong.xml"));
    whileShown(form8.get(), &ui::TForm1::N14Click, [&] {
        {
            // The limit lives only inside this block, so only the reindex's writes hit it; it has
            // ended before the prompts are checked and the window is closed.
            FileSizeLimit limit(16);
            click(form8.get(), "XPButton1");
        }
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Error);
        // The error names the file that could not be replaced; its text goes into the failure
        // output to show what was said instead.
        EXPECT_TRUE(prompts.messages[0].text.contains("Soong.xml")) << prompts.messages[0].text.toStdString();
        EXPECT_TRUE(form8->isVisible());
        click(form8.get(), "XPButton2");
    });
    // Byte for byte the same as before the failed run: the old file was left in place.
    EXPECT_EQ(TempDir::read(dir.file("Soong.xml")), songs);
    EXPECT_EQ(songsInView(), (QStringList{Q("Кино|Кукушка"), Q("Кино|Апрель"), Q("Кино|Группа крови")}));
}

TEST_F(ReindexWindow, ALargeCatalogueRepaintsBothWindowsAsItGoesButNotOnEveryRecord)
{
    // A main-window repaint costs about a millisecond: one per record made 100,000 songs take minutes.
    std::vector<SongRow> songs;
    // 4000 rows of one group: many more records than the repaint limit checked below allows.
    for (int i = 0; i < 4000; ++i)
        songs.push_back({"Кино", "Песня " + std::to_string(i), "", "", "", "Am"});
    WriteSongs(dir.file("Soong.xml"), songs);
    open();
    // Counts Paint events only; returning false lets every paint still reach the window.
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } main, own;
    whileShown(form8.get(), &ui::TForm1::N14Click, [&] {
        // Waits until the window is on screen so that its paints really happen; the filters go on
        // only around the click, so the paints of opening and closing are not counted.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form8.get()));
        form1->installEventFilter(&main);
        form8->installEventFilter(&own);
        click(form8.get(), "XPButton1");
        form1->removeEventFilter(&main);
        form8->removeEventFilter(&own);
    });
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(ReadRows(dir.file("Soong.xml")).size(), 4000u);
    // Each pass repaints from its first record on, the songs pass on at most 200 of its records.
    for (const Counter* c : {&main, &own}) {
        SCOPED_TRACE(c == &main ? "main window" : "reindex window");
        EXPECT_GE(c->paints, 3);
        // Worked bound for each window: 2 × (200 + 2 + 2) = 408 paints at most, against 4000
        // songs.
        EXPECT_LE(c->paints, 2 * (200 + 2 + 2));
    }
}

// A bare main window whose maintenance windows were never set up: the three menu commands must
// return at once, leaving the link and the prompts untouched.
TEST(MaintenanceCommands, DoNothingWithoutTheirWindows)
{
    TempDir dir;
    ScriptedPrompts prompts;
    ui::TForm1 w(prompts, dir.dir());
    w.N12Click();
    w.N13Click();
    w.N14Click();
    // The link was never lifted.
    EXPECT_FALSE(w.ClientDataSet2.MasterFields().empty());
    EXPECT_TRUE(prompts.messages.empty());
}
