// The main list as a person uses it: keys from no selection, mouse buttons, and the panel that
// always shows the selected song.
#include "ui/common/cp1251.h"
#include "ui/common/list_box.h"
#include "ui/main/main_window.h"

#include "kino_window.h"

#include "common/catalogue_fixture.h"
#include "common/scripted_prompts.h"
#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <algorithm>
#include <functional>

using ui::TForm1;

// Lets gtest failure messages print QString values as quoted text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Кино's four titles in list order, which differs from their order in the file. Index 3 is
// Кукушка.
const QStringList kTitles{u("Апрель"), u("Группа крови"), u("Звезда по имени Солнце"), u("Кукушка")};

struct MainList : KinoWindow {
    void SetUp() override
    {
        KinoWindow::SetUp();
        // The list starts with keyboard focus, the state in which the tests check that no row
        // looks current.
        w->ListBox1->setFocus();
    }
    QListView* list() const { return w->ListBox1; }
    // The centre of a row in viewport coordinates, which is where the mouse events are sent.
    QPoint rowCentre(int row) const { return list()->visualRect(list()->model()->index(row, 0)).center(); }
    // Groups sort as Алиса, Кино, Пустая, so Home then Down lands on Кино, and Return enters it.
    void enterKino()
    {
        QTest::keyClick(list(), Qt::Key_Home); // Алиса
        QTest::keyClick(list(), Qt::Key_Down); // Кино
        QTest::keyClick(list(), Qt::Key_Return);
        ASSERT_EQ(w->ListBox1->Items(), kTitles);
    }
    QString selected() const
    {
        const int i = w->ListBox1->ItemIndex();
        return i < 0 ? QString() : w->ListBox1->Item(i);
    }
    // The selection and the panel agree, and no other row is marked as the current one.
    void expectPanelShowsSelection(const QString& title, const char* what) const
    {
        EXPECT_EQ(selected(), title) << what;
        EXPECT_EQ(w->SongInfo()[0], title) << what;
        EXPECT_EQ(list()->currentIndex().row(), w->ListBox1->ItemIndex()) << what;
    }
};

} // namespace

TEST_F(MainList, HomeThenEnterAtStartEntersTheFirstGroup)
{
    QTest::keyClick(list(), Qt::Key_Home);
    EXPECT_EQ(selected(), u("Алиса"));
    QTest::keyClick(list(), Qt::Key_Return);
    EXPECT_EQ(w->CurrentGroup, cp("Алиса"));
    EXPECT_EQ(w->ListBox1->Items(), QStringList{u("Трасса Е-95")});
}

TEST_F(MainList, TheFirstKeyFromNoSelectionSelectsAsAListBoxDoes)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
    };
    // From no selection, Down, Up, Home, PageUp and Ctrl+Down select row 0. End and PageDown
    // select row 3, the last of four.
    const Case cases[] = {
        {Qt::Key_Down, {}, 0},    {Qt::Key_Up, {}, 0},       {Qt::Key_Home, {}, 0},
        {Qt::Key_End, {}, 3},     {Qt::Key_PageUp, {}, 0},   {Qt::Key_PageDown, {}, 3},
        {Qt::Key_Down, Qt::ControlModifier, 0},
    };
    enterKino();
    for (const Case& c : cases) {
        const QString what = QKeySequence(c.key | c.modifiers).toString();
        // The refill and ClearSongInfo bring back the no-selection state before each key.
        w->SongListRefill(w->ClientDataSet1, w->ClientDataSet2, w->ListBox1, w->CurrentGroup);
        w->ClearSongInfo();
        ASSERT_EQ(w->ListBox1->ItemIndex(), -1);
        QTest::keyClick(list(), c.key, c.modifiers);
        expectPanelShowsSelection(kTitles[c.row], qPrintable(what));
    }
}

TEST_F(MainList, ThePanelFollowsEveryKeyAndNoKeyClearsTheSelection)
{
    enterKino();
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int row;
    };
    // Keys at the ends do not wrap or clear: Down on row 3 and Up on row 0 stay where they are.
    // Space and Ctrl+Space keep the selected row rather than toggling it off. Ctrl+Up moves like
    // Up, and Ctrl+A leaves one row selected.
    const Step steps[] = {
        {Qt::Key_Down, {}, 0},  {Qt::Key_Down, {}, 1}, {Qt::Key_End, {}, 3},
        {Qt::Key_Down, {}, 3},  {Qt::Key_Up, {}, 2},   {Qt::Key_Space, Qt::ControlModifier, 2},
        {Qt::Key_Space, {}, 2}, {Qt::Key_Up, Qt::ControlModifier, 1},
        {Qt::Key_Home, {}, 0},  {Qt::Key_Up, {}, 0},   {Qt::Key_PageDown, {}, 3},
        {Qt::Key_A, Qt::ControlModifier, 3},
    };
    // Numbers the steps in failure messages.
    int n = 0;
    for (const Step& s : steps) {
        QTest::keyClick(list(), s.key, s.modifiers);
        expectPanelShowsSelection(kTitles[s.row], qPrintable(QString::number(n++)));
    }
}

