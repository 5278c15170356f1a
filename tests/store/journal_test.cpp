// The journal: changes applied since the files were last written survive a crash.
#include "driver/journal_script.h"

#include "common/file_size_limit.h"
#include "common/temp_dir.h"
#include "common/unprivileged.h"
#include "store/catalogue_start.h"
#include "store/datapacket.h"
#include "store/journal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using journal_script::Apply;
using journal_script::State;

// The catalogue in a folder started as the program starts it: journal replayed, tables linked,
// a new journal running.
struct Session : store::Catalogue {
    explicit Session(const TempDir& dir)
    {
        AppDir = dir.dir();
        EXPECT_FALSE(store::OpenForStart(*this, {}).failure);
    }
};

// The state the catalogue is in after the first `count` changes of the script, made without a
// journal.
std::vector<std::string> stateAfter(int count)
{
    TempDir dir;
    journal_script::WriteStart(dir.dir());
    Session c(dir);
    c.journal.reset();
    for (int i = 0; i < count; ++i)
        Apply(c, i);
    return State(c);
}

// What a crash leaves on disk, in a folder of its own: the catalogue's files as they are (the
// same files, so they are still the ones the journal saw) and the journal's bytes so far.
void crashCopy(const TempDir& from, const TempDir& to)
{
    for (const char* name : {store::kGroupsFile, store::kSongsFile, store::kAlbumsFile})
        fs::create_hard_link(from.file(name), to.file(name));
    for (const char* name : {store::kSetListFile, store::kPlaySettingsFile})
        if (fs::exists(from.file(name)))
            fs::create_hard_link(from.file(name), to.file(name));
    fs::copy_file(from.file(store::kJournalFile), to.file(store::kJournalFile));
}

struct Restart {
    store::StartResult result;
    std::vector<std::string> state;
};

Restart restart(const std::string& dir)
{
    store::Catalogue c;
    c.AppDir = dir;
    Restart r{store::OpenForStart(c, {}), {}};
    r.state = State(c);
    c.EndJournal();
    return r;
}

Restart restart(const TempDir& dir) { return restart(dir.dir()); }

TEST(Journal, ARestartAfterACrashFindsEveryChangeAndWritesIt)
{
    // Changes, with the files written in between (as a reindex or the link does) in some cases.
    const struct {
        int changes;
        int writtenAfter; // the files are written after this many changes; -1: never
    } cases[] = {{1, -1}, {5, -1}, {12, -1}, {12, 4}, {10, 10}};
    for (const auto& c : cases) {
        TempDir live, crashed;
        journal_script::WriteStart(live.dir());
        {
            Session cat(live);
            for (int i = 0; i < c.changes; ++i) {
                Apply(cat, i);
                if (i + 1 == c.writtenAfter)
                    cat.LinkTables();
            }
            crashCopy(live, crashed);
        }
        const Restart r = restart(crashed);
        EXPECT_FALSE(r.result.failure);
        EXPECT_EQ(r.result.replayed, c.changes - std::max(c.writtenAfter, 0)) << c.changes;
        EXPECT_EQ(r.state, stateAfter(c.changes)) << c.changes << " after " << c.writtenAfter;
        // Written: the next start, without a journal now, finds the same.
        EXPECT_EQ(restart(crashed).state, r.state);
    }
}

TEST(Journal, ATornLastEntryIsIgnoredAndTheOnesBeforeItStay)
{
    TempDir live;
    journal_script::WriteStart(live.dir());
    Session cat(live);
    for (int i = 0; i < 4; ++i)
        Apply(cat, i);
    const auto whole = fs::file_size(live.file(store::kJournalFile));
    Apply(cat, 4); // the install-like change: several records in one entry
    const auto withLast = fs::file_size(live.file(store::kJournalFile));
    ASSERT_GT(withLast, whole);
    for (const auto cut : {withLast - 1, whole + (withLast - whole) / 2, whole + 3}) {
        TempDir crashed;
        crashCopy(live, crashed);
        fs::resize_file(crashed.file(store::kJournalFile), cut);
        EXPECT_EQ(restart(crashed).state, stateAfter(4)) << cut;
    }
}

