/*
 * Tests the main window's list in its two levels: it first lists groups, and opening one with
 * Return or a double click swaps in that group's song titles and turns on the song-level commands,
 * while choosing a title fills the four-line song panel. Backspace, Esc and the back button return
 * to the groups, and only from the song level. The Browser fixture drives its window `w` by real
 * mouse clicks and key presses, so a break in the widgets' event wiring fails these tests just as
 * a break in the slots does. The later tests pin the about window's greeting and F1, plus the
 * fixed sizes, fonts, colours, menus and tool bar of both windows.
 */
#include "controls/xplabel.h"
#include "ui/common/fonts.h"
#include "ui/common/list_box.h"
#include "ui/common/status_bar.h"
#include "ui/main/about_window.h"
#include "ui/main/main_window.h"

#include "controls/xpbutton.h"
#include <QTimer>

#include "kino_window.h"

#include "common/catalogue_fixture.h"
#include "common/scripted_prompts.h"
#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QToolBar>
#include <QLabel>
#include <QTest>
#include <QToolButton>

using ui::TForm1;

namespace {

// Expectations are written as UTF-8 literals and must become QString to compare with the list's
// items.
QString u(const char* s) { return QString::fromUtf8(s); }

// SongInfo with no song chosen: one placeholder each for title, album, style and year, the order
// the panel uses.
const QStringList kEmptyPanel{"----", "----", "----", "----"};

struct Browser : KinoWindow {
    // Finds the row by its text and clicks the centre of its visual rect, so the item must be laid
    // out in the viewport; a failed ASSERT returns from this helper only, not from the calling
    // test.
    void select(const QString& text)
    {
        const int row = w->ListBox1->Items().indexOf(text);
        ASSERT_GE(row, 0) << text.toStdString();
        const QRect item = w->ListBox1->visualRect(w->ListBox1->model()->index(row, 0));
        QTest::mouseClick(w->ListBox1->viewport(), Qt::LeftButton, {}, item.center());
    }
    // Return on the selected group is the keyboard route into its songs.
    void enter(const QString& group)
    {
        select(group);
        QTest::keyClick(w->ListBox1, Qt::Key_Return);
    }
    // All six must hold; groupLevelCommands checks the exact opposite of each, so a half-switched
    // state makes both false.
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

// With no catalogue files the list is empty, and every way in or out of a group must leave the
// window at the group level ("no") without any message box.
TEST(BrowserFirstStart, EmptyListAndNothingToDo)
{
    TempDir dir;
    ScriptedPrompts prompts;
    TForm1 w(prompts, dir.dir());
    w.show();
    // The point falls where a first row would be, which is empty space here.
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
    // Entering a group leaves no title selected, so the panel waits for a click.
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

TEST(BrowserTitle, ATitleThatLooksLikeMarkupIsShownAsTyped)
{
    TempDir dir;
    ScriptedPrompts prompts;
    const char* title = "<B>ЖИРНЫЙ</B> & <I>";
    WriteGroups(dir.file("Groop.xml"), {"Г"});
    WriteSongs(dir.file("Soong.xml"), {{"Г", title, "", "", "", ""}});
    TForm1 w(prompts, dir.dir());
    w.show();
    // The slots are called directly: index 0 plus the double click enters the one group, and index
    // 0 plus the click chooses its one song.
    w.ListBox1->SetItemIndex(0);
    w.ListBox1DblClick();
    w.ListBox1->SetItemIndex(0);
    w.ListBox1Click();
    ASSERT_EQ(w.SongInfo()[0], u(title));
    // The panel's pixels are those of the same text written plainly.
    QLabel plain(u(title), w.GroupBox1);
    plain.setTextFormat(Qt::PlainText);
    plain.setWordWrap(true);
    plain.setAlignment(w.Label1->alignment());
    plain.setGeometry(w.Label1->geometry());
    EXPECT_EQ(w.Label1->grab().toImage(), plain.grab().toImage());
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
    // At the group level Backspace must do nothing: the three groups stay listed.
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
    // At the group level the button, the shortcut and a direct trigger are all disabled, so none
    // of them may leave the group list.
    w->ToolButton8->click();
    QTest::keyClick(w.get(), Qt::Key_Escape);
    w->N2->trigger();
    EXPECT_EQ(w->ListBox1->Count(), 3);
    EXPECT_TRUE(groupLevelCommands());

    // A list that has come apart from the tables: the search stops and nothing changes.
    enter(u("Кино"));
    // The added item has no song record behind it; choosing it must keep the previous song's panel
    // and raise no message.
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
        // The zero-time callback runs inside the modal loop the about window starts from w.show(),
        // which is why w.show() returns only after that click and why the main window is still
        // hidden when checked.
        QTimer::singleShot(0, [&] {
            ++shown;
            mainVisibleMeanwhile = w.isVisible();
            aboutVisible = about.isVisible() && QTest::qWaitForWindowActive(&about);
            QTest::mouseClick(about.XPButton1, Qt::LeftButton);
            // If Ok failed to close the window, rejecting it ends the modal loop; the result check
            // below then reports Accepted was not reached.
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
    // The second greeting comes from F1 on the active main window, which stays visible this time.
    pressOk();
    QTest::keyClick(&w, Qt::Key_F1);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(mainVisibleMeanwhile);
}

TEST(MainWindowLayout, SizesFontsColoursMenusAndToolBarAsLaidOut)
{
    installFontSubstitutes(); // as at program start, so texts are measured in the fonts users see
    TempDir dir;
    ScriptedPrompts prompts;
    TForm1 w(prompts, dir.dir());
    w.show();
    EXPECT_EQ(w.windowTitle(), "Strumbook 1.4 Final");
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    // The central area has a fixed size, and equal minimum and maximum sizes stop the user from
    // resizing.
    EXPECT_EQ(w.centralWidget()->size(), QSize(570, 460));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());

    EXPECT_EQ(w.ListBox1->size(), QSize(329, 385));
    EXPECT_EQ(w.GroupBox1->size(), QSize(217, 225));
    EXPECT_EQ(w.GroupBox1->title(), u("Информация о песне"));
    EXPECT_LT(w.ListBox1->geometry().right(), w.GroupBox1->geometry().left());
    w.ListBox1->Add("x");
    w.ListBox1->Add("y");
    // Rows are 21 px high, so the second row's top sits at 21.
    EXPECT_EQ(w.ListBox1->visualRect(w.ListBox1->model()->index(0, 0)).height(), 21);
    EXPECT_EQ(w.ListBox1->visualRect(w.ListBox1->model()->index(1, 0)).top(), 21);
    const QFont listFont = w.ListBox1->font();
    EXPECT_EQ(listFont.family(), "Century Gothic");
    EXPECT_EQ(listFont.pixelSize(), 16);
    EXPECT_EQ(w.GroupBox1->font().pixelSize(), 13);
    EXPECT_EQ(w.Label1->font().pixelSize(), 13);
    EXPECT_EQ(w.Label1->size(), QSize(201, 65));
    EXPECT_TRUE(w.Label1->wordWrap());
    // The list and the panel share one pale green, and the list really paints it.
    const QColor green = w.ListBox1->palette().color(QPalette::Base);
    EXPECT_EQ(w.GroupBox1->palette().color(QPalette::Window), green);
    // Sampling 10 px above the list's bottom, mid-width, hits empty area below the two rows, so it
    // shows the painted Base colour and not an item.
    const QImage list = w.ListBox1->grab().toImage();
    EXPECT_EQ(list.pixelColor(list.width() / 2, list.height() - 10), green);

    struct Caption {
        const char* name;
        const char* text;
    };
    for (const Caption& c : {Caption{"XPLabel1", "Название Песни:"}, Caption{"XPLabel2", "Из Альбома:"},
                             Caption{"XPLabel3", "Стиль:"}, Caption{"XPLabel4", "Год:"}}) {
        auto* l = w.GroupBox1->findChild<TXPLabel*>(c.name);
        ASSERT_NE(l, nullptr) << c.name;
        EXPECT_EQ(l->Caption(), u(c.text));
        EXPECT_EQ(l->ForegroundColor(), QColor(0, 0, 128)) << c.name;
        EXPECT_EQ(l->font().family(), "Century Gothic") << c.name;
        EXPECT_EQ(l->font().pixelSize(), 13) << c.name;
    }
    for (TXPLabel* l : {w.XPLabel6, w.XPLabel7, w.XPLabel8}) {
        EXPECT_EQ(l->ForegroundColor(), QColor(128, 0, 0));
        EXPECT_EQ(l->font().family(), "MS Sans Serif");
        EXPECT_EQ(l->font().pixelSize(), 13);
    }

    // Status bar: "В Базе:" right-aligned, the count centred, "песен.", an empty panel; every text fits.
    struct Panel {
        int width;
        Qt::Alignment align;
        bool bevel;
        const char* text;
    };
    const Panel panels[] = {{45, Qt::AlignRight, false, "В Базе:"}, {60, Qt::AlignHCenter, true, "0"},
                            {50, Qt::AlignLeft, false, "песен."}, {50, Qt::AlignLeft, true, ""}};
    ASSERT_EQ(w.StatusBar1->PanelCount(), 4);
    for (int i = 0; i < 4; ++i) {
        QLabel* p = w.StatusBar1->Panel(i);
        EXPECT_EQ(p->width(), panels[i].width) << i;
        EXPECT_EQ(p->text(), u(panels[i].text)) << i;
        EXPECT_EQ(p->alignment() & Qt::AlignHorizontal_Mask, panels[i].align) << i;
        EXPECT_EQ(p->frameShape() != QFrame::NoFrame, panels[i].bevel) << i;
        // The 2 px margin keeps each panel's text clear of its bevel.
        EXPECT_LE(p->fontMetrics().horizontalAdvance(p->text()), p->contentsRect().width() - 2) << i;
    }

    struct Item {
        QAction* action;
        const char* caption;
        QKeySequence key;
        bool enabled;
    };
    const Item items[] = {
        {w.N2, "Назад", QKeySequence(Qt::Key_Escape), false},
        {w.N4, "Новая Запись", QKeySequence(Qt::CTRL | Qt::Key_N), true},
        {w.N5, "Править", QKeySequence(Qt::CTRL | Qt::Key_E), false},
        {w.N6, "Удалить", QKeySequence(Qt::CTRL | Qt::Key_D), false},
        {w.N14, "Реиндексация базы", QKeySequence(), true},
        {w.N8, "Выход", QKeySequence(Qt::CTRL | Qt::Key_Q), true},
        {w.N12, "Установить обновление из файла", QKeySequence(), true},
        {w.N13, "Создать обновление", QKeySequence(), true},
        {w.N10, "О Программе", QKeySequence(Qt::Key_F1), true},
    };
    for (const Item& i : items) {
        EXPECT_EQ(i.action->text(), u(i.caption));
        EXPECT_EQ(i.action->shortcut(), i.key) << i.caption;
        EXPECT_EQ(i.action->isEnabled(), i.enabled) << i.caption;
    }

    // Tool bar, left to right: separator, add, edit (hidden), delete (hidden), separator, exit, separator, back.
    struct Tool {
        QToolButton* button;
        const char* hint;
        bool visible;
        bool enabled;
    };
    const Tool tools[] = {{w.ToolButton2, "Добавить запись", true, true}, {w.ToolButton3, "Редактировать", false, true},
                          {w.ToolButton4, "Удалить", false, true},        {w.ToolButton6, "Выход", true, true},
                          {w.ToolButton8, "Назад", true, false}};
    const QList<QAction*> bar = w.ToolBar1->actions();
    // tools[i] sits at bar index buttonsAt[i]; the remaining indices 0, 4 and 6 are the
    // separators.
    const QList<int> buttonsAt{1, 2, 3, 5, 7};
    ASSERT_EQ(bar.size(), 8);
    for (int i : {0, 4, 6})
        EXPECT_TRUE(bar[i]->isSeparator()) << i;
    for (int i = 0; i < 5; ++i) {
        const Tool& t = tools[i];
        EXPECT_EQ(w.ToolBar1->widgetForAction(bar[buttonsAt[i]]), t.button) << t.hint;
        EXPECT_EQ(t.button->toolTip(), u(t.hint));
        EXPECT_EQ(t.button->size(), QSize(39, 38)) << t.hint;
        EXPECT_EQ(t.button->iconSize(), QSize(32, 32)) << t.hint;
        EXPECT_EQ(t.button->isVisible(), t.visible) << t.hint;
        // A hidden button's enabled state is not checked, since the user cannot reach it.
        if (t.visible)
            EXPECT_EQ(t.button->isEnabled(), t.enabled) << t.hint;
    }
}

TEST(AboutWindow, LabelsAndButtonWhereLaidOut)
{
    installFontSubstitutes();
    ui::TForm5 about;
    EXPECT_EQ(about.windowTitle(), u("О программе"));
    struct Line {
        const char* name;
        QPoint at;
        int px;
        bool bold;
        QString text;
    };
    const Line lines[] = {{"Label1", {16, 56}, 15, true, "Strumbook"},
                          {"Label2", {48, 80}, 21, true, "Ver 1.4 Final"},
                          {"Label3", {120, 176}, 16, false, "E-Mail: "},
                          {"Label4", {109, 200}, 16, false, u("Форум:  ")}};
    for (const Line& l : lines) {
        auto* label = about.findChild<QLabel*>(l.name);
        ASSERT_NE(label, nullptr) << l.name;
        EXPECT_EQ(label->pos(), l.at) << l.name;
        EXPECT_EQ(label->font().family(), "Century Gothic") << l.name;
        EXPECT_EQ(label->font().pixelSize(), l.px) << l.name;
        EXPECT_EQ(label->font().bold(), l.bold) << l.name;
        // startsWith is used because the mail and forum labels carry more text after their
        // prefixes.
        EXPECT_TRUE(label->text().startsWith(l.text)) << l.name;
        // Each label must end within the about window's 417 px width.
        EXPECT_LE(label->x() + label->fontMetrics().horizontalAdvance(label->text()), 417) << l.name;
    }
    EXPECT_EQ(about.XPButton1->pos(), QPoint(176, 224));
    EXPECT_EQ(about.XPButton1->Caption(), "Ok");
}
