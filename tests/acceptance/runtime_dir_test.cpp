// Where the user's instance lock lives: never in a folder another user can create or hold.
#include "app/single_instance.h"

#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

QByteArray bytes(const std::string& path)
{
    return QByteArray::fromStdString(path);
}

std::string hostName()
{
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return host;
}

// A stranger's account: root may hand folders to it; others cannot make one at all.
constexpr uid_t kStranger = 65534;

} // namespace

TEST(RuntimeDir, TheSharedFolderIsUsedOnlyWhenItIsTheUsersOwnPrivateFolder)
{
    const std::string own = "strumbook-" + std::to_string(::getuid());
    struct Case {
        const char* what;
        std::function<void(const std::string& shared)> prepare;
        bool goesHome;
    };
    const Case cases[] = {
        {"missing: created private", [](const std::string&) {}, false},
        {"ours and private", [](const std::string& s) { ::mkdir(s.c_str(), 0700); }, false},
        {"ours but open to others", [](const std::string& s) { ::mkdir(s.c_str(), 0700); ::chmod(s.c_str(), 0777); }, true},
        {"a link to a private folder of ours",
         [](const std::string& s) {
             fs::create_directory(s + ".real");
             ::chmod((s + ".real").c_str(), 0700);
             fs::create_directory_symlink(s + ".real", s);
         },
         true},
        {"a plain file", [](const std::string& s) { TempDir::write(s, ""); }, true},
    };
    for (const Case& c : cases) {
        TempDir root, home;
        const std::string shared = root.file(own);
        c.prepare(shared);
        const QString chosen = app::SingleInstance::ChooseRuntimeDir({}, bytes(root.dir()).chopped(1), bytes(home.dir()).chopped(1));
        const std::string expected = c.goesHome ? home.file(".cache/strumbook-" + hostName()) : shared;
        EXPECT_EQ(chosen.toStdString(), expected) << c.what;
        struct stat st {};
        ASSERT_EQ(::lstat(expected.c_str(), &st), 0) << c.what;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.what;
        EXPECT_EQ(st.st_mode & 077, 0u) << c.what;
    }
}

TEST(RuntimeDir, AStrangersFolderIsNeverTakenForARunningInstance)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "only root can make a folder that belongs to someone else";
    TempDir root, home;
    const std::string shared = root.file("strumbook-" + std::to_string(::getuid()));
    // The stranger got there first, made it look private and holds a lock in it.
    ::mkdir(shared.c_str(), 0700);
    const std::string lock = shared + "/VideRuveded.lock";
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ASSERT_EQ(::chown(lock.c_str(), kStranger, kStranger), 0);
    ASSERT_EQ(::chown(shared.c_str(), kStranger, kStranger), 0);

    const QString chosen = app::SingleInstance::ChooseRuntimeDir({}, bytes(root.dir()).chopped(1), bytes(home.dir()).chopped(1));
    EXPECT_EQ(chosen.toStdString(), home.file(".cache/strumbook-" + hostName()));
    app::SingleInstance instance(chosen);
    EXPECT_TRUE(instance.TryAcquire()) << "a stranger's lock stopped the start";
    ::close(fd);

    // A runtime folder of the stranger's is passed over the same way.
    TempDir xdg;
    ::chmod(xdg.dir().c_str(), 0700);
    ASSERT_EQ(::chown(xdg.dir().c_str(), kStranger, kStranger), 0);
    EXPECT_EQ(app::SingleInstance::ChooseRuntimeDir(bytes(xdg.dir()).chopped(1), bytes(root.dir()).chopped(1),
                                                    bytes(home.dir()).chopped(1))
                  .toStdString(),
              home.file(".cache/strumbook-" + hostName()));
    // A home of someone else's gives nothing at all rather than a folder they control.
    ASSERT_EQ(::chown(home.dir().c_str(), kStranger, kStranger), 0);
    EXPECT_TRUE(app::SingleInstance::ChooseRuntimeDir({}, bytes(root.dir()).chopped(1), bytes(home.dir()).chopped(1)).isEmpty());
}
