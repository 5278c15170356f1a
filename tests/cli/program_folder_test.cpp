// strumbook-cli finds the program's catalogue as the program does: beside itself when it runs from a
// folder its user can write, else in $STRUMBOOK_HOME or ~/Strumbook. The real executable runs from
// copies of it, as a user whom file permissions stop (root writes everywhere).
#include "common/catalogue_fixture.h"
#include "common/temp_dir.h"
#include "common/unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Ran {
    int code = -1;
    std::string out, err;
};

// `program` with `args` in an environment of `env` alone (plus PATH), its output read from files in `dir`.
Ran runProgram(const std::string& program, const std::vector<std::string>& env, const std::vector<std::string>& args,
               const std::string& dir)
{
    // The output paths are built by plain concatenation, so `dir` must end with a path separator,
    // as `t.dir()` is expected to.
    const std::string out = dir + "out.txt", err = dir + "err.txt";
    const pid_t child = ::fork();
    // In the child, stdout and stderr go to the two files. Exit code 120 marks a failed redirect
    // and 121 a failed `execve`, so neither can be mistaken for the program's own exit codes 0, 1
    // or 2.
    if (child == 0) {
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0)
            ::_exit(120);
        // `argv[0]` is the program path itself. `execve` takes `char*` but does not write through
        // it, hence the `const_cast`.
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // No variable is inherited from the test process. `HOME` and `STRUMBOOK_HOME` exist in the
        // child only when a case lists them, which is what lets the "neither variable" case
        // happen.
        std::vector<std::string> vars{"PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
        vars.insert(vars.end(), env.begin(), env.end());
        std::vector<char*> envp;
        // `vars` is non-const so `data()` gives `char*`. `vars` must outlive `execve`, which it
        // does because `execve` is called in the same scope.
        for (std::string& v : vars)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(121);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal reports -1. The files are read only after `waitpid`, so they hold
    // all of the output.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, TempDir::read(out), TempDir::read(err)};
}

// Each catalogue has the one group КИНО and one song whose title is the only thing that differs.
// `search кино` therefore prints which folder the program chose.
void writeCatalogue(const std::string& dir, const std::string& song)
{
    fs::create_directories(dir);
    WriteGroups(dir + "/" + store::kGroupsFile, {"КИНО"});
    WriteSongs(dir + "/" + store::kSongsFile, {{"КИНО", song, "Неизвестный альбом", "Рок", "0000", "Am\r\n"}});
    WriteAlbums(dir + "/" + store::kAlbumsFile, {});
}

// Prints what differs, for the parent's log; true when `got` is what was `expected`.
bool same(const char* what, const std::string& got, const std::string& expected)
{
    if (got == expected)
        return true;
    std::fprintf(stderr, "%s: got [%s], expected [%s]\n", what, got.c_str(), expected.c_str());
    return false;
}

} // namespace

