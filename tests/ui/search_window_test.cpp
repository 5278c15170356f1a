// The search window over the main window: the menu item, typing, the count, going to a song.
#include "controls/xpedit.h"
#include "controls/xplabel.h"
#include "order/order.h"
#include "ui/common/list_box.h"
#include "ui/search/search_window.h"

#include "dialogs_fixture.h"

#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

#include <random>

namespace {

// Songs sit in three groups; ПУСТАЯ has no song, and each text starts with a chord line above its
// lyric line.
struct SearchWindow : DialogsFixture {
    void SetUp() override
    {
        start({"ВЕТЕР", "МОРЕ", "ПУСТАЯ"},
              {
                  {"МОРЕ", "ВОЛНА", "Шторм", "Рок", "2001", "Em\r\nВолна идёт\r\n"},
                  {"ВЕТЕР", "ПЕСНЯ", "Даль", "Рок", "1999", "Am        C\r\nСнова дорога зовёт меня вдаль\r\n"},
                  {"ВЕТЕР", "ДОРОГА", "Даль", "Бард", "1998", "Dm7  G\r\nДолгий путь\r\n"},
              },
              {{"ВЕТЕР", "Даль", "1999"}});
    }
    ui::TSearchForm* search() const { return form1->FormSearch; }
    // The rows of the result list as they read.
    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < search()->Results->rowCount(); ++r)
            out << search()->Results->index(r).data().toString();
        return out;
    }
    // Ctrl+F in the main window, `body` run while the search window is up.
    void ctrlF(const std::function<void()>& body)
    {
        // The key press does not return while the search window is up, so the body is armed first
        // and runs in the window's loop; it must close the window, or the failure is reported and
        // the window rejected so the press returns.
        QTimer::singleShot(0, form1.get(), [this, body] {
            ui::TSearchForm* w = search();
            if (!w || !w->isVisible()) {
                ADD_FAILURE() << "search window not shown";
                return;
            }
            // The key clicks and hasFocus checks in `body` act on the active window, so the search
            // window is made active first.
            w->activateWindow();
            QApplication::setActiveWindow(w);
            body();
            if (w->isVisible()) {
                ADD_FAILURE() << "search window left open";
                w->reject();
            }
        });
        QTest::keyClick(form1.get(), Qt::Key_F, Qt::ControlModifier);
    }
    void typeQuery(const char* text)
    {
        // Any search still running is waited out first, so the rows read later belong to this
        // query only.
        QTRY_VERIFY(!search()->Searching());
        // The old query is cleared by keystrokes, as a user would do it, so typing goes through
        // the same edit events.
        search()->XPEdit1->selectAll();
        QTest::keyClick(search()->XPEdit1, Qt::Key_Delete);
        type(search()->XPEdit1, U(text));
        QTRY_VERIFY(!search()->Searching());
    }
    // Before any typing it holds the prompt text; afterwards it holds the count of songs found.
    QString count() const { return search()->Label1->Caption(); }
};

TEST_F(SearchWindow, FindComesAfterDeleteInTheActionMenuOnCtrlF)
{
    const QMenu* menu = form1->menuBar()->findChild<QMenu*>(QStringLiteral("N1"));
    ASSERT_TRUE(menu);
    QStringList items;
    // Each entry reads as "text|shortcut" and each separator as "-", so the order and every
    // shortcut are checked in one comparison.
    for (const QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('|') + a->shortcut().toString());
    EXPECT_EQ(items, (QStringList{"Назад|Esc", "-", "Новая Запись|Ctrl+N", "Править|Ctrl+E", "Удалить|Ctrl+D",
                                  "Найти...|Ctrl+F", "-", "Реиндексация базы|", "-", "Выход|Ctrl+Q", "-",
                                  "Исполнение|F5", "-",
                                  "Переименовать группу...|F2", "Удалить группу...|Shift+Del", "Объединить группы...|",
                                  "Перенести в группу...|", "-", "Сборники...|F7", "В сборник...|Ctrl+B",
                                  "В избранное|Ctrl+Shift+B", "-", "Песни на телефонах...|F8",
                                  "Вставить песню|Ctrl+Shift+V"}));
}

