#include "controls/xplabel.h"
#include "ui/common/list_box.h"
#include "ui/common/status_bar.h"
#include "ui/main/about_window.h"
#include "ui/main/main_window.h"

#include "controls/xpbutton.h"
#include <QTimer>

#include "common/catalogue_fixture.h"
#include "common/scripted_prompts.h"
#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using ui::TForm1;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

const QStringList kEmptyPanel{"----", "----", "----", "----"};

// A catalogue whose songs stand in another order than their titles.
struct Browser : ::testing::Test {
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<TForm1> w;
    QComboBox albums;

    void SetUp() override
    {
        WriteGroups(dir.file("Groop.xml"), {"Кино", "Алиса", "Пустая"});
        WriteSongs(dir.file("Soong.xml"), {
            {"Кино", "Кукушка", "Чёрный альбом", "Рок", "1990", "Am C\r\n"},
            {"Алиса", "Трасса Е-95", "Шабаш", "Рок", "1988", ""},
            {"Кино", "Звезда по имени Солнце", "Звезда", "Рок", "1989", ""},
            {"Кино", "Группа крови", "Группа крови", "Рок", "1987", ""},
            {"Кино", "Апрель", "Звезда", "Рок", "1999", ""},
        });
        WriteAlbums(dir.file("AlboomList.xml"), {{"Кино", "Звезда", "1989"}, {"Кино", "Группа крови", "1988"},
                                                 {"Алиса", "Шабаш", "1988"}});
        open();
    }
    void open()
    {
        w = std::make_unique<TForm1>(prompts, dir.dir());
        w->AlbumChoices = &albums;
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
    void select(const QString& text)
    {
        const int row = w->ListBox1->Items().indexOf(text);
        ASSERT_GE(row, 0) << text.toStdString();
        QListWidgetItem* item = w->ListBox1->item(row);
        QTest::mouseClick(w->ListBox1->viewport(), Qt::LeftButton, {}, w->ListBox1->visualItemRect(item).center());
    }
    void enter(const QString& group)
    {
        select(group);
        QTest::keyClick(w->ListBox1, Qt::Key_Return);
    }
    bool songLevelCommands() const
    {
        return w->N2->isEnabled() && w->N5->isEnabled() && w->N6->isEnabled() && w->ToolButton3->isVisible()
            && w->ToolButton4->isVisible() && w->ToolButton8->isEnabled();
    }
    bool groupLevelCommands() const
    {
        return !w->N2->isEnabled() && !w->N5->isEnabled() && !w->N6->isEnabled() && !w->ToolButton3->isVisible()
            && !w->ToolButton4->isVisible() && !w->ToolButton8->isEnabled();
    }
};

} // namespace

