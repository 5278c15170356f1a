/*
 * Checks CatalogueLock, a process's hold on a catalogue folder. One holder at a time is allowed,
 * in this process or another, and the hold ends when the lock is released, moved from or
 * destroyed, or when its process is killed. Only the lock file kLockFile is ever created in the
 * folder. IsCatalogueHeld and CatalogueHolderInfo look at a folder from outside.
 * RemoveLeftoverTemporaries deletes what an interrupted WriteFileAtomically leaves, but only
 * through a lock that holds the folder. Forked children stand in for other programs, and pipes
 * order their steps against the parent's.
 */
#include "store/catalogue_lock.h"
#include "store/datapacket.h"

#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using store::CatalogueLock;
using store::FolderHold;

namespace {

// The folder's entry names, as a set so that comparisons ignore the order the system lists them
// in.
std::set<std::string> entries(const std::string& dir)
{
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.insert(e.path().filename().string());
    return out;
}

// Runs `body` in a child process and returns its exit code.
int inChild(const std::function<int()>& body)
{
    // The child leaves through _exit with the body's result, so it never returns into the test
    // framework or runs the parent's exit handlers. A child ended by a signal reports -1.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST(CatalogueLock, OneHolderAtATimeAndOnlyItsLockFileIsMade)
{
    TempDir dir;
    {
        CatalogueLock first(dir.dir());
        ASSERT_EQ(first.State(), FolderHold::Held) << first.Error();
        EXPECT_TRUE(first.Error().empty());
        EXPECT_TRUE(store::IsCatalogueHeld(dir.dir()));

        // Another holder in this process and one in another process are both refused.
        CatalogueLock second(dir.dir());
        EXPECT_EQ(second.State(), FolderHold::HeldByOther);
        EXPECT_FALSE(second.Error().empty());
        // The child makes its own lock object and returns its state as the exit code.
        EXPECT_EQ(inChild([&] { return static_cast<int>(CatalogueLock(dir.dir()).State()); }),
                  static_cast<int>(FolderHold::HeldByOther));
        // The same folder named without the separator is the same folder.
        EXPECT_EQ(CatalogueLock(dir.dir().substr(0, dir.dir().size() - 1)).State(), FolderHold::HeldByOther);
        // Holding the folder adds just the lock file, readable and writable by its owner only.
        EXPECT_EQ(entries(dir.dir()), std::set<std::string>{store::kLockFile});
        struct stat st;
        ASSERT_EQ(::stat(dir.file(store::kLockFile).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // The lock file stays after the hold ends, and a new lock reuses it without adding anything.
    EXPECT_FALSE(store::IsCatalogueHeld(dir.dir()));
    EXPECT_EQ(CatalogueLock(dir.dir()).State(), FolderHold::Held);
    EXPECT_EQ(entries(dir.dir()), std::set<std::string>{store::kLockFile});
}

TEST(CatalogueLock, AHolderThatDiesLetsTheFolderGo)
{
    TempDir dir;
    // The pipe lets the parent go on only once the child has tried to take the hold, and tells it
    // whether that worked.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        CatalogueLock lock(dir.dir());
        const char c = lock.Held() ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = ::write(fds[1], &c, 1);
        ::pause(); // killed below, with no chance to release anything
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(fds[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_TRUE(store::IsCatalogueHeld(dir.dir()));
    EXPECT_EQ(CatalogueLock(dir.dir()).State(), FolderHold::HeldByOther);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(fds[0]);
    ::close(fds[1]);
    EXPECT_FALSE(store::IsCatalogueHeld(dir.dir()));
    EXPECT_TRUE(CatalogueLock(dir.dir()).Held());
}

TEST(CatalogueLock, ReleaseAndMoveHandTheHoldOn)
{
    TempDir dir;
    CatalogueLock lock(dir.dir());
    ASSERT_TRUE(lock.Held());
    // The moved-from lock no longer holds anything, so its destructor cannot end the hold the new
    // owner has.
    CatalogueLock moved(std::move(lock));
    EXPECT_FALSE(lock.Held());
    EXPECT_TRUE(moved.Held());
    EXPECT_EQ(moved.Folder(), dir.dir());
    EXPECT_TRUE(store::IsCatalogueHeld(dir.dir()));
    CatalogueLock empty;
    EXPECT_FALSE(empty.Held());
    // Move assignment hands the hold on in the same way, and the folder stays held throughout.
    empty = std::move(moved);
    EXPECT_TRUE(empty.Held());
    EXPECT_TRUE(store::IsCatalogueHeld(dir.dir()));
    empty.Release();
    EXPECT_FALSE(empty.Held());
    EXPECT_FALSE(store::IsCatalogueHeld(dir.dir()));
}

TEST(CatalogueLock, WhatCannotBeLockedIsUnavailableNotHeld)
{
    TempDir dir;
    TempDir::write(dir.file("Groop.xml"), "x");
    // A missing path and a regular file cannot be locked. They report Unavailable with an error
    // rather than HeldByOther, and the missing path is not created.
    for (const std::string& path : {dir.file("missing"), dir.file("Groop.xml")}) {
        CatalogueLock lock(path);
        EXPECT_EQ(lock.State(), FolderHold::Unavailable) << path;
        EXPECT_FALSE(lock.Error().empty()) << path;
        EXPECT_FALSE(store::IsCatalogueHeld(path)) << path;
    }
    EXPECT_FALSE(fs::exists(dir.file("missing")));
}

TEST(CatalogueLock, LeftoversOfTheWritersTemporaryFilesGoAndNothingElse)
{
    TempDir dir, elsewhere;
    TempDir::write(elsewhere.file("target"), "keep");
    // A leftover is one of the three catalogue file names, then ".tmp-" and exactly six letters or
    // digits, in either case.
    const std::vector<std::string> leftovers = {"Groop.xml.tmp-a1B2c3", "Soong.xml.tmp-ZZZZZZ",
                                                "AlboomList.xml.tmp-000000"};
    // Each of these misses that pattern in one way: five or seven characters, a hyphen, none at
    // all, a lower-case or other base name, another suffix, a trailing extension, or a leading
    // character.
    const std::vector<std::string> others = {
        "Groop.xml", "Soong.xml", "AlboomList.xml",
        "Soong.xml.tmp-abcde", "Soong.xml.tmp-abcdefg", "Soong.xml.tmp-abc-de", "Soong.xml.tmp-",
        "soong.xml.tmp-abcdef", "Update.xml.tmp-abcdef", "Soong.xml.bak", "Soong.xml.tmp-abcdef.txt",
        "xSoong.xml.tmp-abcdef"};
    for (const auto& name : leftovers)
        TempDir::write(dir.file(name), "partial");
    for (const auto& name : others)
        TempDir::write(dir.file(name), "keep");
    // Not regular files: a folder and a link by a leftover's name stay, and so does the link's target.
    fs::create_directory(dir.file("Groop.xml.tmp-dir000"));
    fs::create_symlink(elsewhere.file("target"), dir.file("Soong.xml.tmp-link00"));

    CatalogueLock notHeld;
    // A lock that holds nothing removes nothing and returns an empty list.
    EXPECT_TRUE(store::RemoveLeftoverTemporaries(notHeld).empty());
    {
        // Somebody else's hold: nothing is touched either.
        CatalogueLock holder(dir.dir());
        CatalogueLock refused(dir.dir());
        EXPECT_TRUE(store::RemoveLeftoverTemporaries(refused).empty());
        // Nothing was removed: 3 leftovers, 12 others, and 3 more for the folder, the link and the
        // lock file make 18 entries.
        EXPECT_EQ(entries(dir.dir()).size(), leftovers.size() + others.size() + 3);
    }

    CatalogueLock lock(dir.dir());
    // The returned names are compared after sorting, since they come in the folder's listing
    // order.
    std::vector<std::string> removed = store::RemoveLeftoverTemporaries(lock);
    std::sort(removed.begin(), removed.end());
    std::vector<std::string> expected = leftovers;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
    std::set<std::string> remaining(others.begin(), others.end());
    remaining.insert("Groop.xml.tmp-dir000");
    remaining.insert("Soong.xml.tmp-link00");
    remaining.insert(store::kLockFile);
    EXPECT_EQ(entries(dir.dir()), remaining);
    EXPECT_EQ(TempDir::read(elsewhere.file("target")), "keep");
}

TEST(CatalogueLock, TheFileAnInterruptedSaveLeavesIsRemoved)
{
    TempDir dir;
    TempDir::write(dir.file("Soong.xml"), "old");
    // Kill a real save the moment its temporary file appears.
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.dir().c_str(), IN_CREATE), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // 64 MiB of data keeps the save running long enough to be killed while it writes.
        store::WriteFileAtomically(dir.file("Soong.xml"), std::string(64 << 20, 'x'));
        ::_exit(0);
    }
    // The buffer is aligned for inotify_event. Only the arrival of an event matters here, not its
    // contents.
    alignas(inotify_event) char buf[4096];
    ASSERT_GT(::read(watch, buf, sizeof buf), 0);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(watch);
    // If the child had finished, there would be no leftover to test, so the test stops rather than
    // pass on nothing.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save ended before it could be interrupted";
    // Soong.xml and the partial temporary file.
    ASSERT_EQ(entries(dir.dir()).size(), 2u);

    // Exactly the temporary file goes, and the old Soong.xml keeps its old content because the
    // interrupted save never replaced it.
    CatalogueLock lock(dir.dir());
    EXPECT_EQ(store::RemoveLeftoverTemporaries(lock).size(), 1u);
    EXPECT_EQ(entries(dir.dir()), (std::set<std::string>{"Soong.xml", store::kLockFile}));
    EXPECT_EQ(TempDir::read(dir.file("Soong.xml")), "old");
}

// Another user who may read the catalogue folder locks it as the old lock was taken, and opens
// what he can: the owner still holds the catalogue.
TEST(CatalogueLock, AnotherUserCannotLockTheOwnerOut)
{
    TempDir dir;
    ::chmod(dir.dir().c_str(), 0755);
    { CatalogueLock made(dir.dir()); } // the lock file is there, as after any earlier run
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // A root child switches to another user and group, and ends with 1 if it cannot. A child
        // not started as root stays the same user.
        if (::getuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(1);
        const int folder = ::open(dir.dir().c_str(), O_RDONLY | O_DIRECTORY);
        (void)!::flock(folder, LOCK_EX | LOCK_NB);
        // The lock file is opened read-only, as another user may. Failures are ignored, since the
        // test is only that none of this shuts the owner out.
        const int lockFile = ::open(dir.file(store::kLockFile).c_str(), O_RDONLY);
        if (lockFile >= 0)
            (void)!::flock(lockFile, LOCK_EX | LOCK_NB);
        const CatalogueLock tried(dir.dir());
        const char c = tried.Held() ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        char wait;
        (void)!::read(done[0], &wait, 1); // holds what it took until the owner has tried
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // The other process's own CatalogueLock must fail, and the owner's must still succeed.
    EXPECT_EQ(c, 'n');
    const CatalogueLock owner(dir.dir());
    EXPECT_TRUE(owner.Held()) << owner.Error();
    (void)!::write(done[1], "x", 1);
    ::waitpid(pid, nullptr, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        ::close(fd);
}

TEST(CatalogueLock, SaysWhoHoldsTheFolder)
{
    TempDir dir;
    // A folder no one holds reports Holder::None.
    EXPECT_EQ(store::CatalogueHolderInfo(dir.dir()).kind, store::Holder::None);
    {
        // A lock taken for an import records its kind, the command given and this process's id,
        // and CatalogueHolderInfo reads them back.
        CatalogueLock lock(dir.dir(), store::Holder::Import, "strumbook-cli group rename");
        const store::HolderInfo info = store::CatalogueHolderInfo(dir.dir());
        EXPECT_EQ(info.kind, store::Holder::Import);
        EXPECT_EQ(info.command, "strumbook-cli group rename");
        EXPECT_EQ(info.pid, ::getpid());
    }
    {
        // A lock made with no kind records Holder::Program and an empty command.
        CatalogueLock lock(dir.dir());
        const store::HolderInfo info = store::CatalogueHolderInfo(dir.dir());
        EXPECT_EQ(info.kind, store::Holder::Program);
        EXPECT_EQ(info.command, "");
    }
    EXPECT_EQ(store::CatalogueHolderInfo(dir.dir()).kind, store::Holder::None);
}