TEST_F(SearchWindow, TypingAndEnterTakeTheMainWindowIntoTheGroupWithTheSongSelected)
{
    // The search starts from МОРЕ, so reaching ВЕТЕР proves the window changed the group.
    enter("МОРЕ"); // from inside another group
    ctrlF([this] {
        EXPECT_EQ(search()->windowTitle(), U("Поиск"));
        EXPECT_TRUE(search()->XPEdit1->hasFocus());
        typeQuery("дорог");
        EXPECT_EQ(rows(), (QStringList{U("ВЕТЕР - ДОРОГА"), U("ВЕТЕР - ПЕСНЯ — Снова дорога зовёт меня вдаль")}));
        EXPECT_EQ(count(), U("Найдено песен: 2"));
        // Enter pressed before the last key's results are in goes to the first of them.
        type(search()->XPEdit1, U("а"));
        QTest::keyClick(search()->XPEdit1, Qt::Key_Return);
        QTRY_VERIFY(!search()->isVisible());
    });
    EXPECT_FALSE(search()->isVisible());
    EXPECT_EQ(form1->CurrentGroup, cp("ВЕТЕР"));
    EXPECT_EQ(form1->ListBox1->Items(), (QStringList{U("ДОРОГА"), U("ПЕСНЯ")}));
    EXPECT_EQ(form1->ListBox1->ItemIndex(), 0);
    // These are the title, album, genre and year of the ДОРОГА row from SetUp.
    EXPECT_EQ(form1->SongInfo(), (QStringList{U("ДОРОГА"), U("Даль"), U("Бард"), U("1998")}));
    EXPECT_TRUE(form1->N2->isEnabled());
    EXPECT_TRUE(form1->N6->isEnabled());
}

TEST_F(SearchWindow, DownMovesIntoTheListAndEnterTakesTheSelectedSong)
{
    ctrlF([this] {
        typeQuery("снова дорога");
        EXPECT_EQ(rows(), QStringList{U("ВЕТЕР - ПЕСНЯ — Снова дорога зовёт меня вдаль")});
        typeQuery("ветер");
        EXPECT_EQ(rows(), (QStringList{U("ВЕТЕР - ДОРОГА"), U("ВЕТЕР - ПЕСНЯ")}));
        // Down in the edit moves focus to the results; the second Down selects ПЕСНЯ, the second
        // row, hence index 1 below.
        QTest::keyClick(search()->XPEdit1, Qt::Key_Down);
        EXPECT_TRUE(search()->ListBox1->hasFocus());
        QTest::keyClick(search()->ListBox1, Qt::Key_Down);
        QTest::keyClick(search()->ListBox1, Qt::Key_Return);
    });
    EXPECT_EQ(form1->CurrentGroup, cp("ВЕТЕР"));
    EXPECT_EQ(form1->ListBox1->ItemIndex(), 1);
    EXPECT_EQ(form1->SongInfo().first(), U("ПЕСНЯ"));
}

TEST_F(SearchWindow, CountsWhatItFindsAndChordLinesAreNotLyrics)
{
    ctrlF([this] {
        EXPECT_EQ(count(), U("Введите слова из названия, группы или текста песни"));
        // "Dm7" occurs only in a chord line, so an empty result shows that chord lines are not
        // searched.
        typeQuery("Dm7");
        EXPECT_EQ(rows(), QStringList{});
        EXPECT_EQ(count(), U("Найдено песен: 0"));
        // With two letters only titles match: ВОЛНА is the one title containing "во", and the
        // count says texts need three letters.
        typeQuery("во");
        EXPECT_EQ(rows(), QStringList{U("МОРЕ - ВОЛНА")});
        EXPECT_EQ(count(), U("Найдено песен: 1 (в текстах ищу от трёх букв)"));
        // Three or more letters reach the lyrics, and the row shows the matching line after the
        // dash.
        typeQuery("идёт");
        EXPECT_EQ(rows(), QStringList{U("МОРЕ - ВОЛНА — Волна идёт")});
        search()->reject();
    });
}

TEST_F(SearchWindow, EscLeavesTheMainWindowAsItWasAndTheQueryStaysForNextTime)
{
    enter("МОРЕ");
    select("ВОЛНА");
    ctrlF([this] {
        typeQuery("песня");
        QTest::keyClick(search()->XPEdit1, Qt::Key_Escape);
    });
    EXPECT_FALSE(search()->isVisible());
    EXPECT_EQ(form1->CurrentGroup, cp("МОРЕ"));
    // Index 0 is ВОЛНА, so the main window is still where `select` left it.
    EXPECT_EQ(form1->ListBox1->ItemIndex(), 0);
    EXPECT_EQ(form1->SongInfo().first(), U("ВОЛНА"));

    // A song deleted meanwhile is no longer found; the kept query runs again at once.
    prompts.answers.push_back(ui::Answer::Ok);
    // The queued Ok answers the prompt this raises, and ВОЛНА, the selected song, is deleted.
    form1->N6Click();
    ctrlF([this] {
        EXPECT_EQ(search()->XPEdit1->text(), U("песня"));
        QTRY_VERIFY(!search()->Searching());
        // The kept "песня" runs again at showing and finds ПЕСНЯ.
        EXPECT_EQ(rows(), QStringList{U("ВЕТЕР - ПЕСНЯ")});
        typeQuery("волна");
        // ВОЛНА is found neither by its title nor by its text after the deletion.
        EXPECT_EQ(rows(), QStringList{});
        search()->reject();
    });
}

