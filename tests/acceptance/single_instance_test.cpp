/*
 * Checks that starts sharing one runtime folder let only one program run, and that a later start
 * wakes the running one and then leaves. Each Install is a separate copy of the program in its own
 * temporary folder, started with the shared runtime folder and the offscreen platform. Whichever
 * start got past the lock is the only folder that gains a catalogue. Further tests cover restoring
 * a minimised main window, the toolkit's Russian button captions, and ending on SIGTERM without
 * rewriting files.
 */
#include "app/application.h"
#include "app/single_instance.h"
#include "ui/main/about_window.h"
#include "ui/main/main_window.h"

#include "common/scripted_prompts.h"

#include "common/temp_dir.h"
#include "common/process_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <filesystem>
#include <memory>
#include <csignal>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

using test::waitFor;
using test::stop;

using test::RuntimeDir;

// A copy of the program in a folder of its own, which is where its catalogue goes.
struct Install : TempDir {
    // Only a reference to the runtime folder is kept, so the RuntimeDir must outlive the Install;
    // Installs built on one RuntimeDir compete for the same user lock.
    explicit Install(const RuntimeDir& runtime) : runtime_(runtime)
    {
        fs::copy_file(test::ProgramPath(), file("strumbook"));
    }
    std::unique_ptr<QProcess> start() const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime_.path());
        // The offscreen platform lets the program start where no display exists.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(QString::fromStdString(dir()));
        p->start(QString::fromStdString(file("strumbook")), {});
        p->waitForStarted();
        return p;
    }
    // Groop.xml appears only after a start gets past the lock, so its presence shows which copy is
    // the one running.
    bool hasCatalogue() const { return fs::exists(file("Groop.xml")); }
    // Counts every entry, including the copied program itself, so 1 means the start left only
    // "strumbook" behind.
    int entries() const { return static_cast<int>(std::distance(fs::directory_iterator(dir()), {})); }

private:
    const RuntimeDir& runtime_;
};

} // namespace

TEST(SingleInstance, ALaterStartWakesTheRunningOneThroughTheSocket)
{
    RuntimeDir runtime;
    app::SingleInstance first(runtime.path());
    ASSERT_TRUE(first.TryAcquire());
    int shown = 0;
    ASSERT_TRUE(first.Listen([&] { ++shown; }));

    app::SingleInstance second(runtime.path());
    // Fails because first already holds the lock in the same runtime folder; the request below
    // goes to first's listener, which runs only while this thread processes events.
    EXPECT_FALSE(second.TryAcquire());
    second.AskRunningToShow();
    EXPECT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return shown == 1;
    }, 2000));
}

TEST(SingleInstance, SecondProcessEndsAtOnceWithoutTouchingItsFolder)
{
    RuntimeDir runtime;
    Install one(runtime), two(runtime);
    auto first = one.start();
    ASSERT_TRUE(waitFor([&] { return one.hasCatalogue(); }, 10000)) << "the first start did not run";

    QElapsedTimer t;
    t.start();
    auto second = two.start();
    ASSERT_TRUE(second->waitForFinished(3000));
    // Ending within 1000 ms shows that the second start gave way without loading a catalogue.
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(two.entries(), 1) << "the second start created files";
    EXPECT_EQ(first->state(), QProcess::Running);

    // A crashed run leaves no lock behind: the next start runs normally.
    stop(*first);
    // The copy in two's folder now runs because the lock went away with the first process.
    auto third = two.start();
    EXPECT_TRUE(waitFor([&] { return two.hasCatalogue(); }, 10000));
    EXPECT_EQ(third->state(), QProcess::Running);
    stop(*third);
}

TEST(SingleInstance, OfSeveralStartsAtOnceExactlyOneRuns)
{
    RuntimeDir runtime;
    std::vector<std::unique_ptr<Install>> installs;
    for (int i = 0; i < 4; ++i)
        installs.push_back(std::make_unique<Install>(runtime));
    std::vector<std::unique_ptr<QProcess>> procs;
    for (auto& i : installs)
        procs.push_back(i->start());
    // A fixed 3000 ms wait, not a poll, because the number of survivors is counted once, after
    // every start has had time to lose the race and exit.
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    int running = 0, catalogues = 0;
    for (size_t i = 0; i < procs.size(); ++i) {
        procs[i]->waitForFinished(100); // lets the process object notice an exit
        running += procs[i]->state() == QProcess::Running;
        catalogues += installs[i]->hasCatalogue();
    }
    // Exactly one process running and one catalogue written shows that the lock let a single start
    // through.
    EXPECT_EQ(running, 1);
    EXPECT_EQ(catalogues, 1);
    for (auto& p : procs)
        stop(*p);
}

TEST(SingleInstance, WakingRestoresAMinimisedMainWindow)
{
    TempDir dir;
    ScriptedPrompts prompts;
    app::Windows windows(prompts, dir.dir());
    ui::TForm1& main = windows.main();
    // The about window greets first; let it go at once.
    QTimer::singleShot(0, [&] { main.Form5->reject(); });
    // The main window is minimised first so the call below has a minimised state to undo.
    main.showMinimized();
    ASSERT_TRUE(main.windowState() & Qt::WindowMinimized);
    windows.BringMainWindowForward();
    EXPECT_FALSE(main.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(main.isVisible());
    main.FormDestroy();
}

TEST(Toolkit, StandardBoxesSpeakRussianOncePrepared)
{
    // Runs before any box is made, because the Russian captions are expected only once the toolkit
    // is prepared.
    app::PrepareToolkit();
    ui::QtPrompts prompts;
    QStringList captions;
    // Message blocks in the box's own event loop, so this zero-delay timer fires while the box is
    // the active modal widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        for (QAbstractButton* b : box->buttons())
            captions << b->text().remove(QLatin1Char('&'));
        // Clicking Cancel closes the box, so Message returns Answer::Cancel.
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(prompts.Message(nullptr, ui::MessageKind::Confirmation, QStringLiteral("?"), ui::MessageButtons::OkCancel),
              ui::Answer::Cancel);
    EXPECT_TRUE(captions.contains(QString::fromUtf8("Отмена"))) << captions.join(",").toStdString();
}

TEST(Termination, AStopAskedByTheSystemEndsTheProgramNormally)
{
    RuntimeDir runtime;
    Install one(runtime);
    // A catalogue the run changes in no way: a normal end rewrites nothing and leaves the files whole.
    auto p = one.start();
    ASSERT_TRUE(waitFor([&] { return one.hasCatalogue(); }, 10000));
    // A short pause before the baseline is read, so that writes still finishing at start are not
    // mistaken for writes made by the stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string groups = TempDir::read(one.file("Groop.xml"));
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    ASSERT_TRUE(p->waitForFinished(5000));
    EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p->exitCode(), 0);
    EXPECT_EQ(TempDir::read(one.file("Groop.xml")), groups);
}