TEST_F(MainList, NoRowLooksCurrentWhileNothingIsSelected)
{
    // At start, after a refill, and after Delete: the list has the focus and nothing is selected.
    EXPECT_FALSE(list()->currentIndex().isValid());
    enterKino();
    EXPECT_FALSE(list()->currentIndex().isValid());
    QTest::keyClick(list(), Qt::Key_End);
    // Answers Ok to the delete question for Кукушка, which End selected, leaving the first three
    // titles.
    prompts.answers.push_back(ui::Answer::Ok);
    QTest::keyClick(w.get(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(w->ListBox1->Items(), kTitles.mid(0, 3));
    list()->clearFocus();
    list()->setFocus();
    EXPECT_FALSE(list()->currentIndex().isValid());
    // Nothing highlighted, and Ctrl+D asks for a choice.
    const QImage viewport = list()->viewport()->grab().toImage();
    w->ListBox1->SetItemIndex(0);
    w->ListBox1->SetItemIndex(-1);
    list()->clearFocus();
    EXPECT_EQ(list()->viewport()->grab().toImage(), viewport);
    list()->setFocus();
    QTest::keyClick(w.get(), Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1].text, u("Выберите песню для удаления!"));
    QTest::keyClick(list(), Qt::Key_Down);
    expectPanelShowsSelection(kTitles[0], "Down after Delete");
}

TEST_F(MainList, OnlyTheLeftButtonSelectsAndThePanelAlwaysAgrees)
{
    enterKino();
    struct Gesture {
        const char* what;
        std::function<void(MainList&)> act;
        int row; // selected afterwards; Кукушка (3) was selected before
    };
    // Every gesture starts from a left click on Кукушка. Right and middle clicks, Ctrl+click on
    // the selected row and a click below the last item all leave it selected. A left drag selects
    // the row where the button is released. A left click after a right press and release selects
    // normally.
    const Gesture gestures[] = {
        {"right click", [](MainList& t) { QTest::mouseClick(t.list()->viewport(), Qt::RightButton, {}, t.rowCentre(0)); }, 3},
        {"middle click", [](MainList& t) { QTest::mouseClick(t.list()->viewport(), Qt::MiddleButton, {}, t.rowCentre(1)); }, 3},
        {"ctrl+click on the selection", [](MainList& t) { QTest::mouseClick(t.list()->viewport(), Qt::LeftButton, Qt::ControlModifier, t.rowCentre(3)); }, 3},
        {"click below the last item", [](MainList& t) { QTest::mouseClick(t.list()->viewport(), Qt::LeftButton, {}, QPoint(20, t.list()->viewport()->height() - 5)); }, 3},
        {"drag from one item to another", [](MainList& t) {
             QWidget* v = t.list()->viewport();
             QTest::mousePress(v, Qt::LeftButton, {}, t.rowCentre(3));
             // A move event built by hand can carry the left button as held, which the drag needs
             // between the press and the release.
             QMouseEvent move(QEvent::MouseMove, t.rowCentre(1), v->mapToGlobal(t.rowCentre(1)), Qt::NoButton, Qt::LeftButton, {});
             QApplication::sendEvent(v, &move);
             QTest::mouseRelease(v, Qt::LeftButton, {}, t.rowCentre(1));
         }, 1},
        {"right press on an item, left click on another", [](MainList& t) {
             QTest::mousePress(t.list()->viewport(), Qt::RightButton, {}, t.rowCentre(0));
             QTest::mouseRelease(t.list()->viewport(), Qt::RightButton, {}, t.rowCentre(0));
             QTest::mouseClick(t.list()->viewport(), Qt::LeftButton, {}, t.rowCentre(2));
         }, 2},
    };
    for (const Gesture& g : gestures) {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, rowCentre(3));
        ASSERT_EQ(w->SongInfo()[0], kTitles[3]);
        g.act(*this);
        expectPanelShowsSelection(kTitles[g.row], g.what);
    }
    // With nothing selected, the right button selects nothing either.
    w->SongListRefill(w->ClientDataSet1, w->ClientDataSet2, w->ListBox1, w->CurrentGroup);
    // After the refill nothing is selected, and a right click on row 1 neither selects it nor
    // makes it the current row.
    QTest::mouseClick(list()->viewport(), Qt::RightButton, {}, rowCentre(1));
    EXPECT_EQ(w->ListBox1->ItemIndex(), -1);
    EXPECT_FALSE(list()->currentIndex().isValid());
}

