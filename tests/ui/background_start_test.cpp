// The program's start: the about window is up at once while the catalogue is read on a worker,
// and the main window follows with the same list, count and messages as a start that reads first.
#include "controls/xpbutton.h"
#include "ui/common/list_box.h"
#include "ui/main/about_window.h"
#include "ui/main/main_window.h"

#include "common/qt_text.h"
#include "common/catalogue_fixture.h"
#include "common/scripted_prompts.h"
#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <future>
#include <memory>
#include <thread>

using ui::TForm1;

namespace {

// The main window as the program starts it, with the about window it greets through.
struct Started {
    Started(ScriptedPrompts& prompts, const std::string& dir) : main(prompts, dir, TForm1::Load::InBackground)
    {
        about = new ui::TForm5(&main);
        main.Form5 = about;
    }
    ~Started() { main.FormDestroy(); }
    TForm1 main;
    ui::TForm5* about;
};

bool waitUntil(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!condition() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// Runs `action` once `condition` holds, checked on a timer of the loop that runs meanwhile (the
// about window's). Waiting inside a zero-time callback instead would spin a nested loop from
// within the delivery of posted events, where a load result posted just before is not
// delivered until that callback returns.
void whenReady(QObject* context, std::function<bool()> condition, std::function<void()> action, int ms = 10000)
{
    auto* timer = new QTimer(context);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, context, [=] {
        if (!condition() && started->elapsed() < ms)
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start(5);
}

Qt::CursorShape overrideShape()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
}

void writeCatalogue(const TempDir& dir)
{
    WriteGroups(dir.file("Groop.xml"), {"Кино", "Алиса", "ДДТ"});
    WriteSongs(dir.file("Soong.xml"), {{"Кино", "Звезда", "", "", "1989", "Am"},
                                       {"Алиса", "Трасса", "", "", "1988", ""},
                                       {"Кино", "Кукушка", "", "", "1990", ""}});
}

} // namespace

TEST(BackgroundStart, TheAboutWindowWorksWhileTheCatalogueLoadsAndTheMainWindowWaitsBusy)
{
    TempDir dir;
    writeCatalogue(dir);
    ScriptedPrompts prompts;
    Started s(prompts, dir.dir());
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    s.main.LoadCatalogueInBackground([gate] { gate.wait(); });

    bool aboutWasUp = false, listEmptyMeanwhile = false;
    QTimer::singleShot(0, [&] {
        aboutWasUp = s.about->isVisible() && s.main.CatalogueLoading();
        listEmptyMeanwhile = s.main.ListBox1->Count() == 0 && !s.main.isVisible();
        // The window thread is free: the about window repaints and its button closes it.
        s.about->repaint();
        QTest::mouseClick(s.about->XPButton1, Qt::LeftButton);
    });
    s.main.show();
    EXPECT_TRUE(aboutWasUp);
    EXPECT_TRUE(listEmptyMeanwhile);
    EXPECT_FALSE(s.about->isVisible());
    // Closed before the catalogue is in: no empty main window, a busy cursor instead.
    EXPECT_FALSE(s.main.isVisible());
    EXPECT_EQ(overrideShape(), Qt::WaitCursor);

    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return !s.main.CatalogueLoading(); }));
    EXPECT_TRUE(s.main.isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(s.main.ListBox1->Items(), Utf8List({"Алиса", "ДДТ", "Кино"}));
    EXPECT_EQ(s.main.SongCount(), 3);
    EXPECT_EQ(s.main.CurrentGroup, "no");
    // Linked as at any start: the songs table holds the first group's songs.
    EXPECT_EQ(s.main.ClientDataSet2.RecordCount(), 2);
    EXPECT_TRUE(prompts.messages.empty());
}

TEST(BackgroundStart, ALoadThatEndsUnderTheAboutWindowFillsTheListAndTheMainWindowFollowsItAtOnce)
{
    TempDir dir;
    writeCatalogue(dir);
    ScriptedPrompts prompts;
    Started s(prompts, dir.dir());
    s.main.LoadCatalogueInBackground();
    QStringList listUnderAbout;
    bool mainHidden = false;
    whenReady(s.about, [&] { return !s.main.CatalogueLoading(); }, [&] {
        listUnderAbout = s.main.ListBox1->Items();
        mainHidden = !s.main.isVisible() && s.about->isVisible();
        s.about->XPButton1Click();
    });
    s.main.show();
    EXPECT_TRUE(mainHidden);
    EXPECT_EQ(listUnderAbout, Utf8List({"Алиса", "ДДТ", "Кино"}));
    EXPECT_TRUE(s.main.isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(s.main.SongCount(), 3);
}

TEST(BackgroundStart, AnUnreadableFileGivesTheSameMessageAndIsNeverReplaced)
{
    const char* bodies[] = {"not xml", "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIE"};
    for (const char* file : {"Groop.xml", "Soong.xml", "AlboomList.xml"}) {
        for (const char* body : bodies) {
            // What a start that reads before any window says.
            TempDir before;
            TempDir::write(before.file(file), body);
            ScriptedPrompts direct;
            {
                TForm1 w(direct, before.dir());
                w.FormDestroy();
            }
            ASSERT_EQ(direct.messages.size(), 1u);

            TempDir dir;
            TempDir::write(dir.file(file), body);
            ScriptedPrompts prompts;
            bool overAbout = false;
            {
                Started s(prompts, dir.dir());
                prompts.onMessage = [&](const AskedMessage&) { overAbout = s.about->isVisible(); };
                s.main.LoadCatalogueInBackground();
                // The box comes when the window thread takes the finished load, a moment
                // after the worker ends: the user is still reading the about window then.
                whenReady(s.about, [&] { return !s.main.CatalogueLoading() && !prompts.messages.empty(); },
                          [&] { s.about->XPButton1Click(); });
                s.main.show();
                EXPECT_TRUE(s.main.isVisible()) << file;
                EXPECT_EQ(s.main.CurrentGroup, "no");
            }
            ASSERT_EQ(prompts.messages.size(), 1u) << file << ": " << body;
            EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Error);
            EXPECT_EQ(prompts.messages[0].text, QString(direct.messages[0].text)
                                                    .replace(QString::fromStdString(before.dir()),
                                                             QString::fromStdString(dir.dir())));
            EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromUtf8(file)));
            EXPECT_TRUE(overAbout) << "the box came after the about window had gone";
            EXPECT_EQ(TempDir::read(dir.file(file)), body);
        }
    }
}

TEST(BackgroundStart, TheProgramEndingDuringTheLoadWaitsForItAndWritesNothing)
{
    TempDir dir;
    writeCatalogue(dir);
    const std::string groups = TempDir::read(dir.file("Groop.xml"));
    ScriptedPrompts prompts;
    std::promise<void> release;
    {
        Started s(prompts, dir.dir());
        s.main.LoadCatalogueInBackground([f = release.get_future().share()] { f.wait(); });
        std::thread later([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            release.set_value();
        });
        // Ends before the window thread ever took the tables.
        s.main.FormDestroy();
        later.join();
        EXPECT_FALSE(s.main.CatalogueLoading());
        QCoreApplication::processEvents();
        EXPECT_EQ(s.main.ListBox1->Count(), 0);
    }
    EXPECT_TRUE(prompts.messages.empty()) << prompts.texts().join("\n").toStdString();
    EXPECT_EQ(TempDir::read(dir.file("Groop.xml")), groups);
}