TEST(CliProgramFolder, InstalledItUsesTheUsersFolderAndPortableItsOwn)
{
    TempDir t;
    // Each folder's distinct song title identifies it in the output. `bob` has a home but no
    // Strumbook folder, `empty` is a folder with no catalogue, and `txt` holds a plain song file
    // to import. `portable` gets its own copy of the program beside its catalogue, while `bin` is
    // made read-only below.
    const std::string bin = t.file("bin"), portable = t.file("portable");
    fs::create_directories(bin);
    fs::copy_file(STRUMBOOK_CLI, bin + "/strumbook-cli");
    writeCatalogue(t.file("songs"), "КУКУШКА");
    writeCatalogue(t.file("ann/Strumbook"), "ЗВЕЗДА");
    fs::create_directories(t.file("bob"));
    fs::create_directories(t.file("empty"));
    fs::create_directories(t.file("txt"));
    TempDir::write(t.file("txt/Осень.txt"), "Em\r\nЧто такое осень\r\n");
    writeCatalogue(portable, "ГРУППА КРОВИ");
    fs::copy_file(STRUMBOOK_CLI, portable + "/strumbook-cli");
    ::chmod(bin.c_str(), 0555); // as /usr/bin is for a user
    ::chmod(t.dir().c_str(), 0755);

    // The lambda runs as a user whom file permissions restrict and returns its count of
    // mismatches. Mode 0755 on the temp root lets that user reach the folders inside it.
    const int failures = RunUnprivileged(t.dir(), [&] {
        int bad = 0;
        const std::string cli = bin + "/strumbook-cli";
        const std::string ann = "HOME=" + t.file("ann"), bob = "HOME=" + t.file("bob");
        // Each case names the program copy, the extra environment, and the exact exit code, stdout
        // and stderr expected from `search кино`.
        const struct {
            const char* what;
            std::string program;
            std::vector<std::string> env;
            int code;
            std::string out, err;
        } cases[] = {
            {"~/Strumbook", cli, {ann}, 0, "КИНО - ЗВЕЗДА\n", ""},
            {"$STRUMBOOK_HOME first", cli, {ann, "STRUMBOOK_HOME=" + t.file("songs")}, 0, "КИНО - КУКУШКА\n", ""},
            {"portable, whatever STRUMBOOK_HOME says", portable + "/strumbook-cli",
             {ann, "STRUMBOOK_HOME=" + t.file("songs")}, 0, "КИНО - ГРУППА КРОВИ\n", ""},
            {"before the first start", cli, {bob}, 1, "",
             "strumbook-cli: нет папки «" + t.file("bob/Strumbook") +
                 "». Создайте каталог командой strumbook-cli init или запустите Strumbook один раз.\n"},
            {"a folder without a catalogue", cli, {"STRUMBOOK_HOME=" + t.file("empty")}, 1, "",
             "strumbook-cli: в папке «" + t.file("empty") +
                 "» нет каталога: не найден файл Groop.xml. Создайте каталог командой strumbook-cli init или "
                 "запустите Strumbook один раз.\n"},
            {"neither variable", cli, {}, 1, "",
             "strumbook-cli: не задана папка каталога: нет переменных STRUMBOOK_HOME и HOME.\n"},
        };
        // Every case makes three comparisons, and each mismatch adds 1 to `bad`, so a case can
        // count up to 3.
        for (const auto& c : cases) {
            const Ran r = runProgram(c.program, c.env, {"search", "кино"}, t.dir());
            bad += !same(c.what, std::to_string(r.code), std::to_string(c.code));
            bad += !same(c.what, r.out, c.out);
            bad += !same(c.what, r.err, c.err);
        }

        // A folder of song files is a source, not the catalogue.
        Ran r = runProgram(cli, {ann}, {"import", t.file("txt"), "--group", "ДДТ"}, t.dir());
        // Code, stdout and stderr are joined into one string so one comparison covers all three,
        // e.g. "0" followed by the import summary.
        bad += !same("import", std::to_string(r.code) + r.out + r.err, "0Импортировано: 1 из 1. пропущено совпадений 0.\n");
        // The imported song is found through ann's home, so it went into `~/Strumbook` and not
        // into the `txt` folder it was read from.
        r = runProgram(cli, {ann}, {"search", "осень"}, t.dir());
        bad += !same("search after import", r.out, "ДДТ - ОСЕНЬ\n");

        // init without a folder makes the program's own catalogue, which search then finds empty.
        r = runProgram(cli, {bob}, {"init"}, t.dir());
        // Code "0" with nothing on stderr means init succeeded silently.
        bad += !same("init", std::to_string(r.code) + r.err, "0");
        r = runProgram(cli, {bob}, {"search", "кино"}, t.dir());
        // An empty catalogue makes search exit 1, with its message on stderr.
        bad += !same("search after init", std::to_string(r.code) + r.err, "1Ничего не найдено.\n");
        // `fs::exists` gives a bool, which `std::to_string` prints as "0" or "1". Init must not
        // copy the executable into the new folder, or that folder would later look portable.
        bad += !same("no program copied", std::to_string(fs::exists(t.file("bob/Strumbook/strumbook-cli"))), "0");
        return bad;
    });
    EXPECT_EQ(failures, 0);
}
