// The playing view: opened from the main window and the text window, its keys, its status line, and
// each song opening the way it was last left.

#include "text_fixture.h"

#include "ui/dialogs/song_details_dialog.h"
#include "ui/dialogs/sorted_combo_box.h"
#include "controls/xpedit.h"
#include "ui/play/play_window.h"

#include "song/analysed.h"
#include "song/codepage.h"

#include <algorithm>
#include <set>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// kSong uses the chords Am, C, Dm and E; kOther uses G and D, so the diagrams tell the two songs
// apart.
const char* kSong = "Припев:\r\nAm        C\r\nЖили-были\r\nDm   E\r\nдед да баба\r\n";
const char* kOther = "G  D\r\nДругая\r\n";

// A long song of long lines: chord rows over lyrics that a large font cannot hold in one line.
std::string wideSong(int pairs)
{
    // Two lines per pair: wideSong(35) gives the 70 lines the wrap test counts on.
    std::string text;
    for (int i = 0; i < pairs; ++i)
        text += "Am              Dm                 G7                  C        E7\r\n"
                "Мы шли по ночной дороге под звёздами тихой степи, и ветер нёс нам напев\r\n";
    return text;
}

// A song taller than the view: `pairs` chord lines, each over a lyric line.
std::string longSong(int pairs)
{
    // Two short lines per pair; longSong(60) gives 120 lines, more than a 500-pixel view holds.
    std::string text;
    for (int i = 0; i < pairs; ++i)
        text += "Am        C\r\nЖили-были\r\n";
    return text;
}

class PlayView : public TextWindowFixture {
public:
    // The view the main window made, or null while no view has been opened yet.
    ui::TPlayForm* play() const { return form1->FormPlay; }

    // F5 on the song in the main list; `body` runs while the view is shown.
    void openFromList(const char* title, const std::function<void()>& body)
    {
        // ASSERT in a void helper only leaves the helper; the caller goes on.
        const int index = form1->ListBox1->Items().indexOf(U(title));
        ASSERT_GE(index, 0) << title;
        form1->ListBox1->SetItemIndex(index);
        // Shown and made active so the F5 click reaches the list as a user's key would.
        form1->show();
        form1->activateWindow();
        QApplication::setActiveWindow(form1.get());
        // Queued before F5, so it runs inside the view's own event loop while the view is up; F5
        // returns only after the body closed it.
        QTimer::singleShot(0, form1.get(), [this, body] { runShown(body); });
        QTest::keyClick(form1->ListBox1, Qt::Key_F5);
        ASSERT_NE(play(), nullptr) << "F5 opened no view";
    }

    // Activates the view and runs the body. If the body left the view open, this fails the test
    // and rejects the view so that F5's loop ends.
    void runShown(const std::function<void()>& body)
    {
        ASSERT_NE(play(), nullptr);
        play()->activateWindow();
        QApplication::setActiveWindow(play());
        body();
        if (play()->isVisible()) {
            ADD_FAILURE() << "view left open";
            play()->reject();
        }
    }

    // Sends every key to the canvas, where the view takes its keys.
    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(play()->Canvas, static_cast<Qt::Key>(k), m); }
};