namespace {

// A group of a few hundred songs with titles in both alphabets, any case, ё and е, and one
// title twice (as an old catalogue may hold), beside another group.
struct BigGroup : ::testing::Test {
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<TForm1> w;
    // Count model signals: whole resets, and rows inserted and removed summed over every signal.
    int resets = 0, inserted = 0, removed = 0;

    void SetUp() override
    {
        const char* words[] = {"ёж", "Ель", "еда", "Zebra", "abba", "Ёлка", "ЕЛЬ", "яма", "Ямщик", "beat", "Beat", "жук"};
        std::vector<SongRow> songs;
        for (int i = 0; i < 300; ++i) {
            // (i*7)%12 and (i*5)%12 pick two of the twelve words, and i%97 picks the number. For
            // example, i=1 gives "яма Ёлка 1". Since lcm(12, 97) = 1164 > 300, no title repeats,
            // except the extra ЕЛЬ ЕЛЬ 6, which matches i=6. Every i divisible by 50 also goes to
            // Другая, which gets 6 songs.
            const std::string title = std::string(words[(i * 7) % 12]) + " " + words[(i * 5) % 12] + " " + std::to_string(i % 97);
            songs.push_back({"Большая", title, "", "", "", ""});
            if (i % 50 == 0)
                songs.push_back({"Другая", title, "", "", "", ""});
        }
        songs.push_back({"Большая", "ЕЛЬ ЕЛЬ 6", "", "", "", ""}); // a second "ЕЛЬ ЕЛЬ 6"
        WriteGroups(dir.file("Groop.xml"), {"Большая", "Другая"});
        WriteSongs(dir.file("Soong.xml"), songs);
        WriteAlbums(dir.file("AlboomList.xml"), {});
        w = std::make_unique<TForm1>(prompts, dir.dir());
        w->show();
        // Row 0 is Большая, which sorts before Другая. Entering it lists 300 + 1 rows.
        w->ListBox1->SetItemIndex(0);
        w->ListBox1DblClick();
        ASSERT_EQ(w->ListBox1->Count(), 301);
        QAbstractItemModel* m = w->ListBox1->model();
        // Connected after the list is filled, so only later changes are counted.
        QObject::connect(m, &QAbstractItemModel::modelReset, [this] { ++resets; });
        QObject::connect(m, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int a, int b) { inserted += b - a + 1; });
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int a, int b) { removed += b - a + 1; });
    }
    // The group's titles as the songs table holds them, in the list's order.
    QStringList expected()
    {
        QStringList titles;
        store::TClientDataSet& s = w->ClientDataSet2;
        for (s.First(); !s.Eof(); s.Next())
            titles << ui::ToQ(s.FieldByName("Soong").AsString());
        // Sorted with the list's own Less, so the result matches the order a full refill shows.
        std::sort(titles.begin(), titles.end(), &ui::TListBox::Less);
        return titles;
    }
    void refill() { w->SongListRefill(w->ClientDataSet1, w->ClientDataSet2, w->ListBox1, w->CurrentGroup); }
};

} // namespace

