// Sets from the windows: adding the selected song, the sets window's keys, playing a set through,
// and the sets kept across a new start.

#include "text_fixture.h"

#include "ui/dialogs/song_details_dialog.h"
#include "ui/dialogs/sorted_combo_box.h"
#include "controls/xpedit.h"
#include "ui/play/play_window.h"
#include "ui/sets/sets_window.h"

#include <QListWidget>
#include <QMenu>
#include <QMenuBar>

namespace {

// kStar and kAutumn come back in the export test, where the CRLF line ends stored here are
// expected to come out as plain LF.
const char* kStar = "Am  C\r\nЗвезда\r\n";
const char* kAutumn = "Dm  E\r\nОсень\r\n";

// Builds its catalogue in an app/ subfolder of the temporary directory, so the sets file
// SetList.xml is looked for next to Groop.xml and Soong.xml there.
class SetsWindow : public TextWindowFixture {
public:
    // Two groups, "Кино" (entered) and "ДДТ".
    void open()
    {
        // The trailing slash matters because file names are appended directly to appDir below.
        appDir = dir.dir() + "app/";
        std::filesystem::create_directories(appDir);
        WriteGroups(appDir + "Groop.xml", {"Кино", "ДДТ"});
        WriteSongs(appDir + "Soong.xml", {{"Кино", "Звезда", "", "", "1989", kStar},
                                          {"Кино", "Пачка", "", "", "1989", "G\r\nПачка\r\n"},
                                          {"ДДТ", "Осень", "", "", "1991", kAutumn}});
        // open() only writes the two files, and restart() then builds the windows over them.
        restart();
    }
    // The program closed and started again over the same folder, at the group level.
    void restart()
    {
        // Teardown runs in the reverse order of construction, because form2 is constructed from
        // form1's catalogue, its prompts and form1 itself.
        form2.reset();
        form1.reset();
        // The fixture's prompts object is kept across restarts, so recorded messages and queued
        // answers carry over to the new windows.
        form1 = std::make_unique<ui::TForm1>(prompts, appDir);
        form2 = std::make_unique<ui::TForm2>(form1->catalogue(), form1->prompts(), *form1);
        // The Form2 pointer can only be set after construction, since TForm2 needs an existing
        // form1.
        form1->Form2 = form2.get();
        form1->show();
        // Key clicks sent to form1 reach its shortcuts only while it is the active window.
        QApplication::setActiveWindow(form1.get());
    }
    void enter(const char* group)
    {
        // Going back to the group level first makes ListBox1 hold group names, so indexOf finds
        // the group whichever level was showing before.
        form1->ShowGroupLevel();
        form1->ListBox1->SetItemIndex(form1->ListBox1->Items().indexOf(U(group)));
        form1->ListBox1DblClick();
    }
    // Only meaningful after enter(), when ListBox1 lists that group's song titles.
    void select(const char* title) { form1->ListBox1->SetItemIndex(form1->ListBox1->Items().indexOf(U(title))); }
    void press(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The cast lets callers pass either a Qt::Key value or a plain int.
        QTest::keyClick(w, static_cast<Qt::Key>(key), mods);
    }
    ui::TSetsForm& sets() { return ui::SetsWindow(*form1); }
    static std::string items(const QListWidget* list)
    {
        // Joins the row texts with " | " so that a list's whole content and order can be checked
        // with one comparison; an empty list gives an empty string.
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out.join(QStringLiteral(" | ")).toStdString();
    }
    static std::string joined(const QStringList& list) { return list.join(QStringLiteral(" | ")).toStdString(); }
    // F7 in the main window; `body` runs while the sets window is shown, which it then closes.
    void withSetsWindow(const std::function<void(ui::TSetsForm&)>& body)
    {
        bool ran = false;
        // press() returns only after the sets window has closed, so the body is queued with a
        // zero-delay timer to run inside that window's own event loop; if F7 opened nothing, the
        // timer fires only after press() has returned and ran is still false.
        QTimer::singleShot(0, form1.get(), [&] {
            ui::TSetsForm& w = sets();
            QApplication::setActiveWindow(&w);
            body(w);
            ran = true;
            // The body may already have closed the window itself, so it is rejected only if it is
            // still visible.
            if (w.isVisible())
                w.reject();
        });
        // F7 is a shortcut of the main window, which has to be active for the key to reach it.
        QApplication::setActiveWindow(form1.get());
        press(form1.get(), Qt::Key_F7);
        EXPECT_TRUE(ran) << "F7 showed no sets window";
    }
};

TEST_F(SetsWindow, TheNewItemsComeAfterTheOthersInTheActionMenuAndAddTheSelectedSong)
{
    open();
    QStringList captions;
    // Separators are skipped, and each caption is its text, a space and its shortcut, so an item
    // without a shortcut ends in a space, as the move-to-group entry does in the expected string.
    for (const QAction* a : form1->findChild<QMenu*>(QStringLiteral("N1"))->actions())
        if (!a->isSeparator())
            captions << a->text() + " " + a->shortcut().toString();
    // Takes the move-to-group item and the three items that follow it.
    EXPECT_EQ(joined(captions.mid(captions.indexOf(U("Перенести в группу... ")), 4)),
              "Перенести в группу...  | Сборники... F7 | В сборник... Ctrl+B | В избранное Ctrl+Shift+B");

    enter("Кино");
    select("Пачка");
    // The offered list ends with the new-set entry, and the user's sets come before it, so indexes
    // shift: here 1 is the new entry, and once the evening set exists index 2 is.
    prompts.listAnswers = {1}; // "Новый сборник..." after favourites
    prompts.textAnswers = {U("Вечер у костра")};
    press(form1.get(), Qt::Key_B, Qt::ControlModifier);
    // After creating the set and adding to it, the prompts hold no text message, which the
    // favourites check below depends on.
    EXPECT_EQ(joined(prompts.offered.back()), "Избранное | Новый сборник...");

    enter("ДДТ");
    select("Осень");
    prompts.listAnswers = {0};
    press(form1.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(joined(prompts.offered.back()), "Вечер у костра | Избранное | Новый сборник...");
    // Pressed twice, so the second press finds the song already in favourites; its notice is the
    // only text the prompts hold.
    press(form1.get(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    press(form1.get(), Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(joined(prompts.texts()), "Песня «ДДТ - Осень» уже в избранном.");

    prompts.listAnswers = {2};
    // A name that differs from an existing set only in letter case is refused as a duplicate.
    prompts.textAnswers = {U("ВЕЧЕР У КОСТРА")};
    press(form1.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(prompts.texts().last().toStdString(), "Сборник с таким названием уже есть.");
    prompts.listAnswers = {2};
    prompts.textAnswers = {U("Вечер ♫")};
    press(form1.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(prompts.texts().last().toStdString(), "В названии сборника есть знаки, которых нет в кодировке Windows-1251.");

    withSetsWindow([&](ui::TSetsForm& w) {
        EXPECT_EQ(w.windowTitle(), U("Сборники"));
        // Favourites and recents are listed first, then the user's sets; the song list shows the
        // current set as "group - title", with favourites current at first.
        EXPECT_EQ(items(w.SetsBox), "Избранное | Недавние | Вечер у костра");
        EXPECT_EQ(items(w.SongsBox), "ДДТ - Осень");
        w.SetsBox->setCurrentRow(2);
        // The evening set holds its songs in the order they were added, across both groups.
        EXPECT_EQ(items(w.SongsBox), "Кино - Пачка | ДДТ - Осень");
    });
}

TEST_F(SetsWindow, KeysReorderRemoveRenameAndDeleteAndTheSetOutlivesARestart)
{
    open();
    ASSERT_EQ(form1->Sets().Create(cp("Урок")), "");
    // The same song may sit in a set more than once, so the set is Звезда, Пачка, Звезда, Осень.
    for (const char* title : {"Звезда", "Пачка", "Звезда"})
        form1->Sets().Add(cp("Урок"), {cp("Кино"), cp(title)});
    form1->Sets().Add(cp("Урок"), {cp("ДДТ"), cp("Осень")});

    withSetsWindow([&](ui::TSetsForm& w) {
        // Row 2 is the first set after favourites and recents.
        w.SetsBox->setCurrentRow(2);
        w.SongsBox->setFocus();
        w.SongsBox->setCurrentRow(0);
        // Ctrl+Down swaps the current song with the one below it, and the current row follows,
        // from 0 to 1.
        press(w.SongsBox, Qt::Key_Down, Qt::ControlModifier);
        EXPECT_EQ(items(w.SongsBox), "Кино - Пачка | Кино - Звезда | Кино - Звезда | ДДТ - Осень");
        EXPECT_EQ(w.SongsBox->currentRow(), 1);
        // Delete removes only the current row, which is one of the two copies of the same song.
        press(w.SongsBox, Qt::Key_Delete);
        EXPECT_EQ(items(w.SongsBox), "Кино - Пачка | Кино - Звезда | ДДТ - Осень");
        // Dragged from the top to the end.
        w.SongsBox->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3);
        // Gives queued handling of the model move a chance to run before the order is read back.
        QApplication::processEvents();
        EXPECT_EQ(items(w.SongsBox), "Кино - Звезда | ДДТ - Осень | Кино - Пачка");

        prompts.textAnswers = {U("Урок гитары")};
        press(w.SetsBox, Qt::Key_F2);
        prompts.textAnswers = {U("Репетиция")};
        // Insert asks for a name, appends the new set at the end and makes it current.
        press(w.SetsBox, Qt::Key_Insert);
        EXPECT_EQ(items(w.SetsBox), "Избранное | Недавние | Урок гитары | Репетиция");
        EXPECT_EQ(w.SetsBox->currentRow(), 3);
        prompts.answers = {ui::Answer::Ok};
        // Shift+Delete asks for confirmation first, and the question gives the set's song count;
        // the answer is Ok.
        press(w.SetsBox, Qt::Key_Delete, Qt::ShiftModifier);
        EXPECT_EQ(prompts.texts().last().toStdString(), ("Удалить сборник «Репетиция»? Песен в нём: 0."));
        EXPECT_EQ(items(w.SetsBox), "Избранное | Недавние | Урок гитары");

        w.SetsBox->setCurrentRow(0);
        // Rename and delete are disabled on the favourites row.
        EXPECT_FALSE(w.RenameSet1->isEnabled());
        EXPECT_FALSE(w.DeleteSet1->isEnabled());
    });

    // CloseTables writes everything out, and restart() reads it back, so the renamed set with its
    // reordered songs must survive.
    ASSERT_NO_THROW(form1->CloseTables());
    restart();
    withSetsWindow([&](ui::TSetsForm& w) {
        w.SetsBox->setCurrentRow(2);
        EXPECT_EQ(w.SetsBox->currentItem()->text(), U("Урок гитары"));
        EXPECT_EQ(items(w.SongsBox), "Кино - Звезда | ДДТ - Осень | Кино - Пачка");
    });
}

TEST_F(SetsWindow, F5PlaysTheSetAndCtrlPageDownWalksItAcrossGroups)
{
    open();
    form1->Sets().Create(cp("Вечер"));
    form1->Sets().Add(cp("Вечер"), {cp("Кино"), cp("Пачка")});
    form1->Sets().Add(cp("Вечер"), {cp("ДДТ"), cp("Осень")});
    withSetsWindow([&](ui::TSetsForm& w) {
        w.SetsBox->setCurrentRow(2);
        w.SongsBox->setFocus();
        bool played = false;
        // F5 opens the play window and does not return until it is closed, so the checks are
        // queued to run inside it; FormPlay is the window that F5 made.
        QTimer::singleShot(0, &w, [&] {
            ui::TPlayForm& v = *form1->FormPlay;
            QApplication::setActiveWindow(&v);
            EXPECT_EQ(v.windowTitle(), U("Исполнение: Пачка"));
            // The first song of the set has no previous song.
            EXPECT_FALSE(v.PrevSong1->isEnabled());
            // Ctrl+PageDown on the canvas goes to the next song of the set even though it belongs
            // to another group.
            QTest::keyClick(v.Canvas, Qt::Key_PageDown, Qt::ControlModifier);
            EXPECT_EQ(v.windowTitle(), U("Исполнение: Осень"));
            // Besides the key, the status shows the song's group and its place in the set, 2 of 2.
            EXPECT_EQ(v.StatusText().toStdString(), "Тональность: Am · ДДТ · 2 из 2 · Прокрутка: 4 · Шрифт: 18");
            EXPECT_EQ(joined(v.ShownLines()), "Dm  E | Осень");
            EXPECT_FALSE(v.NextSong1->isEnabled());
            // Adds the song now shown to favourites from the play view, which is checked after the
            // windows close.
            QTest::keyClick(v.Canvas, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
            QTest::keyClick(v.Canvas, Qt::Key_PageUp, Qt::ControlModifier);
            EXPECT_EQ(v.windowTitle(), U("Исполнение: Пачка"));
            played = true;
            v.reject();
        });
        press(w.SongsBox, Qt::Key_F5);
        EXPECT_TRUE(played);
        // Row 1 is the recents: Пачка was shown last, after Ctrl+PageUp, so it heads the list.
        w.SetsBox->setCurrentRow(1);
        EXPECT_EQ(items(w.SongsBox), "Кино - Пачка | ДДТ - Осень"); // newest first
        w.SetsBox->setCurrentRow(0);
        EXPECT_EQ(items(w.SongsBox), "ДДТ - Осень"); // added from the playing view
    });
}

TEST_F(SetsWindow, TheWindowSaysHowManySongsTheSetLostSinceLastShown)
{
    open();
    form1->Sets().Create(cp("Вечер"));
    // Both copies of Звезда are lost when the song is deleted, giving a count of 2.
    for (const char* title : {"Звезда", "Пачка", "Звезда"})
        form1->Sets().Add(cp("Вечер"), {cp("Кино"), cp(title)});
    enter("Кино");
    select("Звезда");
    prompts.answers = {ui::Answer::Ok};
    // Removes the selected song from the catalogue once the queued Ok answers the question.
    form1->N6Click();
    // The window is shown twice; the lost-count label appears only on the first showing, because
    // the count runs from the last showing.
    for (int shown = 0; shown < 2; ++shown)
        withSetsWindow([&](ui::TSetsForm& w) {
            w.SetsBox->setCurrentRow(2);
            EXPECT_EQ(items(w.SongsBox), "Кино - Пачка");
            EXPECT_EQ(w.LostLabel->isVisibleTo(&w), shown == 0);
            if (shown == 0)
                EXPECT_EQ(w.LostLabel->text(), U("Песен, удалённых из каталога с прошлого показа сборника: 2"));
        });
}

TEST_F(SetsWindow, ADamagedSetFileIsReportedOnceAndKeptAsItWas)
{
    std::filesystem::create_directories(dir.dir() + "app");
    // A truncated file is placed before open(), so the window meets a damaged sets file when it
    // loads.
    TempDir::write(dir.dir() + "app/SetList.xml", "<DATAPACKET>");
    open();
    // With a damaged file not even favourites and recents are listed.
    withSetsWindow([&](ui::TSetsForm& w) { EXPECT_EQ(w.SetsBox->count(), 0); });
    withSetsWindow([&](ui::TSetsForm&) {});
    // The second showing does not report again, so the whole test holds exactly one message.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.texts()[0].startsWith(U("Файл сборников \"") + QString::fromStdString(appDir) + U("SetList.xml\" повреждён")))
        << prompts.texts()[0].toStdString();
    ASSERT_NO_THROW(form1->CloseTables());
    // Closing the tables does not overwrite the damaged file.
    EXPECT_EQ(TempDir::read(appDir + "SetList.xml"), "<DATAPACKET>");
}

TEST_F(SetsWindow, ExportsTheSetAsOneTextFile)
{
    open();
    form1->Sets().Create(cp("Вечер"));
    form1->Sets().Add(cp("Вечер"), {cp("ДДТ"), cp("Осень")});
    form1->Sets().Add(cp("Вечер"), {cp("Кино"), cp("Звезда")});
    const std::string path = dir.file("evening.txt");
    withSetsWindow([&](ui::TSetsForm& w) {
        w.SetsBox->setCurrentRow(2);
        // Ctrl+S asks first for a choice from a list, answered here with its third entry, and then
        // for a file path.
        prompts.listAnswers = {2};
        prompts.fileAnswers = {QString::fromStdString(path)};
        press(w.SetsBox, Qt::Key_S, Qt::ControlModifier);
    });
    // Expected layout: the set name, a blank line, then for each song in set order a numbered
    // "group - title" heading, a blank line and its text with LF line ends.
    EXPECT_EQ(TempDir::read(path), "Вечер\n\n1. ДДТ - Осень\n\nDm  E\nОсень\n\n2. Кино - Звезда\n\nAm  C\nЗвезда\n");
}

TEST_F(SetsWindow, ASongRenamedInItsDetailsKeepsItsPlaces)
{
    open();
    form1->Sets().Create(cp("Вечер"));
    form1->Sets().Add(cp("Вечер"), {cp("Кино"), cp("Звезда")});
    form1->Sets().Add(cp("Вечер"), {cp("ДДТ"), cp("Осень")});
    enter("Кино");
    // The details dialog lives on the stack and is wired into form1 by hand through Form3 and
    // AlbumChoices, so N5Click below uses this very dialog.
    ui::TForm3 form3(*form1, form1.get());
    form1->Form3 = &form3;
    form1->AlbumChoices = form3.ComboBox2;
    select("Звезда");
    // N5Click shows the dialog and returns only after it closes, so the rename and the OK press
    // are queued, and the test fails if the dialog stays open.
    QTimer::singleShot(0, &form3, [&form3] {
        form3.XPEdit1->setText(U("ЗВЕЗДА ПО ИМЕНИ СОЛНЦЕ"));
        form3.XPButton1Click();
        if (form3.isVisible()) {
            ADD_FAILURE() << "dialog left open";
            form3.reject();
        }
    });
    prompts.answers.push_back(ui::Answer::Cancel); // the song's empty album is not added to the list
    form1->N5Click();
    withSetsWindow([&](ui::TSetsForm& w) {
        w.SetsBox->setCurrentRow(2);
        // The renamed song keeps its first place in the set under its new title.
        EXPECT_EQ(items(w.SongsBox), "Кино - ЗВЕЗДА ПО ИМЕНИ СОЛНЦЕ | ДДТ - Осень");
    });
}

} // namespace