TEST_F(PlayView, F5OpensTheSongAndItsKeysMoveKeyCapoSpeedAndFont)
{
    start({{"Кино", "Звезда", "", "", "1989", kSong}, {"Кино", "Апрель", "", "", "1989", kOther}});
    openFromList("Звезда", [this] {
        ui::TPlayForm& v = *play();
        EXPECT_EQ(v.windowTitle(), U("Исполнение: Звезда"));
        EXPECT_EQ(v.StatusText(), U("Тональность: Am · Кино · Прокрутка: 4 · Шрифт: 18"));
        EXPECT_EQ(v.ShownLines(), QStringList({U("Припев:"), "Am        C", U("Жили-были"), "Dm   E", U("дед да баба")}));
        EXPECT_EQ(v.DiagramNames(), QStringList({"Am", "C", "Dm", "E"}));

        struct Case {
            int key;
            Qt::KeyboardModifiers mods;
            const char* status;
        };
        // Worked steps: Ctrl+Up moves the key up one (Am to Bbm); Alt+Up sets capo 1, so Am shapes
        // play Bbm. Ctrl+0 puts the key back: Am sounds through G#m shapes. Alt+Down stops at capo
        // 0, Shift changes the speed, +/- the font, and Ctrl+Down makes it G#m at −1.
        const Case cases[] = {
            {Qt::Key_Up, Qt::ControlModifier, "Тональность: Bbm · Тон: +1 · Кино · Прокрутка: 4 · Шрифт: 18"},
            {Qt::Key_Up, Qt::AltModifier, "Звучит: Bbm · Каподастр 1 · Аппликатуры: Am · Тон: +1 · Кино · Прокрутка: 4 · Шрифт: 18"},
            {Qt::Key_0, Qt::ControlModifier, "Звучит: Am · Каподастр 1 · Аппликатуры: G#m · Кино · Прокрутка: 4 · Шрифт: 18"},
            {Qt::Key_Down, Qt::AltModifier, "Тональность: Am · Кино · Прокрутка: 4 · Шрифт: 18"},
            {Qt::Key_Down, Qt::AltModifier, "Тональность: Am · Кино · Прокрутка: 4 · Шрифт: 18"}, // not below 0
            {Qt::Key_Up, Qt::ShiftModifier, "Тональность: Am · Кино · Прокрутка: 5 · Шрифт: 18"},
            {Qt::Key_Down, Qt::ShiftModifier, "Тональность: Am · Кино · Прокрутка: 4 · Шрифт: 18"},
            {Qt::Key_Plus, Qt::NoModifier, "Тональность: Am · Кино · Прокрутка: 4 · Шрифт: 19"},
            {Qt::Key_Minus, Qt::NoModifier, "Тональность: Am · Кино · Прокрутка: 4 · Шрифт: 18"},
            {Qt::Key_Down, Qt::ControlModifier, "Тональность: G#m · Тон: −1 · Кино · Прокрутка: 4 · Шрифт: 18"},
        };
        for (const Case& c : cases) {
            key(c.key, c.mods);
            EXPECT_EQ(v.StatusText(), U(c.status)) << c.key;
        }
        // At −1 the chord row "Am        C" becomes "G#m       B": B stays in column 10, where C
        // stood.
        EXPECT_EQ(v.ShownLines()[1], "G#m       B");

        // Ctrl and the wheel change the font as "+" and "-" do.
        QWheelEvent zoom(QPointF(50, 50), v.Canvas->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120), Qt::NoButton,
                         Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v.Canvas, &zoom);
        EXPECT_EQ(v.State().fontSize, 19);
        key(Qt::Key_F11);
        EXPECT_TRUE(v.isFullScreen());
        key(Qt::Key_F11);
        EXPECT_FALSE(v.isFullScreen());

        // D hides the diagrams and shows them again; both the state and the panel's visibility are
        // checked.
        key(Qt::Key_D);
        EXPECT_FALSE(v.DiagramsShown());
        EXPECT_FALSE(v.Diagrams->isVisible());
        key(Qt::Key_D);
        EXPECT_TRUE(v.Diagrams->isVisible());
        key(Qt::Key_F9);
        EXPECT_TRUE(v.DarkTheme());
        const QImage dark = v.Canvas->grab().toImage();
        // The canvas corner at (2, 2) must be below grey level 60 in the dark theme and above 200
        // back in the light one.
        EXPECT_LT(qGray(dark.pixel(2, 2)), 60);
        key(Qt::Key_F9);
        EXPECT_GT(qGray(v.Canvas->grab().toImage().pixel(2, 2)), 200);

        // Space starts auto-scroll and the status line says it is running; a second Space stops
        // it.
        key(Qt::Key_Space);
        EXPECT_TRUE(v.Scrolling());
        EXPECT_TRUE(v.StatusText().contains(U("Прокрутка: 4, идёт")));
        key(Qt::Key_Space);
        EXPECT_FALSE(v.Scrolling());

        // The other song of the list, and back: it keeps what it was left with.
        const bool otherFirst = form1->ListBox1->Items().indexOf(U("Апрель")) == 0;
        key(otherFirst ? Qt::Key_PageUp : Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(v.windowTitle(), U("Исполнение: Апрель"));
        EXPECT_EQ(v.DiagramNames(), QStringList({"G", "D"}));
        key(otherFirst ? Qt::Key_PageDown : Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(v.windowTitle(), U("Исполнение: Звезда"));
        // Back on the first song, its shift of −1 is still there.
        EXPECT_TRUE(v.StatusText().contains(U("Тон: −1")));
        key(Qt::Key_Escape);
        EXPECT_FALSE(v.isVisible());
    });
    // Every key is a menu item too, after no specified one: the main window's item follows "Выход".
    const QList<QAction*> items = form1->menuBar()->actions()[0]->menu()->actions();
    const auto at = [&](const QString& name) {
        return std::find_if(items.begin(), items.end(), [&](const QAction* a) { return a->objectName() == name; });
    };
    ASSERT_NE(at(QStringLiteral("NPlay")), items.end());
    EXPECT_EQ((*at(QStringLiteral("NPlay")))->text(), U("Исполнение"));
    EXPECT_EQ((*at(QStringLiteral("NPlay")))->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_LT(at(QStringLiteral("N8")), at(QStringLiteral("NPlay")));
    QStringList menus;
    for (QAction* a : play()->MainMenu1->actions())
        menus << a->text();
    // The view's own menu bar has exactly these four menus, in this order.
    EXPECT_EQ(menus, QStringList({U("Песня"), U("Аккорды"), U("Прокрутка"), U("Вид")}));
}

TEST_F(PlayView, CapoTwoIsRememberedAfterTheProgramEnds)
{
    start({{"Кино", "Звезда", "", "", "1989", kSong}});
    openFromList("Звезда", [this] {
        // Two capo steps: a sounding Am is played with Gm shapes, so Am C Dm E become Gm Bb Cm D.
        key(Qt::Key_Up, Qt::AltModifier);
        key(Qt::Key_Up, Qt::AltModifier);
        EXPECT_EQ(play()->DiagramNames(), QStringList({"Gm", "Bb", "Cm", "D"}));
        EXPECT_EQ(play()->ShownLines()[1], "Gm        Bb");
        EXPECT_TRUE(play()->StatusText().contains(U("Звучит: Am · Каподастр 2 · Аппликатуры: Gm")));
        key(Qt::Key_Escape);
    });
    // FormDestroy writes the play settings file; the row holds shift 0, capo 2, speed 4 and font
    // 18 for this song.
    form1->FormDestroy();
    const std::string saved = TempDir::read(appDir + "PlaySettings.xml");
    EXPECT_NE(saved.find("<ROW Groop=\"Кино\" Soong=\"Звезда\" Shift=\"0\" Capo=\"2\" Speed=\"4\" FontSize=\"18\"/>"),
              std::string::npos)
        << saved;

    // A new start over the same folder.
    form2.reset();
    form1 = std::make_unique<ui::TForm1>(prompts, appDir);
    form2 = std::make_unique<ui::TForm2>(form1->catalogue(), form1->prompts(), *form1);
    form1->Form2 = form2.get();
    form1->ListBox1->SetItemIndex(0);
    form1->ListBox1DblClick();
    openFromList("Звезда", [this] {
        EXPECT_EQ(play()->State().capo, 2);
        EXPECT_EQ(play()->DiagramNames(), QStringList({"Gm", "Bb", "Cm", "D"}));
        key(Qt::Key_Escape);
    });
}

TEST_F(PlayView, FromTheTextWindowItsShiftWinsAndAutoScrollStopsAtTheEnd)
{
    start({{"Кино", "Звезда", "", "", "1989", longSong(60)}});
    openStored("Звезда", [this] {
        // Two Ctrl+Up steps in the text window: Am becomes Bm and C becomes D.
        QTest::keyClick(form2->Memo1, Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(form2->Memo1, Qt::Key_Up, Qt::ControlModifier);
        // Queued before F5 so that it runs inside the view's loop, which F5 on the memo starts.
        QTimer::singleShot(0, form2.get(), [this] {
            runShown([this] {
                ui::TPlayForm& v = *play();
                // The view opens with the text window's shift of 2, not with a remembered one.
                EXPECT_EQ(v.State().shift, 2);
                EXPECT_EQ(v.ShownLines()[0], "Bm        D");
                // A fixed size, so a page turn is a known distance: PageDown goes over 200 pixels
                // and PageUp back to exactly 0.
                v.resize(700, 500);
                QApplication::processEvents();
                key(Qt::Key_PageDown);
                const double page = v.ScrollPosition();
                EXPECT_GT(page, 200);
                key(Qt::Key_PageUp);
                EXPECT_EQ(v.ScrollPosition(), 0);
                key(Qt::Key_Space);
                // With auto-scroll on, a step of 1000 moves the text by more than 0 but under 60
                // pixels.
                v.ScrollStep(1000);
                EXPECT_GT(v.ScrollPosition(), 0);
                EXPECT_LT(v.ScrollPosition(), 60); // smooth: a few pixels a second, not a line at a time
                // A step of an hour runs past the end: the position stops at ScrollEnd and
                // auto-scroll turns itself off.
                v.ScrollStep(3600 * 1000);
                EXPECT_EQ(v.ScrollPosition(), v.ScrollEnd());
                EXPECT_FALSE(v.Scrolling());
                key(Qt::Key_Escape);
            });
        });
        QTest::keyClick(form2->Memo1, Qt::Key_F5);
        EXPECT_EQ(memoText().left(11), "Bm        D"); // the text window keeps its own shift
        form2->N4Click();
    });
}

// The settings file holds only "<DATAPACKET", which cannot be read.
TEST_F(PlayView, TwoColumnsWhenWideEnoughAndADamagedSettingsFileIsReportedOnce)
{
    start({{"Кино", "Звезда", "", "", "1989", kSong}});
    TempDir::write(appDir + "PlaySettings.xml", "<DATAPACKET");
    openFromList("Звезда", [this] {
        ui::TPlayForm& v = *play();
        // At 300 pixels the song stays in one column; at 1200 it is laid out in two.
        v.resize(300, 400);
        QApplication::processEvents();
        EXPECT_FALSE(v.TwoColumnsShown());
        v.resize(1200, 400);
        QApplication::processEvents();
        EXPECT_TRUE(v.TwoColumnsShown());
        // Capo 1 is set here, yet the second opening shows capo 0: with the file unreadable the
        // setting is not kept.
        key(Qt::Key_Up, Qt::AltModifier);
        key(Qt::Key_Escape);
    });
    openFromList("Звезда", [this] {
        EXPECT_EQ(play()->State().capo, 0);
        key(Qt::Key_Escape);
    });
    // Two openings of the view, but one message, which names the damaged file by its full path.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromStdString(appDir + "PlaySettings.xml")));
    form1->FormDestroy();
    // After FormDestroy the damaged file is still there, unchanged.
    EXPECT_EQ(TempDir::read(appDir + "PlaySettings.xml"), "<DATAPACKET");
}

TEST_F(PlayView, RenamedSongKeepsItsSettingsAndADeletedOneLosesThem)
{
    start({{"Кино", "Звезда", "", "", "1989", kSong}, {"Кино", "Апрель", "", "", "1989", kOther}});
    // The details dialog is made here and wired into the main window, so N5Click opens a real
    // dialog.
    ui::TForm3 form3(*form1, form1.get());
    form1->Form3 = &form3;
    form1->AlbumChoices = form3.ComboBox2;
    // The first two fields are shift and capo, as the saved row shows below: Звезда gets shift 1
    // and capo 3, Апрель capo 5.
    form1->Play().Set(cp("Кино"), cp("Звезда"), store::PlayState{1, 3, 4, 18});
    form1->Play().Set(cp("Кино"), cp("Апрель"), store::PlayState{0, 5, 4, 18});

    // The song details dialog gives the song a new title.
    form1->ListBox1->SetItemIndex(form1->ListBox1->Items().indexOf(U("Звезда")));
    // Queued before N5Click opens the dialog: it types the new title and presses OK inside the
    // dialog's loop.
    QTimer::singleShot(0, &form3, [&form3] {
        form3.XPEdit1->setText(U("ЗВЕЗДА ПО ИМЕНИ СОЛНЦЕ"));
        form3.XPButton1Click();
        if (form3.isVisible()) {
            ADD_FAILURE() << "dialog left open";
            form3.reject();
        }
    });
    // The answer for the album question; the second answer, Ok, confirms the deletion.
    prompts.answers.push_back(ui::Answer::Cancel); // the song's empty album is not added to the list
    form1->N5Click();
    // The other song is deleted.
    form1->ListBox1->SetItemIndex(form1->ListBox1->Items().indexOf(U("Апрель")));
    prompts.answers.push_back(ui::Answer::Ok);
    form1->N6Click();
    form1->FormDestroy();
    const std::string saved = TempDir::read(appDir + "PlaySettings.xml");
    // The settings moved to the new title and are gone for the deleted song and the old title.
    EXPECT_NE(saved.find("Soong=\"ЗВЕЗДА ПО ИМЕНИ СОЛНЦЕ\" Shift=\"1\" Capo=\"3\""), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Апрель"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\"Звезда\""), std::string::npos) << saved;
}

TEST_F(PlayView, AutoScrollWaitsWhileTheUserScrollsByHandAndGoesOnAfter)
{
    start({{"Кино", "Звезда", "", "", "1989", longSong(80)}});
    openFromList("Звезда", [this] {
        ui::TPlayForm& v = *play();
        v.resize(700, 500);
        QApplication::processEvents();
        // Eleven Shift+Up steps raise the speed, so the 300 ms wait already shows movement.
        for (int i = 0; i < 11; ++i) // faster, so that a short wait shows
            key(Qt::Key_Up, Qt::ShiftModifier);
        key(Qt::Key_Space);
        QTest::qWait(300);
        EXPECT_GT(v.ScrollPosition(), 0);
        // A turn of the wheel down: three lines further, then a pause.
        QWheelEvent wheel(QPointF(50, 50), v.Canvas->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v.Canvas, &wheel);
        const double byHand = v.ScrollPosition();
        // For 600 ms after the wheel turn the position stays where the hand left it while
        // auto-scroll is still on; 1500 ms later it has moved on.
        QTest::qWait(600);
        EXPECT_EQ(v.ScrollPosition(), byHand);
        EXPECT_TRUE(v.Scrolling());
        QTest::qWait(1500);
        EXPECT_GT(v.ScrollPosition(), byHand);
        key(Qt::Key_Escape);
        // Esc stops auto-scroll as it closes the view.
        EXPECT_FALSE(v.Scrolling());
    });
}

TEST_F(PlayView, LongLinesWrapWithEveryChordOverItsLetter)
{
    start({{"Кино", "Звезда", "", "", "1989", wideSong(35)}}); // 70 lines
    openFromList("Звезда", [this] {
        ui::TPlayForm& v = *play();
        // Fourteen "+" steps take the font from 18 to 32 points, at which the long lines no longer
        // fit and are wrapped; the window is not wide enough for two columns.
        for (int i = 0; i < 14; ++i)
            key(Qt::Key_Plus); // 32 points
        EXPECT_EQ(v.State().fontSize, 32);
        EXPECT_TRUE(v.WrapShown());
        EXPECT_FALSE(v.TwoColumnsShown());
        const QStringList shown = v.ShownLines();
        EXPECT_GT(shown.size(), 70);
        const int across = v.ColumnChars();
        EXPECT_LT(across, 72);
        const QString lyric = U("Мы шли по ночной дороге под звёздами тихой степи, и ветер нёс нам напев");
        const QString row = QStringLiteral("Am              Dm                 G7                  C        E7");
        // Each piece fits; each chord stands over the letter it stood over in the whole line.
        int chordsSeen = 0;
        // A shown line starting with one of the song's chords is a chord row and the next line is
        // its lyric piece. Both lines are handled, so i skips the lyric piece afterwards.
        for (int i = 0; i + 1 < shown.size(); ++i) {
            if (!shown[i].trimmed().startsWith(QStringLiteral("Am")) && !shown[i].trimmed().startsWith(QStringLiteral("G7"))
                && !shown[i].trimmed().startsWith(QStringLiteral("Dm")) && !shown[i].trimmed().startsWith(QStringLiteral("C"))
                && !shown[i].trimmed().startsWith(QStringLiteral("E7")))
                continue;
            const QString& chords = shown[i];
            const QString& words = shown[i + 1];
            // A piece carried on from the line before starts with two spaces in both rows; where
            // it begins in the whole lyric is found by searching for its words.
            const int indent = chords.startsWith(QStringLiteral("  ")) && words.startsWith(QStringLiteral("  ")) ? 2 : 0;
            const int start = indent ? lyric.indexOf(words.mid(2)) : 0;
            ASSERT_GE(start, 0) << words.toStdString();
            // Each chord starts at a non-space that follows a space, or at column 0. The letter
            // under it must be the same as in the whole line, and the same chord must stand at
            // that offset of the whole chord row.
            for (int c = indent; c < chords.size(); ++c) {
                if (chords[c] == QLatin1Char(' ') || (c > 0 && chords[c - 1] != QLatin1Char(' ')))
                    continue;
                const int at = start + c - indent;
                const QChar before = at < lyric.size() ? lyric[at] : QLatin1Char(' ');
                const QChar after = c < words.size() ? words[c] : QLatin1Char(' ');
                EXPECT_EQ(after, before) << chords.toStdString() << " / " << words.toStdString();
                EXPECT_EQ(row.mid(at, 2).trimmed(), chords.mid(c, 2).trimmed());
                ++chordsSeen;
            }
            ++i;
        }
        // Five chords on each of the 35 chord rows: every chord was found once, none lost and none
        // doubled in the wrap.
        EXPECT_EQ(chordsSeen, 35 * 5);
        for (const QString& l : shown)
            EXPECT_LE(l.size(), across) << l.toStdString();

        // With wrap off the 70 lines are shown as they are; with wrap back on, W picks a smaller
        // font at which the widest line fits, and one "+" makes wrapping needed again.
        v.Wrap1->trigger(); // off: the lines as they are, cut at the edge
        EXPECT_EQ(v.ShownLines().size(), 70);
        v.Wrap1->trigger();
        // "Вписать по ширине": the largest font at which the widest line fits.
        key(Qt::Key_W);
        EXPECT_EQ(v.ShownLines().size(), 70);
        const int fitted = v.State().fontSize;
        EXPECT_LT(fitted, 32);
        key(Qt::Key_Plus);
        EXPECT_GT(v.ShownLines().size(), 70);
        key(Qt::Key_Escape);
    });
}

// Runs auto-scroll from the start to the end in small steps: every line of the song must have been
// wholly on the screen at some moment.
void expectEveryLineSeen(ui::TPlayForm& v)
{
    // Lines are counted before scrolling, so the indexes below are those of the layout at the
    // start.
    const QStringList shown = v.ShownLines();
    std::set<int> seen;
    // A zero step starts the run without moving, then the view moves in 100-step units. The cap of
    // 200,000 steps ends the loop even if the end is never reached.
    v.ScrollStep(0);
    for (int step = 0; step < 200000 && v.ScrollPosition() < v.ScrollEnd(); ++step) {
        for (int i : v.FullyVisibleLines())
            seen.insert(i);
        v.ScrollStep(100);
    }
    for (int i : v.FullyVisibleLines())
        seen.insert(i);
    // Blank lines are left out: only lines with text must have been wholly on screen at some
    // moment.
    for (int i = 0; i < shown.size(); ++i)
        if (!shown[i].trimmed().isEmpty())
            EXPECT_TRUE(seen.count(i)) << "line " << i << " never wholly on screen: " << shown[i].toStdString();
}

TEST_F(PlayView, AutoScrollShowsEveryLineBeforeItLeavesInOneAndTwoColumns)
{
    std::string text;
    // Twelve verses of a heading, eight lines and a blank line: 120 lines in all.
    for (int verse = 0; verse < 12; ++verse)
        text += "Припев:\r\n" + longSong(4) + "\r\n";
    start({{"Кино", "Звезда", "", "", "1989", text}});
    openFromList("Звезда", [this] {
        ui::TPlayForm& v = *play();
        struct Case {
            int width, height;
            bool two;
        };
        // One column at 400 wide; two columns at 900, 1280 and at 700 × 420. Each size is scrolled
        // from Home to the end, and auto-scroll must stop there.
        for (const Case& c : {Case{400, 500, false}, Case{900, 680, true}, Case{1280, 800, true}, Case{700, 420, true}}) {
            v.resize(c.width, c.height);
            QApplication::processEvents();
            EXPECT_EQ(v.TwoColumnsShown(), c.two) << c.width;
            key(Qt::Key_Home);
            key(Qt::Key_Space);
            ASSERT_TRUE(v.Scrolling());
            expectEveryLineSeen(v);
            EXPECT_FALSE(v.Scrolling()) << c.width;
        }
        // Two columns read as a book: the second column goes on where the first ends.
        v.resize(900, 680);
        QApplication::processEvents();
        key(Qt::Key_Home);
        const std::vector<int> first = v.FullyVisibleLines();
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first.front(), 0);
        // On the first page no two wholly shown lines are more than 2 apart, so the second column
        // goes on where the first ends.
        for (size_t i = 1; i < first.size(); ++i)
            EXPECT_LE(first[i] - first[i - 1], 2) << "a gap in what the page shows";
        key(Qt::Key_PageDown); // the next pair of columns
        const std::vector<int> next = v.FullyVisibleLines();
        ASSERT_FALSE(next.empty());
        // The next page starts after the last line of the first, at most 3 lines further on.
        EXPECT_GT(next.front(), first.back());
        EXPECT_LE(next.front() - first.back(), 3);
        key(Qt::Key_Escape);
    });
}

TEST_F(PlayView, KeysAndADragPauseAutoScrollAsTheWheelDoes)
{
    start({{"Кино", "Звезда", "", "", "1989", longSong(80)}});
    openFromList("Звезда", [this] {
        ui::TPlayForm& v = *play();
        v.resize(700, 500);
        QApplication::processEvents();
        for (const Qt::Key k : {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left,
                                Qt::Key_End, Qt::Key_Home}) {
            // Each key is tried with auto-scroll freshly started, so a pause left by the key
            // before cannot count; the second Space stops it again.
            key(Qt::Key_Space); // a new start of auto-scroll: no pause left
            ASSERT_TRUE(v.Scrolling());
            ASSERT_FALSE(v.HandPaused()) << k;
            key(k);
            EXPECT_TRUE(v.HandPaused()) << k;
            key(Qt::Key_Space);
        }
        key(Qt::Key_Home);
        key(Qt::Key_Space);
        ASSERT_FALSE(v.HandPaused());
        // Dragging up by 80 pixels moves the text on and pauses auto-scroll, as a key does.
        QTest::mousePress(v.Canvas, Qt::LeftButton, {}, QPoint(100, 200));
        QTest::mouseMove(v.Canvas, QPoint(100, 120));
        QTest::mouseRelease(v.Canvas, Qt::LeftButton, {}, QPoint(100, 120));
        EXPECT_TRUE(v.HandPaused());
        EXPECT_GT(v.ScrollPosition(), 0);
        // Space stops auto-scroll here; the page and Home/End moves that follow go by hand.
        key(Qt::Key_Space);
        key(Qt::Key_PageDown);
        const double turned = v.ScrollPosition();
        key(Qt::Key_Home);
        EXPECT_EQ(v.ScrollPosition(), 0);
        key(Qt::Key_End);
        EXPECT_EQ(v.ScrollPosition(), v.ScrollEnd());
        EXPECT_GT(turned, 0);
        key(Qt::Key_Escape);
    });
}

TEST_F(PlayView, TheDarkThemeTakesTheWholeWindowAndTheViewIsRememberedAfterANewStart)
{
    start({{"Кино", "Звезда", "", "", "1989", longSong(40)}});
    openFromList("Звезда", [this] {
        ui::TPlayForm& v = *play();
        v.resize(1000, 640);
        QApplication::processEvents();
        key(Qt::Key_F9);
        // With F9 and Wrap1 the theme is dark and wrap is off; D below hides the diagrams. The
        // restart afterwards must bring back all three and the window size.
        v.Wrap1->trigger();
        QApplication::processEvents();
        const QImage window = v.grab().toImage();
        auto darkAt = [&](QWidget* w, QPoint at) {
            const QPoint p = w->mapTo(&v, at);
            return qGray(window.pixel(p));
        };
        // Each part is sampled in the grab of the whole window, near its edge, away from text:
        // menu bar, scroll bar, status line and diagrams must all be dark.
        EXPECT_LT(darkAt(v.MainMenu1, QPoint(v.MainMenu1->width() - 5, v.MainMenu1->height() / 2)), 80); // menu bar
        EXPECT_LT(darkAt(v.ScrollBar1, QPoint(v.ScrollBar1->width() / 2, v.ScrollBar1->height() - 30)), 110);
        EXPECT_LT(darkAt(v.StatusLine, QPoint(v.StatusLine->width() - 3, v.StatusLine->height() / 2)), 80);
        EXPECT_LT(darkAt(v.Diagrams, QPoint(v.Diagrams->width() - 3, 3)), 80);
        const QMenu* menu = v.MainMenu1->actions()[0]->menu();
        // A menu that opens from the bar takes the dark window colour from its palette.
        EXPECT_LT(qGray(menu->palette().color(QPalette::Window).rgb()), 80);
        key(Qt::Key_D);
        key(Qt::Key_Escape);
    });
    form1->FormDestroy();
    EXPECT_TRUE(std::filesystem::exists(appDir + "PlayView.xml"));

    form2.reset();
    form1 = std::make_unique<ui::TForm1>(prompts, appDir);
    form2 = std::make_unique<ui::TForm2>(form1->catalogue(), form1->prompts(), *form1);
    form1->Form2 = form2.get();
    form1->ListBox1->SetItemIndex(0);
    form1->ListBox1DblClick();
    openFromList("Звезда", [this] {
        ui::TPlayForm& v = *play();
        EXPECT_TRUE(v.DarkTheme());
        EXPECT_FALSE(v.WrapShown());
        EXPECT_FALSE(v.DiagramsShown());
        EXPECT_EQ(v.size(), QSize(1000, 640));
        key(Qt::Key_Escape);
    });
}

TEST_F(PlayView, TheRememberedShiftWinsUnlessTheTextWindowMovedTheKey)
{
    start({{"Кино", "Звезда", "", "", "1989", kSong}});
    openFromList("Звезда", [this] {
        // Three Ctrl+Up steps give shift +3, which is kept for the song when the view closes.
        for (int i = 0; i < 3; ++i)
            key(Qt::Key_Up, Qt::ControlModifier);
        key(Qt::Key_Escape);
    });
    // Enter, then F5 from the text window at its own shift 0: the view keeps +3, and so does Esc.
    openStored("Звезда", [this] {
        // Queued before F5 on the memo: the view opened from the text window at shift 0 still has
        // +3.
        QTimer::singleShot(0, form2.get(), [this] {
            runShown([this] {
                EXPECT_EQ(play()->State().shift, 3);
                key(Qt::Key_Escape);
            });
        });
        QTest::keyClick(form2->Memo1, Qt::Key_F5);
        form2->N4Click();
    });
    // The stored shift is still 3 after the view and the text window have closed.
    EXPECT_EQ(form1->Play().Find(cp("Кино"), cp("Звезда"))->shift, 3);
}

TEST_F(PlayView, TheEasiestCapoAndTheStatusLineOfASet)
{
    // With capo 5 the chords F Bb C Dm Gm A7 C7 are played as C F G Am Dm E7 G7, five semitones
    // lower.
    start({{"Кино", "Звезда", "", "", "1989", "F Bb C Dm Gm A7 C7\r\n"}, {"Кино", "Апрель", "", "", "1989", kOther}});
    openFromList("Звезда", [this] {
        ui::TPlayForm& v = *play();
        v.CapoChoose1->trigger();
        EXPECT_EQ(v.State().capo, 5);
        EXPECT_EQ(v.DiagramNames(), QStringList({"C", "F", "G", "Am", "Dm", "E7", "G7"}));
        // A second choice keeps capo 5 rather than moving it again.
        v.CapoChoose1->trigger();
        EXPECT_EQ(v.State().capo, 5);
        EXPECT_TRUE(v.StatusText().endsWith(U("Проще всего: каподастр 5"))) << v.StatusText().toStdString();
        EXPECT_TRUE(v.StatusText().startsWith(U("Звучит: F · Каподастр 5 · Аппликатуры: C")));
        // The status line reads from a music stand: at least half the size of the chord rows.
        EXPECT_GE(v.StatusLine->font().pointSizeF(), v.State().fontSize / 2.0);
        for (int i = 0; i < 20; ++i)
            key(Qt::Key_Plus);
        EXPECT_GE(v.StatusLine->font().pointSizeF(), v.State().fontSize / 2.0);

        // A move of the key reads no song again.
        const unsigned long before = song::AnalyseCount();
        key(Qt::Key_Up, Qt::ControlModifier);
        key(Qt::Key_Up, Qt::AltModifier);
        EXPECT_EQ(song::AnalyseCount(), before) << "the song was read when it opened, and only then";

        // Two songs, starting at the first: the status line shows "1 из 2" and names the next
        // song; Ctrl+PageDown goes on to the second.
        v.OpenSet({{cp("Кино"), cp("Апрель")}, {cp("Кино"), cp("Звезда")}}, 0);
        EXPECT_TRUE(v.StatusText().contains(U("1 из 2 · Далее: Кино - Звезда"))) << v.StatusText().toStdString();
        key(Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_TRUE(v.StatusText().contains(U("Кино · 2 из 2 · Прокрутка"))) << v.StatusText().toStdString();
        key(Qt::Key_Escape);
    });
    // A second start with chords in open shapes: the easiest choice needs no capo.
    start({{"Кино", "Звезда", "", "", "1989", "G C D Em\r\n"}});
    openFromList("Звезда", [this] {
        play()->CapoChoose1->trigger();
        EXPECT_TRUE(play()->StatusText().endsWith(U("Каподастр не нужен")));
        key(Qt::Key_Escape);
    });
}

TEST_F(PlayView, TheSongsPdfPrintsItAsPlayed)
{
    start({{"Кино", "Звезда", "", "", "1989", kSong}});
    const std::string pdf = appDir + "song.pdf";
    // The scripted file answer is where the PDF is written; the file must begin with the PDF
    // header.
    prompts.fileAnswers.push_back(QString::fromStdString(pdf));
    openFromList("Звезда", [this] {
        key(Qt::Key_Up, Qt::AltModifier);
        play()->SongPdf1->trigger();
        key(Qt::Key_Escape);
    });
    EXPECT_TRUE(TempDir::read(pdf).starts_with("%PDF-"));
}

} // namespace