// After one change and a refill, the list must be patched in place with no reset. Rows removed
// plus inserted are 1 for an add or a delete, 2 for a retitle (one out, one in), and 0 when
// nothing changed. Row 150 was selected and scrolled to, yet afterwards nothing is selected and
// the view is back at the top.
TEST_F(BigGroup, OneSongsChangeMovesOneRowAndTheListStaysAsAFullRefillWouldShowIt)
{
    store::TClientDataSet& songs = w->ClientDataSet2;
    struct Change {
        const char* what;
        std::function<void()> apply;
        int rowsMoved; // rows removed plus rows inserted
    };
    auto setTitle = [&](const char* title) { songs.FieldByName("Soong").SetAsString(cp(title)); };
    const Change changes[] = {
        {"delete one", [&] { ASSERT_TRUE(w->TitleSearch(u("жук Ель 5"))); songs.Delete(); }, 1},
        {"add one", [&] { songs.Insert(); setTitle("Ёлка ёж 5"); songs.Post(); }, 1},
        {"retitle one", [&] { ASSERT_TRUE(w->TitleSearch(u("abba Ямщик 4"))); songs.Edit(); setTitle("ЕЛКА"); songs.Post(); }, 2},
        {"delete one of a title held twice", [&] { ASSERT_TRUE(w->TitleSearch(u("ЕЛЬ ЕЛЬ 6"))); songs.Delete(); }, 1},
        {"delete the last in table order", [&] { songs.First(); while (songs.Next(), !songs.Eof()) {} songs.Delete(); }, 1},
        {"delete the first in table order", [&] { songs.First(); songs.Delete(); }, 1},
        {"nothing", [] {}, 0},
    };
    for (const Change& c : changes) {
        resets = inserted = removed = 0;
        w->ListBox1->SetItemIndex(150);
        w->ListBox1->scrollTo(w->ListBox1->model()->index(150, 0));
        c.apply();
        refill();
        EXPECT_EQ(w->ListBox1->Items(), expected()) << c.what;
        EXPECT_EQ(resets, 0) << c.what;
        EXPECT_EQ(inserted + removed, c.rowsMoved) << c.what;
        // As after any refill: nothing selected, the list from its top.
        EXPECT_EQ(w->ListBox1->ItemIndex(), -1) << c.what;
        EXPECT_EQ(w->ListBox1->indexAt(QPoint(5, 5)).row(), 0) << c.what;
    }
    // Delete by the command: the chosen song's row alone goes, and the count drops by one.
    for (const bool listChangedBehind : {false, true}) {
        // N6Click deletes the selected row after Ok. With a row added to the list directly, the
        // list no longer matches the table, so only the result is checked, not how many signals it
        // took.
        resets = inserted = removed = 0;
        if (listChangedBehind)
            w->ListBox1->Add(u("чужой"));
        const int count = w->SongCount();
        w->ListBox1->SetItemIndex(100);
        const QString title = w->ListBox1->Item(100);
        prompts.answers.push_back(ui::Answer::Ok);
        w->N6Click();
        EXPECT_EQ(prompts.messages.back().text, u("Удалить песню- [") + title + "]");
        EXPECT_FALSE(w->ListBox1->Items().contains(title)) << listChangedBehind;
        EXPECT_EQ(w->ListBox1->Items(), expected()) << listChangedBehind;
        EXPECT_EQ(w->SongCount(), count - 1);
        EXPECT_EQ(w->ListBox1->ItemIndex(), -1);
        if (!listChangedBehind)
            EXPECT_EQ(resets + inserted + removed, 1);
    }
    // Another group, or a list changed by someone else, is filled whole.
    w->ListBox1->Add(u("чужой"));
    // A row the table does not hold forces a full refill, and the list matches the table again.
    refill();
    EXPECT_EQ(w->ListBox1->Items(), expected());
    // Back at the groups, row 1 is Другая, whose 6 songs are those with i divisible by 50.
    w->N2Click();
    w->ListBox1->SetItemIndex(1);
    w->ListBox1DblClick();
    EXPECT_EQ(w->ListBox1->Count(), 6);
    EXPECT_EQ(w->ListBox1->Items(), expected());
}

TEST_F(BigGroup, ComingBackIntoTheGroupShowsWhatChangedMeanwhile)
{
    store::TClientDataSet& songs = w->ClientDataSet2;
    auto enter = [&](const char* group) {
        w->ListBox1->SetItemIndex(w->ListBox1->Items().indexOf(u(group)));
        w->ListBox1DblClick();
        ASSERT_EQ(w->CurrentGroup, cp(group));
    };
    auto inGroup = [&](const char* group, const std::function<void()>& change) {
        // Moves the tables to a group without entering it, so the change is made while the list
        // shows groups.
        w->LocateGroup(cp(group));
        change();
    };
    auto add = [&](const char* title) {
        songs.Insert();
        songs.FieldByName("Soong").SetAsString(cp(title));
        songs.Post();
    };
    struct Case {
        const char* what;
        std::function<void()> meanwhile;
    };
    const Case cases[] = {
        {"nothing", [] {}},
        {"songs added and deleted from the group level",
         [&] {
             inGroup("Большая", [&] {
                 add("Ёлка ёж 5");
                 add("aaa");
                 ASSERT_TRUE(w->TitleSearch(u("ЕЛЬ ЕЛЬ 6")));
                 songs.Delete();
                 songs.First();
                 songs.Delete();
             });
         }},
        {"every song of the group gone", [&] { inGroup("Большая", [&] { while (songs.First(), !songs.IsEmpty()) songs.Delete(); }); }},
        {"the songs back", [&] { inGroup("Большая", [&] { for (int i = 0; i < 40; ++i) add(("песня " + std::to_string(i)).c_str()); }); }},
        {"another group entered between", [&] { enter("Другая"); w->N2Click(); }},
        {"the group list filled again", [&] { w->GroupListRefill(w->ClientDataSet1, w->ListBox1); }},
    };
    for (const Case& c : cases) {
        // Each case starts at the group level, makes its change, then enters Большая again.
        // Whatever the list showed last time, it must match the table with nothing selected.
        w->N2Click();
        c.meanwhile();
        enter("Большая");
        EXPECT_EQ(w->ListBox1->Items(), expected()) << c.what;
        EXPECT_EQ(w->ListBox1->ItemIndex(), -1) << c.what;
    }
}

