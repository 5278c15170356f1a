// The journal: changes applied since the files were last written survive a crash.
#include "driver/journal_script.h"

#include "common/temp_dir.h"
#include "store/catalogue_start.h"
#include "store/datapacket.h"
#include "store/journal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <thread>

#include <fcntl.h>
#include <poll.h>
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
        EXPECT_FALSE(store::OpenForStart(*this).failure);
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
    fs::copy_file(from.file(store::kJournalFile), to.file(store::kJournalFile));
}

struct Restart {
    store::StartResult result;
    std::vector<std::string> state;
};

Restart restart(const TempDir& dir)
{
    store::Catalogue c;
    c.AppDir = dir.dir();
    Restart r{store::OpenForStart(c), {}};
    r.state = State(c);
    c.EndJournal();
    return r;
}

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
