// The playing view: opened from the main window and the text window, its keys, its status line, and
// each song opening the way it was last left.

#include "text_fixture.h"

#include "ui/dialogs/song_details_dialog.h"
#include "ui/dialogs/sorted_combo_box.h"
#include "controls/xpedit.h"
#include "ui/play/play_window.h"

#include <algorithm>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QWheelEvent>

namespace {

const char* kSong = "Припев:\r\nAm        C\r\nЖили-были\r\nDm   E\r\nдед да баба\r\n";
const char* kOther = "G  D\r\nДругая\r\n";

// A song taller than the view: `pairs` chord lines, each over a lyric line.
std::string longSong(int pairs)
{
    std::string text;
    for (int i = 0; i < pairs; ++i)
        text += "Am        C\r\nЖили-были\r\n";
    return text;
}

class PlayView : public TextWindowFixture {
public:
    ui::TPlayForm* play() const { return form1->FormPlay; }

    // F5 on the song in the main list; `body` runs while the view is shown.
    void openFromList(const char* title, const std::function<void()>& body)
    {
        const int index = form1->ListBox1->Items().indexOf(U(title));
        ASSERT_GE(index, 0) << title;
        form1->ListBox1->SetItemIndex(index);
        form1->show();
        form1->activateWindow();
        QApplication::setActiveWindow(form1.get());
        QTimer::singleShot(0, form1.get(), [this, body] { runShown(body); });
        QTest::keyClick(form1->ListBox1, Qt::Key_F5);
        ASSERT_NE(play(), nullptr) << "F5 opened no view";
    }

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

