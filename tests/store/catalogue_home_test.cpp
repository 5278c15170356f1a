/*
 * Checks where the catalogue folder is placed. ChooseCatalogueHome turns plain facts into a
 * folder, a portable flag and an error text: the executable's folder, whether it is writable,
 * STRUMBOOK_HOME and HOME. CatalogueHomeFactsFor gathers those facts from the running process, and
 * PrepareCatalogueHome creates the chosen folder or returns an error text. The choice is tested on
 * hand-made facts, and only the fact gathering and the folder making touch the real filesystem and
 * environment.
 */
#include "store/catalogue_home.h"

#include "common/temp_dir.h"
#include "common/unprivileged.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sys/stat.h>

namespace fs = std::filesystem;
using store::CatalogueHome;
using store::CatalogueHomeFacts;
using store::ChooseCatalogueHome;

TEST(CatalogueHome, TheFolderFollowsWhereTheProgramRunsFrom)
{
    // The cases give the rules in order. A writable folder outside /usr and /bin is used as is and
    // is portable, ahead even of STRUMBOOK_HOME. Otherwise STRUMBOOK_HOME comes before
    // HOME/Strumbook. System folders are never portable, even for root, and "/usrdata" shows they
    // are matched by whole path parts, not by prefix. Every result ends in exactly one slash, so
    // "/" as HOME gives "/Strumbook/".
    const struct {
        const char* what;
        CatalogueHomeFacts facts;
        std::string dir;
        bool portable;
    } cases[] = {
        {"a build the user can write", {"/home/ann/src/build/app/", true, "", "/home/ann"}, "/home/ann/src/build/app/", true},
        {"scripts/run's own folder, STRUMBOOK_HOME aside", {"/home/ann/Strumbook", true, "/srv/x", "/home/ann"},
         "/home/ann/Strumbook/", true},
        {"the package, for a user", {"/usr/bin/", false, "", "/home/ann"}, "/home/ann/Strumbook/", false},
        {"the package, for root who may write /usr/bin", {"/usr/bin/", true, "", "/root"}, "/root/Strumbook/", false},
        {"installed under /usr/local", {"/usr/local/bin/", true, "", "/home/ann/"}, "/home/ann/Strumbook/", false},
        {"/bin itself", {"/bin", true, "", "/home/ann"}, "/home/ann/Strumbook/", false},
        {"STRUMBOOK_HOME before HOME", {"/usr/bin/", false, "/data/songs", "/home/ann"}, "/data/songs/", false},
        {"a folder nobody may write, not a system one", {"/opt/strumbook/", false, "", "/home/ann"},
         "/home/ann/Strumbook/", false},
        {"the executable unknown", {"", true, "", "/home/ann"}, "/home/ann/Strumbook/", false},
        {"HOME is the root", {"/usr/bin/", false, "", "/"}, "/Strumbook/", false},
        {"a folder merely named like a system one", {"/usrdata/strumbook/", true, "", "/home/ann"},
         "/usrdata/strumbook/", true},
    };
    for (const auto& c : cases) {
        const CatalogueHome home = ChooseCatalogueHome(c.facts);
        EXPECT_EQ(home.dir, c.dir) << c.what;
        EXPECT_EQ(home.portable, c.portable) << c.what;
        EXPECT_EQ(home.error, "") << c.what;
    }

    // With neither variable set and no portable folder, there is no folder at all.
    // PrepareCatalogueHome passes the same error on instead of creating anything.
    const CatalogueHome none = ChooseCatalogueHome({"/usr/bin/", false, "", ""});
    EXPECT_EQ(none.dir, "");
    EXPECT_EQ(none.error, "не задана папка каталога: нет переменных STRUMBOOK_HOME и HOME.");
    EXPECT_EQ(store::PrepareCatalogueHome(none), none.error);
}