TEST(Journal, ACleanEndWritesTheFilesAndRemovesTheJournal)
{
    TempDir live;
    journal_script::WriteStart(live.dir());
    {
        Session cat(live);
        Apply(cat, 0);
        Apply(cat, 1);
        EXPECT_TRUE(fs::exists(live.file(store::kJournalFile)));
        cat.CloseTables();
        cat.EndJournal();
    }
    EXPECT_FALSE(fs::exists(live.file(store::kJournalFile)));
    const Restart r = restart(live);
    EXPECT_EQ(r.result.replayed, 0);
    EXPECT_EQ(r.state, stateAfter(2));
}

TEST(Journal, AJournalWhoseFilesWereReplacedSinceIsNotReplayed)
{
    TempDir live, crashed;
    journal_script::WriteStart(live.dir());
    Session cat(live);
    Apply(cat, 1); // a new song
    crashCopy(live, crashed);
    // Another writer replaced the songs file after the crash: its songs are what counts.
    TempDir other;
    journal_script::WriteStart(other.dir());
    fs::remove(crashed.file(store::kSongsFile));
    fs::copy_file(other.file(store::kSongsFile), crashed.file(store::kSongsFile));
    EXPECT_EQ(restart(crashed).state, stateAfter(0));
}

// The program's own driver makes the scripted changes and is killed at a random moment; the next
// start finds every change it had made, and nothing else.
TEST(Journal, AKillAtARandomMomentLosesNoAppliedChange)
{
    constexpr int kChanges = 40;
    std::vector<std::vector<std::string>> expected;
    for (int n = 0; n <= kChanges; ++n)
        expected.push_back(stateAfter(n));
    std::mt19937 random(std::random_device{}());
    for (int run = 0; run < 20; ++run) {
        TempDir dir;
        journal_script::WriteStart(dir.dir());
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execl(JOURNAL_DRIVER, JOURNAL_DRIVER, dir.dir().c_str(), std::to_string(kChanges).c_str(), nullptr);
            _exit(127);
        }
        close(out[1]);
        // Killed once it has made a random number of changes, a random moment into the next.
        const int killAfter = std::uniform_int_distribution<int>(0, kChanges - 1)(random);
        const int delayUs = std::uniform_int_distribution<int>(0, 3000)(random);
        std::string said;
        char buffer[4096];
        ssize_t n = 1;
        while (std::count(said.begin(), said.end(), '\n') < killAfter && (n = read(out[0], buffer, sizeof buffer)) > 0)
            said.append(buffer, static_cast<size_t>(n));
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        while ((n = read(out[0], buffer, sizeof buffer)) > 0)
            said.append(buffer, static_cast<size_t>(n));
        close(out[0]);
        // Changes reported made; the one after may have been made and not yet reported.
        const int reported = static_cast<int>(std::count(said.begin(), said.end(), '\n'));
        const Restart r = restart(dir);
        ASSERT_FALSE(r.result.failure) << "run " << run;
        const bool asReported = r.state == expected[static_cast<size_t>(reported)];
        const bool oneMore = reported < kChanges && r.state == expected[static_cast<size_t>(reported) + 1];
        EXPECT_TRUE(asReported || oneMore) << "run " << run << ": killed " << delayUs << " µs after change " << killAfter << ", "
                                           << reported << " changes reported";
    }
}

} // namespace

namespace {

// Runs `body` in a child process that may not take longer than `seconds`: what it printed, or why
// it did not end well ("timed out", "killed by signal N", "exit N").
std::string inChild(const std::function<std::string()>& body, int seconds = 20)
{
    int out[2];
    if (pipe(out) != 0)
        return "no pipe";
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        std::string said;
        try {
            said = body();
        } catch (const std::exception& e) {
            said = std::string("threw: ") + e.what();
        }
        (void)!write(out[1], said.data(), said.size());
        _exit(0);
    }
    close(out[1]);
    std::string said;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(out[0]);
            return "timed out";
        }
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        said.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return said;
}