TEST(BrowserFirstStart, EmptyListAndNothingToDo)
{
    TempDir dir;
    ScriptedPrompts prompts;
    TForm1 w(prompts, dir.dir());
    w.show();
    QTest::mouseDClick(w.ListBox1->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    QTest::keyClick(w.ListBox1, Qt::Key_Return);
    QTest::keyClick(w.ListBox1, Qt::Key_Escape);
    QTest::keyClick(w.ListBox1, Qt::Key_Backspace);
    EXPECT_EQ(w.CurrentGroup, "no");
    EXPECT_EQ(w.ListBox1->Count(), 0);
    EXPECT_EQ(w.SongInfo(), kEmptyPanel);
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(Browser, ListsTitlesAlphabeticallyAndShowsTheChosenSongsOwnValues)
{
    EXPECT_EQ(w->ListBox1->Items(), (QStringList{u("Алиса"), u("Кино"), u("Пустая")}));
    enter(u("Кино"));
    EXPECT_EQ(w->CurrentGroup, cp("Кино"));
    EXPECT_TRUE(songLevelCommands());
    const QStringList titles{u("Апрель"), u("Группа крови"), u("Звезда по имени Солнце"), u("Кукушка")};
    EXPECT_EQ(w->ListBox1->Items(), titles);
    EXPECT_EQ(w->ListBox1->ItemIndex(), -1);
    EXPECT_EQ(albums.count(), 2);

    select(titles[2]);
    EXPECT_EQ(w->SongInfo(), (QStringList{u("Звезда по имени Солнце"), u("Звезда"), u("Рок"), "1989"}));
    // The song's own year, although its album record says 1988.
    select(titles[1]);
    EXPECT_EQ(w->SongInfo(), (QStringList{u("Группа крови"), u("Группа крови"), u("Рок"), "1987"}));
    // Keys move the selection and the panel follows.
    QTest::keyClick(w->ListBox1, Qt::Key_Down);
    EXPECT_EQ(w->SongInfo()[0], titles[2]);
    EXPECT_EQ(w->StatusBar1->Panel(1)->text(), "5");
}

TEST_F(Browser, AGroupWithoutSongsStillEntersTheSongLevel)
{
    enter(u("Пустая"));
    EXPECT_EQ(w->ListBox1->Count(), 0);
    EXPECT_TRUE(songLevelCommands());
    EXPECT_EQ(albums.count(), 0);
}

TEST_F(Browser, BackspaceAndEscReturnToTheGroupsOnlyFromASong)
{
    QTest::keyClick(w->ListBox1, Qt::Key_Backspace);
    EXPECT_EQ(w->ListBox1->Count(), 3);
    EXPECT_TRUE(groupLevelCommands());

    enter(u("Кино"));
    select(u("Кукушка"));
    EXPECT_EQ(w->SongInfo()[0], u("Кукушка"));
    QTest::keyClick(w->ListBox1, Qt::Key_Backspace);
    EXPECT_EQ(w->CurrentGroup, "no");
    EXPECT_EQ(w->ListBox1->Items(), (QStringList{u("Алиса"), u("Кино"), u("Пустая")}));
    EXPECT_EQ(w->SongInfo(), kEmptyPanel);
    EXPECT_TRUE(groupLevelCommands());
    // The groups table stands on its first group, not on the group just left.
    EXPECT_EQ(w->ClientDataSet1.FieldByName("Groop").AsString(), cp("Алиса"));

    // Esc by the window's shortcut, and by the tool button.
    for (int way = 0; way < 2; ++way) {
        enter(u("Алиса"));
        ASSERT_TRUE(songLevelCommands());
        if (way == 0)
            QTest::keyClick(w.get(), Qt::Key_Escape);
        else
            w->ToolButton8->click();
        EXPECT_EQ(w->CurrentGroup, "no") << way;
        EXPECT_EQ(w->ListBox1->Count(), 3) << way;
    }
}

TEST_F(Browser, DisabledCommandsIgnoreTheirButtonsAndShortcuts)
{
    w->ToolButton8->click();
    QTest::keyClick(w.get(), Qt::Key_Escape);
    w->N2->trigger();
    EXPECT_EQ(w->ListBox1->Count(), 3);
    EXPECT_TRUE(groupLevelCommands());

    // A list that has come apart from the tables: the search stops and nothing changes.
    enter(u("Кино"));
    w->ListBox1->Add(u("Нет такой"));
    select(u("Кукушка"));
    select(u("Нет такой"));
    EXPECT_EQ(w->SongInfo()[0], u("Кукушка"));
    EXPECT_TRUE(prompts.messages.empty());
}

TEST(AboutWindow, GreetsBeforeTheMainWindowAndComesBackOnF1)
{
    TempDir dir;
    ScriptedPrompts prompts;
    TForm1 w(prompts, dir.dir());
    ui::TForm5 about(&w);
    w.Form5 = &about;
    EXPECT_EQ(about.size(), QSize(417, 273));
    EXPECT_TRUE(about.windowFlags() & Qt::FramelessWindowHint);

    int shown = 0;
    bool mainVisibleMeanwhile = true;
    bool aboutVisible = false;
    auto pressOk = [&] {
        QTimer::singleShot(0, [&] {
            ++shown;
            mainVisibleMeanwhile = w.isVisible();
            aboutVisible = about.isVisible() && QTest::qWaitForWindowActive(&about);
            QTest::mouseClick(about.XPButton1, Qt::LeftButton);
            if (about.isVisible())
                about.reject(); // keep the test from hanging; the check below reports it
        });
    };
    pressOk();
    w.show();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(aboutVisible);
    EXPECT_FALSE(mainVisibleMeanwhile);
    EXPECT_EQ(about.result(), QDialog::Accepted) << "Ok did not close the window";
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(about.isVisible());

    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    pressOk();
    QTest::keyClick(&w, Qt::Key_F1);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(mainVisibleMeanwhile);
}