TEST(CatalogueHome, TheFactsComeFromTheProcess)
{
    TempDir dir;
    // Keeps the current values, so the variables can be put back, or unset again if they were
    // unset before.
    const auto keep = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto oldStrumbook = keep("STRUMBOOK_HOME"), oldHome = keep("HOME");
    const fs::path oldCwd = fs::current_path();
    // The working folder is the temporary one, so the relative STRUMBOOK_HOME "songs" must come
    // back resolved against it and normalised.
    fs::current_path(dir.dir());
    ::setenv("STRUMBOOK_HOME", "songs", 1);
    ::setenv("HOME", "/home/ann", 1);
    const CatalogueHomeFacts facts = store::CatalogueHomeFactsFor(dir.dir());
    // The environment and the working folder are put back before any check, so later tests see the
    // process as it was.
    fs::current_path(oldCwd);
    oldStrumbook ? (void)::setenv("STRUMBOOK_HOME", oldStrumbook->c_str(), 1) : (void)::unsetenv("STRUMBOOK_HOME");
    oldHome ? (void)::setenv("HOME", oldHome->c_str(), 1) : (void)::unsetenv("HOME");

    EXPECT_TRUE(facts.executableDirWritable);
    EXPECT_EQ(facts.strumbookHome, fs::path(dir.dir()).append("songs").lexically_normal().string());
    EXPECT_EQ(facts.home, "/home/ann");
    // A folder that does not exist counts as not writable.
    EXPECT_FALSE(store::CatalogueHomeFactsFor(dir.file("missing")).executableDirWritable);

    // The test program's own folder, by the system's record.
    const std::string self = store::RunningExecutableDir();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self.back(), '/');
    EXPECT_TRUE(fs::exists(fs::path(self) / "test_store"));

    // A folder this user cannot write is not portable.
    fs::create_directory(dir.file("locked"));
    ::chmod(dir.file("locked").c_str(), 0555);
    EXPECT_EQ(RunUnprivileged(dir.dir(), [&] {
                  return store::CatalogueHomeFactsFor(dir.file("locked")).executableDirWritable ? 1 : 0;
              }),
              0);
}

TEST(CatalogueHome, TheUsersFolderIsMadeWhenMissing)
{
    TempDir dir;
    // A CatalogueHome of dir, portable and error, with the dir given a closing slash as
    // ChooseCatalogueHome gives it.
    const auto prepare = [](const std::string& path) { return store::PrepareCatalogueHome({path + "/", false, ""}); };

    // Neither "home" nor "Strumbook" exists yet, so the missing parent folders are created too.
    EXPECT_EQ(prepare(dir.file("home/Strumbook")), "");
    EXPECT_TRUE(fs::is_directory(dir.file("home/Strumbook")));
    // Made already: nothing to do, nothing touched.
    TempDir::write(dir.file("home/Strumbook/Groop.xml"), "x");
    EXPECT_EQ(prepare(dir.file("home/Strumbook")), "");
    EXPECT_EQ(TempDir::read(dir.file("home/Strumbook/Groop.xml")), "x");

    // A regular file with the folder's name is not replaced. The error text quotes its full path.
    TempDir::write(dir.file("Strumbook"), "");
    EXPECT_EQ(prepare(dir.file("Strumbook")),
              "папка каталога «" + dir.file("Strumbook") + "» занята файлом с тем же именем.");

    // In a folder this user may not write, the error names the folder and nothing is created.
    fs::create_directory(dir.file("locked"));
    ::chmod(dir.file("locked").c_str(), 0555);
    EXPECT_EQ(RunUnprivileged(dir.dir(), [&] {
                  const std::string said = prepare(dir.file("locked/Strumbook"));
                  return said == "не удалось создать папку каталога «" + dir.file("locked/Strumbook") +
                                     "»: нет прав на запись."
                             ? 0
                             : 1;
              }),
              0);
    EXPECT_FALSE(fs::exists(dir.file("locked/Strumbook")));
}