    void key(int k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(play()->Canvas, static_cast<Qt::Key>(k), m); }
};

TEST_F(PlayView, F5OpensTheSongAndItsKeysMoveKeyCapoSpeedAndFont)
{
    start({{"Кино", "Звезда", "", "", "1989", kSong}, {"Кино", "Апрель", "", "", "1989", kOther}});
    openFromList("Звезда", [this] {
        ui::TPlayForm& v = *play();
        EXPECT_EQ(v.windowTitle(), U("Исполнение: Звезда"));
        EXPECT_EQ(v.StatusText(), U("Кино · Тональность: Am · Прокрутка: 4 · Шрифт: 18"));
        EXPECT_EQ(v.ShownLines(), QStringList({U("Припев:"), "Am        C", U("Жили-были"), "Dm   E", U("дед да баба")}));
        EXPECT_EQ(v.DiagramNames(), QStringList({"Am", "C", "Dm", "E"}));

        struct Case {
            int key;
            Qt::KeyboardModifiers mods;
            const char* status;
        };
        const Case cases[] = {
            {Qt::Key_Up, Qt::ControlModifier, "Кино · Тон: +1 · Тональность: Bbm · Прокрутка: 4 · Шрифт: 18"},
            {Qt::Key_Up, Qt::AltModifier, "Кино · Тон: +1 · Звучит: Bbm · Каподастр 1 · Аппликатуры: Am · Прокрутка: 4 · Шрифт: 18"},
            {Qt::Key_0, Qt::ControlModifier, "Кино · Звучит: Am · Каподастр 1 · Аппликатуры: G#m · Прокрутка: 4 · Шрифт: 18"},
            {Qt::Key_Down, Qt::AltModifier, "Кино · Тональность: Am · Прокрутка: 4 · Шрифт: 18"},
            {Qt::Key_Down, Qt::AltModifier, "Кино · Тональность: Am · Прокрутка: 4 · Шрифт: 18"}, // not below 0
            {Qt::Key_Up, Qt::ShiftModifier, "Кино · Тональность: Am · Прокрутка: 5 · Шрифт: 18"},
            {Qt::Key_Down, Qt::ShiftModifier, "Кино · Тональность: Am · Прокрутка: 4 · Шрифт: 18"},
            {Qt::Key_Plus, Qt::NoModifier, "Кино · Тональность: Am · Прокрутка: 4 · Шрифт: 19"},
            {Qt::Key_Minus, Qt::NoModifier, "Кино · Тональность: Am · Прокрутка: 4 · Шрифт: 18"},
            {Qt::Key_Down, Qt::ControlModifier, "Кино · Тон: −1 · Тональность: G#m · Прокрутка: 4 · Шрифт: 18"},
        };
        for (const Case& c : cases) {
            key(c.key, c.mods);
            EXPECT_EQ(v.StatusText(), U(c.status)) << c.key;
        }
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

        key(Qt::Key_D);
        EXPECT_FALSE(v.DiagramsShown());
        EXPECT_FALSE(v.Diagrams->isVisible());
        key(Qt::Key_D);
        EXPECT_TRUE(v.Diagrams->isVisible());
        key(Qt::Key_F9);
        EXPECT_TRUE(v.DarkTheme());
        const QImage dark = v.Canvas->grab().toImage();
        EXPECT_LT(qGray(dark.pixel(2, 2)), 60);
        key(Qt::Key_F9);
        EXPECT_GT(qGray(v.Canvas->grab().toImage().pixel(2, 2)), 200);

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
    EXPECT_EQ(menus, QStringList({U("Песня"), U("Аккорды"), U("Прокрутка"), U("Вид")}));
}

TEST_F(PlayView, CapoTwoIsRememberedAfterTheProgramEnds)
{
    start({{"Кино", "Звезда", "", "", "1989", kSong}});
    openFromList("Звезда", [this] {
        key(Qt::Key_Up, Qt::AltModifier);
        key(Qt::Key_Up, Qt::AltModifier);
        EXPECT_EQ(play()->DiagramNames(), QStringList({"Gm", "Bb", "Cm", "D"}));
        EXPECT_EQ(play()->ShownLines()[1], "Gm        Bb");
        EXPECT_TRUE(play()->StatusText().contains(U("Звучит: Am · Каподастр 2 · Аппликатуры: Gm")));
        key(Qt::Key_Escape);
    });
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
        QTest::keyClick(form2->Memo1, Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(form2->Memo1, Qt::Key_Up, Qt::ControlModifier);
        QTimer::singleShot(0, form2.get(), [this] {
            runShown([this] {
                ui::TPlayForm& v = *play();
                EXPECT_EQ(v.State().shift, 2);
                EXPECT_EQ(v.ShownLines()[0], "Bm        D");
                v.resize(700, 500);
                QApplication::processEvents();
                key(Qt::Key_PageDown);
                const double page = v.ScrollPosition();
                EXPECT_GT(page, 200);
                key(Qt::Key_PageUp);
                EXPECT_EQ(v.ScrollPosition(), 0);
                key(Qt::Key_Space);
                v.ScrollStep(1000);
                EXPECT_GT(v.ScrollPosition(), 0);
                EXPECT_LT(v.ScrollPosition(), 60); // smooth: a few pixels a second, not a line at a time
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

TEST_F(PlayView, TwoColumnsWhenWideEnoughAndADamagedSettingsFileIsReportedOnce)
{
    start({{"Кино", "Звезда", "", "", "1989", kSong}});
    TempDir::write(appDir + "PlaySettings.xml", "<DATAPACKET");
    openFromList("Звезда", [this] {
        ui::TPlayForm& v = *play();
        v.resize(300, 400);
        QApplication::processEvents();
        EXPECT_FALSE(v.TwoColumnsShown());
        v.resize(1200, 400);
        QApplication::processEvents();
        EXPECT_TRUE(v.TwoColumnsShown());
        key(Qt::Key_Up, Qt::AltModifier);
        key(Qt::Key_Escape);
    });
    openFromList("Звезда", [this] {
        EXPECT_EQ(play()->State().capo, 0);
        key(Qt::Key_Escape);
    });
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromStdString(appDir + "PlaySettings.xml")));
    form1->FormDestroy();
    EXPECT_EQ(TempDir::read(appDir + "PlaySettings.xml"), "<DATAPACKET");
}

TEST_F(PlayView, RenamedSongKeepsItsSettingsAndADeletedOneLosesThem)
{
    start({{"Кино", "Звезда", "", "", "1989", kSong}, {"Кино", "Апрель", "", "", "1989", kOther}});
    ui::TForm3 form3(*form1, form1.get());
    form1->Form3 = &form3;
    form1->AlbumChoices = form3.ComboBox2;
    form1->Play().Set(cp("Кино"), cp("Звезда"), store::PlayState{1, 3, 4, 18});
    form1->Play().Set(cp("Кино"), cp("Апрель"), store::PlayState{0, 5, 4, 18});

    // The song details dialog gives the song a new title.
    form1->ListBox1->SetItemIndex(form1->ListBox1->Items().indexOf(U("Звезда")));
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
    // The other song is deleted.
    form1->ListBox1->SetItemIndex(form1->ListBox1->Items().indexOf(U("Апрель")));
    prompts.answers.push_back(ui::Answer::Ok);
    form1->N6Click();
    form1->FormDestroy();
    const std::string saved = TempDir::read(appDir + "PlaySettings.xml");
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
        QTest::qWait(600);
        EXPECT_EQ(v.ScrollPosition(), byHand);
        EXPECT_TRUE(v.Scrolling());
        QTest::qWait(1500);
        EXPECT_GT(v.ScrollPosition(), byHand);
        key(Qt::Key_Escape);
        EXPECT_FALSE(v.Scrolling());
    });
}

} // namespace
