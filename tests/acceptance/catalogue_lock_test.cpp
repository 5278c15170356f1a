// One catalogue, one running program, whatever the environments of the starts; and what a
// start does to the catalogue folder it holds.
#include "app/single_instance.h"
#include "store/catalogue_lock.h"

#include "common/temp_dir.h"
#include "common/process_wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using test::waitFor;
using test::stop;

using test::RuntimeDir;

// A copy of the program in a folder of its own, which is where its catalogue goes.
struct Install : TempDir {
    Install()
    {
        fs::copy_file(test::ProgramPath(), file("strumbook"));
    }
    std::unique_ptr<QProcess> start(const RuntimeDir& runtime, std::function<void()> inChild = {}) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(QString::fromStdString(dir()));
        if (inChild)
            p->setChildProcessModifier(inChild);
        p->start(QString::fromStdString(file("strumbook")), {});
        p->waitForStarted();
        return p;
    }
    bool hasCatalogue() const { return fs::exists(file("Groop.xml")) && fs::exists(file("Soong.xml")); }
    std::set<std::string> entries() const
    {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir()))
            out.insert(e.path().filename().string());
        return out;
    }
};

// While the program runs, its journal of changes stands beside the files, and the file it locks.
const std::set<std::string> kRunning = {"AlboomList.xml", "Groop.xml",         "Soong.xml",
                                        "Strumbook.journal", "Strumbook.lock", "strumbook"};

} // namespace

TEST(CatalogueHeld, ASecondStartFromAnotherEnvironmentEndsAtOnceAndTouchesNothing)
{
    RuntimeDir desktop, shell;
    Install install;
    auto first = install.start(desktop);
    ASSERT_TRUE(waitFor([&] { return install.hasCatalogue(); }, 10000)) << "the first start did not run";
    // What a save interrupted now would leave: only the holder may clear it.
    TempDir::write(install.file("Soong.xml.tmp-Ab12Cd"), "partial");
    const std::string groups = TempDir::read(install.file("Groop.xml"));

    QElapsedTimer t;
    t.start();
    auto second = install.start(shell);
    ASSERT_TRUE(second->waitForFinished(3000)) << "two programs run over one catalogue";
    EXPECT_LT(t.elapsed(), 1500);
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    std::set<std::string> expected = kRunning;
    expected.insert("Soong.xml.tmp-Ab12Cd");
    EXPECT_EQ(install.entries(), expected);
    EXPECT_EQ(TempDir::read(install.file("Groop.xml")), groups);

    // Once the holder is gone the folder is free again, whatever the environment.
    stop(*first);
    auto third = install.start(shell);
    EXPECT_TRUE(waitFor([&] { return install.entries() == kRunning; }, 10000))
        << "the new holder did not clear the leftover";
    EXPECT_EQ(third->state(), QProcess::Running);
    stop(*third);
}

TEST(CatalogueHeld, TheHolderIsWokenFromAnotherRuntimeFolder)
{
    RuntimeDir desktop, shell;
    TempDir catalogue;
    app::SingleInstance first(desktop.path());
    ASSERT_TRUE(first.TryAcquire());
    ASSERT_TRUE(first.HoldCatalogue(catalogue.dir()));
    int shown = 0;
    ASSERT_TRUE(first.Listen([&] { ++shown; }));

    app::SingleInstance second(shell.path());
    ASSERT_TRUE(second.TryAcquire()) << "the user's lock of another environment is free";
    EXPECT_FALSE(second.HoldCatalogue(catalogue.dir()));
    // The same folder by another spelling is the same catalogue.
    second.AskCatalogueHolderToShow(catalogue.dir() + "./");
    EXPECT_TRUE(waitFor([&] {
        QCoreApplication::processEvents();
        return shown == 1;
    }, 2000));

    // Asking about another catalogue reaches nobody.
    TempDir other;
    second.AskCatalogueHolderToShow(other.dir());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(catalogue.dir()), {}), 1) << "holding created more than its lock file";
    EXPECT_TRUE(fs::exists(catalogue.file(store::kLockFile)));
}

TEST(CatalogueHeld, AStartRemovesOnlyTheLeftoversOfInterruptedSaves)
{
    RuntimeDir runtime;
    Install install;
    const std::set<std::string> mine = {"Groop.xml.tmp-q1W2e3", "Soong.xml.tmp-000000", "AlboomList.xml.tmp-zZzZzZ"};
    const std::set<std::string> others = {"Soong.xml.tmp-12345", "Soong.xml.old", "notes.txt.tmp-abcdef"};
    for (const auto& n : mine)
        TempDir::write(install.file(n), "partial");
    for (const auto& n : others)
        TempDir::write(install.file(n), "keep");
    auto p = install.start(runtime);
    ASSERT_TRUE(waitFor([&] { return install.hasCatalogue(); }, 10000));
    std::set<std::string> expected = kRunning;
    expected.insert(others.begin(), others.end());
    EXPECT_TRUE(waitFor([&] { return install.entries() == expected; }, 5000));
    EXPECT_EQ(install.entries(), expected);
    for (const auto& n : others)
        EXPECT_EQ(TempDir::read(install.file(n)), "keep");
    stop(*p);
}

TEST(CatalogueHeld, AWriteOverTheFileSizeLimitIsAnErrorNotADeath)
{
    RuntimeDir runtime;
    Install install;
    // The first start writes the three empty tables: each is larger than this.
    auto p = install.start(runtime, [] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 64;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    p->waitForFinished(100);
    EXPECT_EQ(p->state(), QProcess::Running) << "exit status " << p->exitStatus() << ", code " << p->exitCode();
    stop(*p);
}