// Something that is not a regular file at the journal's name: the start never crashes, never
// waits on it, never writes through it, and says that changes are not safe from a crash.
TEST(Journal, WhatStandsAtItsNameIsNeverFollowedNorWaitedOn)
{
    const struct {
        const char* what;
        std::function<void(const std::string& name, const std::string& outside)> make;
        const char* said;
    } cases[] = {
        {"folder", [](const std::string& name, const std::string&) { fs::create_directory(name); }, "папка"},
        {"named pipe", [](const std::string& name, const std::string&) { ASSERT_EQ(mkfifo(name.c_str(), 0600), 0); },
         "именованный канал"},
        {"link to a file", [](const std::string& name, const std::string& outside) { fs::create_symlink(outside, name); },
         "символическая ссылка"},
        {"dangling link",
         [](const std::string& name, const std::string& outside) { fs::create_symlink(outside + ".missing", name); },
         "символическая ссылка"},
    };
    for (const auto& c : cases) {
        TempDir dir, elsewhere;
        journal_script::WriteStart(dir.dir());
        const std::string outside = elsewhere.file("someone-elses.txt");
        TempDir::write(outside, "kept as it is");
        c.make(dir.file(store::kJournalFile), outside);
        const std::string said = inChild([&] {
            store::Catalogue cat;
            cat.AppDir = dir.dir();
            const store::StartResult r = store::OpenForStart(cat, {});
            if (r.failure || !cat.journal)
                return std::string("no start");
            Apply(cat, 1);
            return cat.journal->Problem();
        });
        EXPECT_EQ(said, std::string("не удалось создать журнал изменений \u00AB") + dir.file(store::kJournalFile)
                            + "\u00BB: на его месте " + c.said)
            << c.what;
        EXPECT_EQ(TempDir::read(outside), "kept as it is") << c.what;
        EXPECT_FALSE(fs::exists(outside + ".missing")) << c.what;
    }
}

// A journal that cannot be written: the problem is said at once, the changes wait in memory, and
// the next change after the disk has room again writes them all.
TEST(Journal, AChangeThatCannotBeMadeDurableIsSaidAndTriedAgainAtTheNext)
{
    TempDir live, crashed;
    journal_script::WriteStart(live.dir());
    Session cat(live);
    int told = 0;
    cat.journal->SetProblemListener([&] { ++told; });
    Apply(cat, 0);
    {
        const FileSizeLimit full(fs::file_size(live.file(store::kJournalFile)) + 16);
        Apply(cat, 1);
        EXPECT_EQ(cat.journal->Problem(), std::string("не удалось записать журнал изменений \u00AB")
                                              + live.file(store::kJournalFile) + "\u00BB: File too large");
        Apply(cat, 2);
        EXPECT_TRUE(cat.journal->Failed());
    }
    EXPECT_EQ(told, 1);
    Apply(cat, 3);
    EXPECT_FALSE(cat.journal->Failed());
    EXPECT_EQ(told, 2);
    crashCopy(live, crashed);
    EXPECT_EQ(restart(crashed).state, stateAfter(4));
}