TEST_F(SearchWindow, CtrlEnterOpensTheSongsTextWindow)
{
    QString caption, text;
    // The search window closes first, then the text window comes up over the main window.
    auto* poll = new QTimer(form1.get());
    // The text window opens only after the search window has closed, outside ctrlF's body, so a 10
    // ms poll catches it, records it and closes it so the test can go on.
    QObject::connect(poll, &QTimer::timeout, form1.get(), [&, poll] {
        if (!form2->isVisible())
            return;
        poll->stop();
        caption = form2->windowTitle();
        text = form2->Memo1->toPlainText();
        form2->close();
    });
    poll->start(10);
    ctrlF([this] {
        typeQuery("волна");
        QTest::keyClick(search()->XPEdit1, Qt::Key_Return, Qt::ControlModifier);
    });
    EXPECT_EQ(caption, U("ВОЛНА"));
    // The stored text uses "\r\n" line breaks, but the editor returns them as "\n".
    EXPECT_TRUE(text.startsWith(U("Em\nВолна идёт"))) << text.toStdString();
    // Ctrl+Enter also moves the main window to the song before the text window opens.
    EXPECT_EQ(form1->CurrentGroup, cp("МОРЕ"));
    EXPECT_EQ(form1->SongInfo().first(), U("ВОЛНА"));
}

// The core orders results as the main list orders its items: the list compares its texts with
// the core's one collation, through their 1251 bytes.
TEST(SearchOrder, AgreesWithTheMainListsCollation)
{
    const QString pool = U(" -.,!()'…№™09aAzZбБеЕёЁжЖяЯіІїЇ");
    // A fixed seed makes the 20000 pairs the same on every run; lengths from 0 include empty
    // names.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> len(0, 5), pick(0, static_cast<int>(pool.size()) - 1);
    auto name = [&] {
        QString s;
        for (int n = len(rng); n > 0; --n)
            s += pool[pick(rng)];
        return s;
    };
    ui::TListBox list;
    std::vector<std::string> added;
    for (int i = 0; i < 20000; ++i) {
        const QString a = name(), b = name();
        // The first pair on which the two comparisons differ stops the test and is printed.
        ASSERT_EQ(order::ListLess(ui::FromQ(a), ui::FromQ(b)), ui::TListBox::Less(a, b))
            << "\"" << a.toStdString() << "\" vs \"" << b.toStdString() << "\"";
        // Only the first 1500 names go into the list, one Add each; stable_sort keeps equal names
        // in the order they were added, the same order the list is compared against.
        if (i < 1500) {
            list.Add(a); // each at its place, one by one
            added.push_back(ui::FromQ(a));
        }
    }
    std::stable_sort(added.begin(), added.end(), [](const std::string& a, const std::string& b) { return order::ListLess(a, b); });
    QStringList byCore;
    for (const std::string& a : added)
        byCore << ui::ToQ(a);
    EXPECT_EQ(list.Items(), byCore);
}

// The same over every character a title can hold: all names of one and of two of them, and
// longer ones, sorted by the core and by the list, compared and as the list sorts its items.
TEST(SearchOrder, AgreesWithTheMainListsCollationOverTheWholeCodePage)
{
    std::vector<std::string> names;
    // Bytes run from 1, so this gives 255 one-byte names plus 255 × 255 = 65025 two-byte names.
    for (int a = 1; a < 256; ++a) {
        names.push_back(std::string(1, static_cast<char>(a)));
        for (int b = 1; b < 256; ++b)
            names.push_back({static_cast<char>(a), static_cast<char>(b)});
    }
    std::mt19937 rng(11);
    // Three draws in four take one of the 12 bytes in the fixed set below and one in four any
    // non-zero byte, so the longer names share many prefixes and near ties.
    std::uniform_int_distribution<int> len(3, 8), byte(1, 255), common(0, 3);
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        for (int n = len(rng); n > 0; --n)
            s += static_cast<char>(common(rng) == 0 ? byte(rng) : "aA eE\xE5\xC5\xB8\xA8 -.1"[byte(rng) % 12]);
        names.push_back(s);
    }
    std::vector<std::string> byCore = names;
    std::sort(byCore.begin(), byCore.end(), [](const std::string& a, const std::string& b) { return order::ListLess(a, b); });
    std::vector<QString> byList;
    for (const std::string& n : names)
        byList.push_back(ui::ToQ(n));
    ui::TListBox list;
    // Assign has the list sort the whole set itself, which is checked as well as the comparator
    // used with std::sort below.
    list.Assign(QStringList(byList.begin(), byList.end()));
    const QStringList shown = list.Items();
    std::sort(byList.begin(), byList.end(), &ui::TListBox::Less);
    ASSERT_EQ(byCore.size(), byList.size());
    ASSERT_EQ(byCore.size(), static_cast<size_t>(shown.size()));
    // Position by position, the core's order must equal both the comparator's order and the items
    // the list shows.
    for (size_t i = 0; i < byCore.size(); ++i) {
        ASSERT_EQ(ui::ToQ(byCore[i]), byList[i]) << "at " << i << ": " << ui::ToQ(byCore[i]).toStdString() << " / "
                                                 << byList[i].toStdString();
        ASSERT_EQ(ui::ToQ(byCore[i]), shown[static_cast<qsizetype>(i)]) << "at " << i;
    }
}

} // namespace