// A folder that takes no new file at start: said, and the journal is made at the first change
// once it does, with every change since the start in it.
TEST(Journal, AJournalThatCouldNotBeMadeAtStartIsMadeAtTheFirstChangeThatCan)
{
    TempDir live;
    journal_script::WriteStart(live.dir());
    const std::string crashed = live.file("crashed/");
    EXPECT_EQ(RunUnprivileged(live.dir(), [&] {
                  fs::permissions(live.dir(), fs::perms::owner_read | fs::perms::owner_exec);
                  Session cat(live);
                  if (cat.journal->Problem()
                      != "не удалось создать журнал изменений \u00AB" + live.file(store::kJournalFile)
                             + "\u00BB: Permission denied")
                      return 1;
                  Apply(cat, 0);
                  Apply(cat, 1);
                  fs::permissions(live.dir(), fs::perms::owner_all);
                  Apply(cat, 2);
                  if (cat.journal->Failed())
                      return 2;
                  fs::create_directory(crashed);
                  for (const char* name : {store::kGroupsFile, store::kSongsFile, store::kAlbumsFile})
                      fs::create_hard_link(live.file(name), crashed + name);
                  fs::copy_file(live.file(store::kJournalFile), crashed + store::kJournalFile);
                  return 0;
              }),
              0);
    EXPECT_EQ(restart(crashed).state, stateAfter(3));
}

// A journal whose files still match but that cannot be applied whole changes nothing: it is set
// aside under a name with the date and reported, and the tables are as the files have them.
TEST(Journal, AJournalThatCannotBeAppliedWholeIsSetAsideAndChangesNothing)
{
    TempDir live, crashed;
    journal_script::WriteStart(live.dir());
    {
        Session cat(live);
        for (int i = 0; i < 4; ++i) // a group, a song, a text, the last song deleted
            Apply(cat, i);
        crashCopy(live, crashed);
    }
    // The songs file loses two of its rows in place, keeping its size and time: the journal still
    // takes it for the file it saw, and its deletion names a row past the end.
    const std::string songs = crashed.file(store::kSongsFile);
    struct stat before;
    ASSERT_EQ(stat(songs.c_str(), &before), 0);
    std::string bytes = TempDir::read(songs);
    for (int cut = 0; cut < 2; ++cut) {
        const size_t row = bytes.rfind("<ROW ");
        const size_t end = bytes.find("/>", row) + 2;
        bytes.replace(row, end - row, std::string(end - row, ' '));
    }
    {
        FILE* f = std::fopen(songs.c_str(), "r+b");
        ASSERT_TRUE(f);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, songs.c_str(), times, 0), 0);
    }
    const std::string journal = TempDir::read(crashed.file(store::kJournalFile));
    const Restart r = restart(crashed);
    EXPECT_EQ(r.result.replayed, 0);
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(crashed.dir()))
        if (e.path().filename().string().rfind("Strumbook.journal.", 0) == 0)
            aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(TempDir::read(aside[0]), journal);
    EXPECT_EQ(r.result.journalMessage,
              "Журнал изменений \u00AB" + crashed.file(store::kJournalFile)
                  + "\u00BB не удалось применить целиком: запись журнала называет строку за концом таблицы песен. Он "
                    "отложен под именем \u00AB"
                  + aside[0].filename().string() + "\u00BB, а каталог открыт таким, каким его сохранили файлы.");
    // As the files have them: the first song only, no new group.
    store::Catalogue files;
    files.AppDir = crashed.dir();
    files.OpenGroups();
    files.OpenAlbums();
    files.OpenSongs();
    EXPECT_EQ(r.state, State(files));
    EXPECT_EQ(files.ClientDataSet2.AllRecordCount(), 1);
}

// The journal and the side files are new files of the catalogue: they take its files' mode, so
// that nobody the catalogue keeps out reads a song from them.
TEST(Journal, TakesTheModeOfTheCatalogueFiles)
{
    TempDir live;
    journal_script::WriteStart(live.dir());
    for (const char* name : {store::kGroupsFile, store::kSongsFile, store::kAlbumsFile})
        fs::permissions(live.file(name), fs::perms::owner_read | fs::perms::owner_write);
    const mode_t mask = umask(022);
    {
        Session cat(live);
        Apply(cat, 1);
        Apply(cat, 5); // a set
        Apply(cat, 7); // a capo
        cat.CloseTables();
        for (const char* name : {store::kJournalFile, store::kSetListFile, store::kPlaySettingsFile}) {
            struct stat st;
            ASSERT_EQ(stat(live.file(name).c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
        }
    }
    umask(mask);
}

} // namespace
