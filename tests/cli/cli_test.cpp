/*
 * Tests the command-line tool by calling cli::Run in the same process with string streams for
 * input, output and errors. Each test then checks the exit code, the exact text on each stream and
 * the catalogue files left on disk. CliFixture builds a fresh catalogue folder with one group,
 * three songs and one album, plus a scratch folder for input and output files; ReadRows reads a
 * catalogue file back as rows, a song as its fields joined by '|'. The tests cover init, import,
 * export, search, transpose and the group, song and set commands, refusal while a catalogue lock
 * is held, taking in a crashed program's journal before writing, and writes that leave every file
 * as it was when one fails. A guarded block runs the built program as a child process instead.
 */
#include "cli/cli.h"

#include "common/catalogue_fixture.h"
#include "common/file_size_limit.h"
#include "common/temp_dir.h"
#include "edit/catalogue_edit.h"
#include "store/catalogue_lock.h"
#include "store/catalogue_start.h"
#include "store/journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Exit code and everything the command wrote to each stream.
struct Outcome {
    int code;
    std::string out, err;
};

// Each call gets fresh streams, so nothing one command writes carries into the next. The default
// empty input gives a command that reads standard input an immediate end of file.
Outcome run(const std::vector<std::string>& args, const std::string& input = {})
{
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = cli::Run(args, in, out, err);
    return {code, out.str(), err.str()};
}

// A catalogue folder with two songs of КИНО, and a folder for files.
struct CliFixture : testing::Test {
    // The catalogue under test, which each test starts with as the constructor writes it.
    TempDir catalogue;
    // Scratch folder for songs to import and for export targets. It keeps the catalogue folder
    // holding only catalogue files, which the entry counts in later tests rely on.
    TempDir files;

    CliFixture()
    {
        // The rows are written before any test body runs. The song fields are group, title, album,
        // a fourth field, year and text, and the texts use CRLF line ends, the form later checks
        // expect stored texts to keep.
        WriteGroups(catalogue.file(store::kGroupsFile), {"КИНО"});
        WriteSongs(catalogue.file(store::kSongsFile),
                   {{"КИНО", "ЗВЕЗДА", "Звезда по имени Солнце", "Рок", "1989", "Am    C\r\nБелый снег\r\n"},
                    {"КИНО", "КУКУШКА", "Неизвестный альбом", "Рок", "0000", "Песен ещё\r\n"},
                    {"КИНО", "ПАЧКА СИГАРЕТ", "Неизвестный альбом", "Рок", "0000", "Em\r\nЯ сижу\r\n"}});
        WriteAlbums(catalogue.file(store::kAlbumsFile), {{"КИНО", "Звезда по имени Солнце", "1989"}});
    }
    // Returns the full path, ready to pass as a command argument.
    std::string put(const std::string& name, const std::string& bytes)
    {
        TempDir::write(files.file(name), bytes);
        return files.file(name);
    }
    // Re-reads the file on each call, so it sees what the last command wrote.
    std::vector<std::string> songs() const { return ReadRows(catalogue.file(store::kSongsFile)); }
};

// Help and version both exit with kSuccess and print to standard output only. The version line
// must be the program name, a space and two or three dotted numbers, and an extra argument after
// --version is wrong use.
TEST_F(CliFixture, HelpGoesToStandardOutput)
{
    const Outcome o = run({"--help"});
    EXPECT_EQ(o.code, cli::kSuccess);
    EXPECT_EQ(o.out, cli::UsageText());
    EXPECT_TRUE(o.out.starts_with("Использование:\n  strumbook-cli import [КАТАЛОГ]"));
    EXPECT_EQ(o.err, "");

    const Outcome v = run({"--version"});
    EXPECT_EQ(v.code, cli::kSuccess);
    EXPECT_TRUE(std::regex_match(v.out, std::regex("strumbook-cli [0-9]+\\.[0-9]+(\\.[0-9]+)?\n"))) << v.out;
    EXPECT_EQ(run({"--version", "x"}).code, cli::kWrongUse);
}

// Every wrong use must exit with kWrongUse and print nothing on standard output. Standard error
// gets the prefix, the message with a full stop added, then a pointer to --help on a second line.
// The messages in this table carry no full stop of their own; the check appends it.
TEST_F(CliFixture, WrongUseExitsWithTwoAndPointsToHelp)
{
    const std::string dir = catalogue.dir();
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{}, "не указана команда"},
        {{"frobnicate"}, "неизвестная команда frobnicate"},
        {{"import", dir}, "import: нужен хотя бы один ФАЙЛ или ПАПКА"},
        {{"import", dir, "a.txt", "--colour", "red"}, "неизвестный параметр --colour"},
        {{"import", dir, "a.txt", "--group"}, "после --group нужно значение"},
        {{"export", dir, "--group", "КИНО", "--out", "x"}, "export: нужны --group, --format и --out"},
        {{"export", dir, "kino", "--group", "КИНО", "--format", "txt", "--out", "x"}, "export: лишний аргумент kino"},
        {{"export", dir, "--group", "КИНО", "--format", "doc", "--out", "x"}, "export: --format бывает txt, chordpro, openlyrics или pdf"},
        {{"export", dir, "--group", "КИНО", "--format", "openlyrics", "--out", "-"},
         "export: в стандартный вывод OpenLyrics пишет одну песню: нужен --song"},
        {{"export", dir, "--group", "КИНО", "--format", "pdf", "--out", "x", "--diagrams", "maybe"},
         "export: --diagrams бывает yes или no"},
        {{"search", dir}, "search: нужны СЛОВА"},
        {{"transpose", "два"}, "transpose: ШАГИ — целое число полутонов, например 2 или -3"},
        {{"transpose"}, "transpose: нужно одно число ШАГИ"},
    };
    for (const auto& c : cases) {
        const Outcome o = run(c.args);
        EXPECT_EQ(o.code, cli::kWrongUse) << c.message;
        EXPECT_EQ(o.err, std::string("strumbook-cli: ") + c.message + ".\nСправка: strumbook-cli --help\n");
        EXPECT_EQ(o.out, "");
    }
}

// The ChordPro file names its group through {artist} and the plain one names none, so the first is
// stored and the second listed. Any refused file makes the exit kFailure while the summary still
// counts what went in. The stored row shows how the file was read: group and title uppercased,
// album "Неизвестный альбом", fourth field "Неизвестно", year "0000", and the inline [Am] moved to
// a chord line of its own above the words.
TEST_F(CliFixture, ImportRefusesAFileWithoutGroupAndTakesTheOthers)
{
    const std::string named = put("named.cho", "{title: Кончится лето}\n{artist: Кино}\n[Am]Я хочу\n");
    const std::string groupless = put("groupless.txt", "текст\n");
    const Outcome o = run({"import", catalogue.dir(), named, groupless});
    EXPECT_EQ(o.code, cli::kFailure);
    EXPECT_EQ(o.out, "Импортировано: 1 из 2. пропущено совпадений 0.\n");
    EXPECT_EQ(o.err, "Не импортированы:\ngroupless.txt: не указана группа\n");
    // Three fixture songs plus the one taken.
    ASSERT_EQ(songs().size(), 4u);
    EXPECT_EQ(songs().back(), "КИНО|КОНЧИТСЯ ЛЕТО|Неизвестный альбом|Неизвестно|0000|Am\r\nЯ хочу\r\n");
}

// --group applies to every file named. The first file matches the fixture's ЗВЕЗДА and is skipped.
// A skip is counted apart and, unlike a refusal, leaves the exit at kSuccess, so the catalogue
// grows by one.
TEST_F(CliFixture, ImportWithAGroupTakesEveryFileAndSkipsPresentSongs)
{
    const std::string present = put("Звезда.txt", "Am    C\nБелый снег\n");
    const std::string fresh = put("Новая.txt", "текст\n");
    const Outcome o = run({"import", catalogue.dir(), present, fresh, "--group", "кино"});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    EXPECT_EQ(o.out, "Импортировано: 1 из 2. пропущено совпадений 1.\n");
    EXPECT_EQ(songs().size(), 4u);
}

// A song copied from a web page comes in on the standard input, its group and title from its first line.
TEST_F(CliFixture, ImportOfTheStandardInputTakesAPastedSong)
{
    // "-" reads the song from standard input. On the HTML page the heading "ДДТ - Осень" gives
    // group and title, tags are dropped and &nbsp; becomes a space, as rows[3] shows. In the plain
    // text the first line "Кукушка 2" is the title and the blank line after it is dropped. When
    // the first line is the chord line "Am" no title is taken, and the refusal names the source
    // "стандартный ввод".
    const Outcome o = run({"import", catalogue.dir(), "-"},
                          "<html><body><h2>ДДТ - Осень</h2><pre><b>Am</b>   <b>Dm</b>\nЧто&nbsp;такое осень</pre></body></html>");
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    EXPECT_EQ(o.out, "Импортировано: 1 из 1. пропущено совпадений 0.\n");
    const Outcome plain = run({"import", catalogue.dir(), "-", "--group", "кино"}, "Кукушка 2\n\nAm\nПесен ещё\n");
    EXPECT_EQ(plain.code, cli::kSuccess) << plain.err;
    const Outcome untitled = run({"import", catalogue.dir(), "-", "--group", "кино"}, "Am\nПесен ещё ненаписанных\n");
    EXPECT_EQ(untitled.code, cli::kFailure);
    EXPECT_EQ(untitled.err, "Не импортированы:\nстандартный ввод: не указано название\n");
    const std::vector<std::string> rows = songs();
    // Three fixture songs plus the two taken; the untitled input left nothing.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[3], "ДДТ|ОСЕНЬ|Неизвестный альбом|Неизвестно|0000|Am   Dm\r\nЧто такое осень\r\n");
    EXPECT_EQ(rows[4], "КИНО|КУКУШКА 2|Неизвестный альбом|Неизвестно|0000|Am\r\nПесен ещё\r\n");
}

// An OpenLyrics file nested tens of thousands deep is refused with a message, not a crash.
TEST_F(CliFixture, ImportRefusesAnXmlFileNestedTooDeep)
{
    // 30000 nested elements inside the lyrics of an otherwise ordinary OpenLyrics song.
    std::string deep = "<?xml version=\"1.0\"?>\n<song xmlns=\"http://openlyrics.info/namespace/2009/song\" version=\"0.9\">"
                       "<properties><titles><title>Глубокая</title></titles></properties><lyrics><verse name=\"v1\"><lines>";
    for (int i = 0; i < 30000; ++i)
        deep += "<a>";
    deep += "x";
    for (int i = 0; i < 30000; ++i)
        deep += "</a>";
    deep += "</lines></verse></lyrics></song>\n";
    // Only this file is refused: the summary reads 0 of 1, the reason goes to standard error, and
    // the songs file still holds its 3 rows.
    const Outcome o = run({"import", catalogue.dir(), put("deep.xml", deep), "--group", "кино"});
    EXPECT_EQ(o.code, cli::kFailure);
    EXPECT_EQ(o.out, "Импортировано: 0 из 1. пропущено совпадений 0.\n");
    EXPECT_EQ(o.err, "Не импортированы:\ndeep.xml: слишком глубокая вложенность элементов XML\n");
    EXPECT_EQ(songs().size(), 3u);
}

TEST_F(CliFixture, ImportRefusesACatalogueARunningProgramHolds)
{
    const std::string file = put("a.txt", "текст\n");
    // With a CatalogueLock held by this process under its default holder, import is refused with
    // the message for an open program, and the songs file stays byte for byte as it was. search,
    // which only reads, still succeeds.
    store::CatalogueLock held(catalogue.dir());
    ASSERT_TRUE(held.Held());
    const std::string before = TempDir::read(catalogue.file(store::kSongsFile));
    const Outcome o = run({"import", catalogue.dir(), file, "--group", "X"});
    EXPECT_EQ(o.code, cli::kFailure);
    EXPECT_EQ(o.err, "strumbook-cli: каталог «" + catalogue.dir() + "» открыт программой Strumbook; закройте её и повторите.\n");
    EXPECT_EQ(TempDir::read(catalogue.file(store::kSongsFile)), before);
    // Reading it stays possible.
    EXPECT_EQ(run({"search", catalogue.dir(), "кукушка"}).code, cli::kSuccess);
}

TEST_F(CliFixture, ASecondImportIsToldTheCatalogueIsBusyWithAnImport)
{
    const std::string file = put("a.txt", "текст\n");
    // With the holder set to Holder::Import the refusal names a running import instead, so the
    // message depends on who holds the lock.
    store::CatalogueLock importing(catalogue.dir(), store::Holder::Import);
    ASSERT_TRUE(importing.Held());
    const Outcome o = run({"import", catalogue.dir(), file, "--group", "X"});
    EXPECT_EQ(o.code, cli::kFailure);
    EXPECT_EQ(o.err, "strumbook-cli: каталог «" + catalogue.dir()
                         + "» занят: в него уже идёт импорт; дождитесь его конца и повторите.\n");
}

TEST_F(CliFixture, AnImportClearsWhatAnInterruptedSaveLeft)
{
    // A temporary file named after a catalogue file with a ".tmp-" suffix, as an interrupted save
    // would leave, which a successful import deletes.
    const std::string leftover = catalogue.file("Soong.xml.tmp-Ab12Cd");
    TempDir::write(leftover, std::string(4096, 'x'));
    const Outcome o = run({"import", catalogue.dir(), put("a.txt", "текст\n"), "--group", "X"});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    EXPECT_FALSE(std::filesystem::exists(leftover));
}

// A program opens the catalogue with OpenForStart and adds a group through its dataset. The
// groups, songs and albums files are then hard-linked into a second folder as they stand and the
// journal is copied, so that folder holds the files and the journal as they were at that moment.
TEST_F(CliFixture, AnImportTakesInWhatACrashedProgramJournalled)
{
    TempDir crashed;
    {
        // program lives only inside the block, so it is destroyed before the import runs on the
        // second folder.
        store::Catalogue program;
        program.AppDir = catalogue.dir();
        ASSERT_FALSE(store::OpenForStart(program, edit::ReplayCommand).failure);
        program.ClientDataSet1.Insert();
        program.ClientDataSet1.FieldByName("Groop").SetAsString(cp("ДДТ"));
        program.ClientDataSet1.Post();
        // The crash: the files as they are, the journal as it is.
        for (const char* name : {store::kGroupsFile, store::kSongsFile, store::kAlbumsFile})
            std::filesystem::create_hard_link(catalogue.file(name), crashed.file(name));
        std::filesystem::copy_file(catalogue.file(store::kJournalFile), crashed.file(store::kJournalFile));
    }
    const Outcome o = run({"import", crashed.dir(), put("a.txt", "текст\n"), "--group", "Аквариум"});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    // The journalled ДДТ comes before the imported АКВАРИУМ, so the journal was taken in before
    // the import added its group. The journal file is gone afterwards.
    EXPECT_EQ(ReadRows(crashed.file(store::kGroupsFile)), (std::vector<std::string>{"КИНО", "ДДТ", "АКВАРИУМ"}));
    EXPECT_FALSE(std::filesystem::exists(crashed.file(store::kJournalFile)));
}

// A songs file that is not a catalogue makes a reading and a writing command fail the same way:
// one line, with the Russian sentence first and the engine's own words after it.
TEST_F(CliFixture, EngineErrorsComeAfterARussianSentence)
{
    TempDir::write(catalogue.file(store::kSongsFile), "<not a catalogue>");
    for (const char* command : {"search", "import"}) {
        const Outcome o = command == std::string("search") ? run({"search", catalogue.dir(), "x"})
                                                           : run({"import", catalogue.dir(), put("a.txt", "x"), "--group", "X"});
        EXPECT_EQ(o.code, cli::kFailure);
        EXPECT_TRUE(o.err.starts_with("strumbook-cli: Не удалось открыть каталог: ")) << o.err;
        // Exactly one newline, so the engine's text must bring no line break of its own onto
        // standard error.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << o.err;
    }
}

TEST_F(CliFixture, ControlCharactersOfCatalogueDataAreNeverPrintedRaw)
{
    WriteSongs(catalogue.file(store::kSongsFile),
               {{"КИНО", "ПЕСНЯ\x1B]0;TITLE\x07\n", "А", "Рок", "1989", "Am\r\n"},
                {"КИНО", "ПЕСНЯ\xC2\x98 ДВА\x7F", "А", "Рок", "1989", "Am\r\n"}});
    const Outcome o = run({"search", catalogue.dir(), "песня"});
    EXPECT_EQ(o.out, "КИНО - ПЕСНЯ\\u0098 ДВА\\x7F\n"
                     "КИНО - ПЕСНЯ\\x1B]0;TITLE\\x07\\x0A\n");
}

// A folder standing at ЗВЕЗДА.txt makes that one file fail while the other two are still written.
// Standard output counts the files written, standard error lists the failure, and the exit is
// kFailure.
TEST_F(CliFixture, ExportWritesEverySongItCanAndListsTheOthers)
{
    const std::string out = files.file("out");
    // create_directories also makes out itself, so the export writes into a folder that already
    // exists.
    std::filesystem::create_directories(out + "/ЗВЕЗДА.txt");
    const Outcome o = run({"export", catalogue.dir(), "--group", "КИНО", "--format", "txt", "--out", out});
    EXPECT_EQ(o.code, cli::kFailure);
    EXPECT_EQ(o.out, "Записано файлов: 2 в папку «" + out + "».\n");
    EXPECT_EQ(o.err, "Не записаны песни: 1.\nНе удалось создать файл \"" + out + "/ЗВЕЗДА.txt\".\n");
    EXPECT_EQ(TempDir::read(out + "/КУКУШКА.txt"), "Песен ещё\r\n");

    // A link given as the folder lands nowhere.
    std::filesystem::create_directory_symlink(files.file("elsewhere"), files.file("link"));
    // The link is made before its target exists. The export must refuse a link given as the
    // folder, with its own message, and leave the target folder empty.
    std::filesystem::create_directory(files.file("elsewhere"));
    const Outcome link = run({"export", catalogue.dir(), "--group", "КИНО", "--format", "txt", "--out", files.file("link")});
    EXPECT_EQ(link.code, cli::kFailure);
    EXPECT_EQ(link.err, "strumbook-cli: папка «" + files.file("link") + "» — символическая ссылка; укажите саму папку.\n");
    EXPECT_TRUE(std::filesystem::is_empty(files.file("elsewhere")));
}

TEST_F(CliFixture, AnImportThatCannotWriteEveryFileChangesNone)
{
    // Past the limit the songs file fails after the groups file is written beside its name.
    const std::string groups = TempDir::read(catalogue.file(store::kGroupsFile));
    const std::string songsBefore = TempDir::read(catalogue.file(store::kSongsFile));
    // A 200000-byte song under a new group makes both the groups and the songs file change. The
    // limit lets a file reach only the old songs file's size plus 50000 bytes.
    const std::string big = put("Большая.txt", std::string(200000, 'a') + "\n");
    Outcome o;
    {
        // FileSizeLimit lives only for the run, so the checks below read the files without it.
        FileSizeLimit limit(songsBefore.size() + 50000);
        o = run({"import", catalogue.dir(), big, "--group", "Новая группа"});
    }
    EXPECT_EQ(o.code, cli::kFailure);
    EXPECT_EQ(o.err, "strumbook-cli: Не удалось записать файл \"" + catalogue.file(store::kSongsFile)
                         + "\". Каталог не изменён.\n");
    // Both files keep their old bytes, so the groups file written first did not stay in place when
    // the songs file failed. The message ends with "Каталог не изменён." to say so.
    EXPECT_EQ(TempDir::read(catalogue.file(store::kGroupsFile)), groups);
    EXPECT_EQ(TempDir::read(catalogue.file(store::kSongsFile)), songsBefore);
    // The three files and the lock file: nothing half-written beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(catalogue.dir()), {}), 4);
}

// A folder without the groups file holds no catalogue, and the message names the file that was
// looked for.
TEST_F(CliFixture, AFolderWithoutACatalogueFails)
{
    const Outcome o = run({"search", files.dir(), "x"});
    EXPECT_EQ(o.code, cli::kFailure);
    EXPECT_EQ(o.err, "strumbook-cli: в папке «" + files.dir() + "» нет каталога: не найден файл Groop.xml.\n");
}

// Group and song are found whatever their case. Text keeps the stored CRLF lines. ChordPro writes
// LF lines, header directives from the song's fields and {key} from the first chord, and puts each
// chord inline at its column: "Am    C" over "Белый снег" puts Am at column 0 and C at column 6,
// just before "снег".
TEST_F(CliFixture, ExportsOneSongAsTextOrChordPro)
{
    const std::string txt = files.file("star.txt");
    Outcome o = run({"export", catalogue.dir(), "--group", "Кино", "--song", "звезда", "--format", "txt", "--out", txt});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    EXPECT_EQ(TempDir::read(txt), "Am    C\r\nБелый снег\r\n");

    const std::string cho = files.file("star.cho");
    o = run({"export", catalogue.dir(), "--group", "КИНО", "--song", "ЗВЕЗДА", "--format", "chordpro", "--out", cho});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    EXPECT_EQ(TempDir::read(cho),
              "{title: ЗВЕЗДА}\n{subtitle: КИНО}\n{artist: КИНО}\n{album: Звезда по имени Солнце}\n{year: 1989}\n"
              "{key: Am}\n[Am]Белый [C]снег\n");
}

// A group exports as one file per song, named by title. КУКУШКА has album "Неизвестный альбом" and
// year "0000", and its file has no {album} or {year} line, while ЗВЕЗДА's has both.
TEST_F(CliFixture, ExportsTheGroupAsAFolderOfChordProFiles)
{
    const std::string out = files.file("kino");
    const Outcome o = run({"export", catalogue.dir(), "--group", "КИНО", "--format", "chordpro", "--out", out});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    EXPECT_EQ(o.out, "Записано файлов: 3 в папку «" + out + "».\n");
    EXPECT_EQ(TempDir::read(out + "/КУКУШКА.cho"), "{title: КУКУШКА}\n{subtitle: КИНО}\n{artist: КИНО}\nПесен ещё\n");
    EXPECT_TRUE(std::filesystem::exists(out + "/ПАЧКА СИГАРЕТ.cho"));
}

// OpenLyrics writes the album as a songbook element. Imported into a fresh catalogue from the
// folder plus a file renamed without extension, all three songs come back, the renamed one
// recognised by its content. The rows show the fourth field as "Неизвестно", and the renamed file
// last, as it was named last.
TEST_F(CliFixture, OpenLyricsGoesOutAndComesBackInByItsContent)
{
    const std::string out = files.file("ol");
    Outcome o = run({"export", catalogue.dir(), "--group", "КИНО", "--format", "openlyrics", "--out", out});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    EXPECT_EQ(o.out, "Записано файлов: 3 в папку «" + out + "».\n");
    EXPECT_NE(TempDir::read(out + "/ЗВЕЗДА.xml").find("<songbook name=\"Звезда по имени Солнце\"/>"), std::string::npos);

    // Into a new catalogue: a file renamed without extension is still known by what it holds.
    const std::string fresh = files.file("fresh");
    // init makes the empty catalogue that the import below needs.
    ASSERT_EQ(run({"init", fresh}).code, cli::kSuccess);
    std::filesystem::rename(out + "/КУКУШКА.xml", files.file("cuckoo"));
    o = run({"import", fresh, out, files.file("cuckoo")});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    EXPECT_EQ(o.out, "Импортировано: 3 из 3. пропущено совпадений 0.\n");
    EXPECT_EQ(ReadRows(fresh + "/" + store::kSongsFile),
              (std::vector<std::string>{"КИНО|ЗВЕЗДА|Звезда по имени Солнце|Неизвестно|1989|Am    C\r\nБелый снег\r\n",
                                        "КИНО|ПАЧКА СИГАРЕТ|Неизвестный альбом|Неизвестно|0000|Em\r\nЯ сижу\r\n",
                                        "КИНО|КУКУШКА|Неизвестный альбом|Неизвестно|0000|Песен ещё\r\n"}));
}

// The PDF's pages are counted. "/Type /Page" also matches the start of "/Type /Pages", the page
// tree, so comparing 12 characters skips that match and counts only pages: 3 here.
TEST_F(CliFixture, ExportsTheGroupAsAPdfSongbook)
{
    const std::string pdf = files.file("kino.pdf");
    const Outcome o = run({"export", catalogue.dir(), "--group", "КИНО", "--format", "pdf", "--out", pdf});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    const std::string bytes = TempDir::read(pdf);
    EXPECT_TRUE(bytes.starts_with("%PDF-"));
    // Title page, contents, and one page holding the three short songs.
    size_t pages = 0;
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        pages += bytes.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_EQ(pages, 3u);

    // Without the chord diagrams the songs' pages hold less drawing.
    const std::string plain = files.file("plain.pdf");
    // "--diagrams=no" joins the option to its value with "=". That file must come out at least 500
    // bytes smaller than the one with diagrams.
    EXPECT_EQ(run({"export", catalogue.dir(), "--group", "КИНО", "--format", "pdf", "--out", plain, "--diagrams=no"}).code,
              cli::kSuccess);
    EXPECT_LT(TempDir::read(plain).size() + 500, bytes.size());
}

// Each failure names what was missing. The third target lies in folders that do not exist; the
// export does not create them and fails with the file's path.
TEST_F(CliFixture, ExportFailsForAnUnknownGroupOrSongOrAnUnwritableTarget)
{
    Outcome o = run({"export", catalogue.dir(), "--group", "ДДТ", "--format", "txt", "--out", files.file("x")});
    EXPECT_EQ(o.code, cli::kFailure);
    EXPECT_EQ(o.err, "strumbook-cli: в каталоге нет группы «ДДТ».\n");
    o = run({"export", catalogue.dir(), "--group", "КИНО", "--song", "Осень", "--format", "txt", "--out", files.file("x")});
    EXPECT_EQ(o.err, "strumbook-cli: в группе «КИНО» нет песни «Осень».\n");
    const std::string target = files.file("no/such/folder/x.txt");
    o = run({"export", catalogue.dir(), "--group", "КИНО", "--song", "Кукушка", "--format", "txt", "--out", target});
    EXPECT_EQ(o.code, cli::kFailure);
    EXPECT_EQ(o.err, "strumbook-cli: Не удалось создать файл \"" + target + "\".\n");
}

// A hit prints as "GROUP - TITLE", then " — " and the matched text, and only the part before " — "
// is checked. No hit gives kFailure with nothing on standard output.
TEST_F(CliFixture, SearchPrintsTheHits)
{
    const Outcome o = run({"search", catalogue.dir(), "белый"});
    EXPECT_EQ(o.code, cli::kSuccess);
    EXPECT_EQ(o.out.substr(0, o.out.find(" — ")), "КИНО - ЗВЕЗДА");
    const Outcome none = run({"search", catalogue.dir(), "осень"});
    EXPECT_EQ(none.code, cli::kFailure);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "Ничего не найдено.\n");
}

// The working folder moves into the scratch folder, so a file named "-" would show up there; "-"
// must mean standard output for text, ChordPro and PDF alike. A group's ChordPro songs follow one
// another, each after the first led by {new_song}. The working folder is put back at the end.
TEST_F(CliFixture, ExportToStandardOutputWritesNoFileNamedDash)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(files.dir());
    Outcome o = run({"export", catalogue.dir(), "--group", "КИНО", "--song", "кукушка", "--format", "txt", "--out", "-"});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    EXPECT_EQ(o.out, "Песен ещё\r\n");
    o = run({"export", catalogue.dir(), "--group", "КИНО", "--format", "chordpro", "--out", "-"});
    EXPECT_EQ(o.out.substr(0, o.out.find("{new_song}")),
              "{title: ЗВЕЗДА}\n{subtitle: КИНО}\n{artist: КИНО}\n{album: Звезда по имени Солнце}\n{year: 1989}\n"
              "{key: Am}\n[Am]Белый [C]снег\n");
    EXPECT_NE(o.out.find("{new_song}\n{title: КУКУШКА}"), std::string::npos);
    o = run({"export", catalogue.dir(), "--group", "КИНО", "--format", "pdf", "--out", "-"});
    EXPECT_TRUE(o.out.starts_with("%PDF-"));
    EXPECT_FALSE(std::filesystem::exists(files.file("-")));
    std::filesystem::current_path(before);
}

// init makes the missing parent folders and an empty catalogue. An import without --group then
// takes group and title from the file name "Кино - Звезда.txt", and search finds the song. init on
// a folder that already holds a catalogue fails and leaves it as it was.
TEST_F(CliFixture, InitMakesAnEmptyCatalogueTheOtherCommandsOpen)
{
    const std::string dir = files.file("new/catalogue");
    Outcome o = run({"init", dir});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    EXPECT_EQ(o.out, "Создан пустой каталог в папке «" + dir + "».\n");
    EXPECT_EQ(ReadRows(dir + "/" + store::kSongsFile), std::vector<std::string>{});
    const std::string song = put("Кино - Звезда.txt", "Белый снег\n");
    o = run({"import", dir, song});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    EXPECT_EQ(run({"search", dir, "белый"}).out, "КИНО - ЗВЕЗДА — Белый снег\n");

    // A catalogue already there is left alone.
    const std::string before = TempDir::read(catalogue.file(store::kSongsFile));
    o = run({"init", catalogue.dir()});
    EXPECT_EQ(o.code, cli::kFailure);
    EXPECT_EQ(o.err, "strumbook-cli: в папке «" + catalogue.dir() + "» уже есть каталог: файл Groop.xml.\n");
    EXPECT_EQ(TempDir::read(catalogue.file(store::kSongsFile)), before);
}

// transpose filters standard input: chord lines and inline [G] chords move by 2 (Am to Bm, C to D,
// G to A). A lyric line holding "♪" passes through unchanged, CRLF end included, and a step of 0
// leaves the text as it was.
TEST_F(CliFixture, TransposeFiltersStandardInputKeepingWhatItCannotHold)
{
    const Outcome o = run({"transpose", "+2"}, "Am  C\nБелый снег ♪\r\n[G]ля\n");
    EXPECT_EQ(o.code, cli::kSuccess);
    EXPECT_EQ(o.out, "Bm  D\nБелый снег ♪\r\n[A]ля\n");
    EXPECT_EQ(run({"transpose", "0"}, "Am\n").out, "Am\n");
}

// Chords written with ♯ and ♭ are read and written back with #, while "B♭ и ♯ в словах" is words
// and stays as it is.
TEST_F(CliFixture, TransposeReadsSharpAndFlatSignsAndKeepsHNotationFromOneRunToTheNext)
{
    EXPECT_EQ(run({"transpose", "2"}, "F♯m  D  A  C♯7\nB♭ и ♯ в словах\n").out, "G#m  E  B  D#7\nB♭ и ♯ в словах\n");
    const std::string song = "Hm   G    D    A\nEm   Am   H7\n";
    const std::string once = run({"transpose", "1"}, song).out;
    // One step up turns A (9) into 10, printed "B" as H notation spells it, and H7 into C7. A
    // second run must read that "B" the same way: one step twice equals two steps at once, and one
    // step down gives back the original with its H.
    EXPECT_EQ(once, "Cm   Ab   Eb   B\nFm   Bm   C7\n");
    EXPECT_EQ(run({"transpose", "1"}, once).out, run({"transpose", "2"}, song).out);
    EXPECT_EQ(run({"transpose", "-1"}, once).out, song);
}

#ifdef STRUMBOOK_CLI
// Runs the built program through the shell with both streams discarded and checks only the exit
// status. The statuses are 0 for help, 2 for wrong use with no arguments, 1 for a failure and 0
// for transposing empty input.
TEST(CliProgram, ExitCodesOfTheProgramItself)
{
    auto status = [](const std::string& args) {
        // std::system returns a wait status, so WEXITSTATUS takes out the exit code.
        const int s = std::system((std::string(STRUMBOOK_CLI) + " " + args + " >/dev/null 2>&1").c_str());
        return WEXITSTATUS(s);
    };
    EXPECT_EQ(status("--help"), 0);
    EXPECT_EQ(status(""), 2);
    EXPECT_EQ(status("export /nonexistent --group X --format txt --out x"), 1);
    EXPECT_EQ(status("transpose 1 </dev/null"), 0);
}

// The child runs the real program under a real RLIMIT_FSIZE. The limit lets a file reach only the
// old songs file's size plus 50000 bytes, so importing a 200000-byte song fails that write.
TEST_F(CliFixture, TheProgramPastAFileSizeLimitFailsWithTheWritersMessage)
{
    const std::string songs = TempDir::read(catalogue.file(store::kSongsFile));
    const std::string big = put("Большая.txt", std::string(200000, 'a') + "\n");
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // SIGXFSZ goes back to its default action, which ends a process that writes past the
        // limit, and execl keeps that disposition. WIFEXITED below therefore holds only if the
        // program deals with the signal itself.
        std::signal(SIGXFSZ, SIG_DFL);
        // The soft limit is the old songs size plus 50000, and the hard limit is unlimited.
        rlimit limit{songs.size() + 50000, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The child's standard error goes into the pipe, and the child closes the read end it does
        // not use.
        dup2(err[1], 2);
        close(err[0]);
        execl(STRUMBOOK_CLI, STRUMBOOK_CLI, "import", catalogue.dir().c_str(), big.c_str(), "--group", "X", nullptr);
        // Reached only when execl fails, so 127 then shows up as a wrong exit code.
        _exit(127);
    }
    // The parent closes its copy of the write end, so read returns 0 once the child's copy is
    // gone, ending the loop.
    close(err[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(n));
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), cli::kFailure);
    EXPECT_EQ(said, "strumbook-cli: Не удалось записать файл \"" + catalogue.file(store::kSongsFile)
                        + "\". Каталог не изменён.\n");
    EXPECT_EQ(TempDir::read(catalogue.file(store::kSongsFile)), songs);
    // The three files and the lock file: nothing half-written beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(catalogue.dir()), {}), 4);
}
#endif

// The steps run in order on one catalogue, each starting from what the one before left. "Kinó" is
// stored as "KINO", uppercased with "ó" replaced, and a note on standard error goes with a
// kSuccess exit. The steps also show that a rename onto an existing group fails, a move into a
// song's own group fails, and a name that no longer exists is quoted as typed. In the end only
// KINO remains, holding all three songs.
TEST_F(CliFixture, GroupAndSongCommandsChangeTheCatalogueFiles)
{
    // Two more groups without songs, for the rename clash and the move, merge and delete steps.
    WriteGroups(catalogue.file(store::kGroupsFile), {"КИНО", "АЛИСА", "ДДТ"});
    const std::string dir = catalogue.dir();
    struct Step {
        std::vector<std::string> args;
        int code;
        const char* out;
        const char* err;
    };
    const Step steps[] = {
        {{"group", "rename", dir, "кино", "Kinó"}, cli::kSuccess,
         "Группа «КИНО» переименована в «KINO»: песен 3, альбомов 1.\n", "Символы «ó» заменены похожими (o).\n"},
        {{"group", "rename", dir, "KINO", "алиса"}, cli::kFailure, "", "strumbook-cli: группа «АЛИСА» уже есть.\n"},
        {{"song", "move", dir, "kino", "кукушка", "алиса"}, cli::kSuccess,
         "Песня «КУКУШКА» перенесена из «KINO» в «АЛИСА».\n", ""},
        {{"song", "move", dir, "kino", "звезда", "kino"}, cli::kFailure, "", "strumbook-cli: песня уже в группе «KINO».\n"},
        {{"song", "move", dir, "алиса", "кукушка", "кино"}, cli::kFailure, "",
         "strumbook-cli: в каталоге нет группы «кино».\n"},
        {{"group", "merge", dir, "алиса", "kino"}, cli::kSuccess,
         "Группа «АЛИСА» объединена с «KINO»: перенесено песен 1 (с суффиксом версии 0), пропущено совпадений 0, "
         "перенесено альбомов 0.\n",
         ""},
        {{"group", "delete", dir, "ддт"}, cli::kSuccess, "Удалена группа «ДДТ»: песен 0, альбомов 0.\n", ""},
    };
    for (const Step& s : steps) {
        // Labels a failure with the command, its action and its last argument.
        SCOPED_TRACE(s.args[0] + " " + s.args[1] + " " + s.args.back());
        const Outcome o = run(s.args);
        EXPECT_EQ(o.code, s.code);
        EXPECT_EQ(o.out, s.out);
        EXPECT_EQ(o.err, s.err);
    }
    EXPECT_EQ(ReadRows(catalogue.file(store::kGroupsFile)), std::vector<std::string>{"KINO"});
    EXPECT_EQ(songs(), (std::vector<std::string>{
                           "KINO|ЗВЕЗДА|Звезда по имени Солнце|Рок|1989|Am    C\r\nБелый снег\r\n",
                           "KINO|КУКУШКА|Неизвестный альбом|Рок|0000|Песен ещё\r\n",
                           "KINO|ПАЧКА СИГАРЕТ|Неизвестный альбом|Рок|0000|Em\r\nЯ сижу\r\n",
                       }));
}

// Group commands are refused while the lock is held, with the groups file left as it was. Their
// wrong uses exit with kWrongUse and point to --help like the others.
TEST_F(CliFixture, GroupCommandsRefuseACatalogueARunningProgramHoldsAndWrongUse)
{
    store::CatalogueLock held(catalogue.dir());
    ASSERT_TRUE(held.Held());
    const std::string before = TempDir::read(catalogue.file(store::kGroupsFile));
    const Outcome o = run({"group", "delete", catalogue.dir(), "КИНО"});
    EXPECT_EQ(o.code, cli::kFailure);
    EXPECT_EQ(o.err, "strumbook-cli: каталог «" + catalogue.dir() + "» открыт программой Strumbook; закройте её и повторите.\n");
    EXPECT_EQ(TempDir::read(catalogue.file(store::kGroupsFile)), before);

    const struct {
        std::vector<std::string> args;
        const char* message;
    } wrong[] = {
        {{"group"}, "group: нужна команда rename, delete или merge"},
        {{"group", "rename", "КИНО"}, "group rename: нужны ГРУППА и НОВОЕ_НАЗВАНИЕ"},
        {{"song", "move", "КИНО", "ЗВЕЗДА"}, "song move: нужны ГРУППА, НАЗВАНИЕ и В_ГРУППУ"},
    };
    for (const auto& c : wrong) {
        const Outcome w = run(c.args);
        EXPECT_EQ(w.code, cli::kWrongUse) << c.message;
        EXPECT_EQ(w.err, std::string("strumbook-cli: ") + c.message + ".\nСправка: strumbook-cli --help\n");
    }
}

} // namespace

namespace {

// A set is made by its first "set add", which reports both the making and the adding, and later
// adds find it by name in any case. A set may hold the same song twice, and "set remove" takes a
// 1-based position, so removing 1 drops only the first ПАЧКА СИГАРЕТ and moves the rest up. "set
// list" shows Избранное and Недавние before the set made here, and showing an empty set succeeds
// with a note on standard error.
TEST_F(CliFixture, SetAddShowListAndRemoveKeepTheSetsOrder)
{
    const std::string dir = catalogue.dir();
    Outcome o = run({"set", "add", dir, "Вечер у костра", "--group", "кино", "--song", "пачка сигарет"});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    EXPECT_EQ(o.out, "Создан сборник «Вечер у костра».\n"
                     "В сборник «Вечер у костра» добавлена песня «КИНО - ПАЧКА СИГАРЕТ»: песен в нём 1.\n");
    for (const char* title : {"ЗВЕЗДА", "ПАЧКА СИГАРЕТ"})
        ASSERT_EQ(run({"set", "add", dir, "ВЕЧЕР У КОСТРА", "--group", "КИНО", "--song", title}).code, cli::kSuccess);
    EXPECT_EQ(run({"set", "add", dir, "Избранное", "--group", "КИНО", "--song", "КУКУШКА"}).code, cli::kSuccess);

    o = run({"set", "show", dir, "вечер у костра"});
    EXPECT_EQ(o.out, "1. КИНО - ПАЧКА СИГАРЕТ\n2. КИНО - ЗВЕЗДА\n3. КИНО - ПАЧКА СИГАРЕТ\n");
    o = run({"set", "list", dir});
    EXPECT_EQ(o.out, "Избранное — песен: 1\nНедавние — песен: 0\nВечер у костра — песен: 3\n");

    o = run({"set", "remove", dir, "Вечер у костра", "1"});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    EXPECT_EQ(o.out, "Из сборника «Вечер у костра» убрана песня «КИНО - ПАЧКА СИГАРЕТ».\n");
    EXPECT_EQ(run({"set", "show", dir, "Вечер у костра"}).out, "1. КИНО - ЗВЕЗДА\n2. КИНО - ПАЧКА СИГАРЕТ\n");
    o = run({"set", "show", dir, "Недавние"});
    EXPECT_EQ(o.code, cli::kSuccess);
    EXPECT_EQ(o.err, "В сборнике нет песен.\n");
}

// Code 2 is wrong use, and those cases carry the help pointer inside their expected text. Code 1
// cases fail on the catalogue's data: unknown names, the program's own set, and names over 100
// characters or with characters outside Windows-1251. After all cases SetList.xml holds exactly
// what the first add wrote.
TEST_F(CliFixture, SetCommandsSayWhatIsWrong)
{
    const std::string dir = catalogue.dir();
    ASSERT_EQ(run({"set", "add", dir, "Урок", "--group", "КИНО", "--song", "ЗВЕЗДА"}).code, cli::kSuccess);
    const std::string before = TempDir::read(catalogue.file("SetList.xml"));
    const struct {
        std::vector<std::string> args;
        int code;
        std::string err;
    } cases[] = {
        {{"set"}, 2, "set: нужно действие list, show, add, remove или export.\nСправка: strumbook-cli --help"},
        {{"set", "play", dir}, 2, "set: неизвестное действие play.\nСправка: strumbook-cli --help"},
        {{"set", "show", dir, "Урок", "лишний"}, 2, "set show: нужно НАЗВАНИЕ сборника.\nСправка: strumbook-cli --help"},
        {{"set", "remove", dir, "Урок", "первая"}, 2,
         "set remove: ПОЗИЦИЯ — номер песни в сборнике, начиная с 1.\nСправка: strumbook-cli --help"},
        {{"set", "add", dir, "Урок", "--group", "КИНО"}, 2, "set add: нужны --group и --song.\nСправка: strumbook-cli --help"},
        {{"set", "export", dir, "Урок", "--format", "doc", "--out", "x"}, 2,
         "set export: --format бывает txt, chordpro или pdf.\nСправка: strumbook-cli --help"},
        {{"set", "show", dir, "Репетиция"}, 1, "нет сборника «Репетиция»."},
        {{"set", "remove", dir, "Урок", "2"}, 1, "в сборнике «Урок» нет песни под номером 2: песен в нём 1."},
        {{"set", "remove", dir, "Недавние", "1"}, 1, "сборник «Недавние» ведёт сама программа."},
        {{"set", "add", dir, "Урок", "--group", "ДДТ", "--song", "ОСЕНЬ"}, 1, "в каталоге нет группы «ДДТ»."},
        {{"set", "add", dir, "Урок", "--group", "КИНО", "--song", "ОСЕНЬ"}, 1, "в группе «КИНО» нет песни «ОСЕНЬ»."},
        {{"set", "add", dir, "недавние", "--group", "КИНО", "--song", "ЗВЕЗДА"}, 1,
         "в сборник «Недавние» песни добавляет только программа."},
        {{"set", "add", dir, "Урок ♫", "--group", "КИНО", "--song", "ЗВЕЗДА"}, 1,
         "В названии сборника есть знаки, которых нет в кодировке Windows-1251."},
        {{"set", "add", dir, std::string(101, 'x'), "--group", "КИНО", "--song", "ЗВЕЗДА"}, 1,
         "Название сборника длиннее 100 знаков."},
    };
    for (const auto& c : cases) {
        const Outcome o = run(c.args);
        EXPECT_EQ(o.code, c.code) << c.err;
        EXPECT_EQ(o.err, "strumbook-cli: " + c.err + "\n");
    }
    EXPECT_EQ(TempDir::read(catalogue.file("SetList.xml")), before);
}

// A set change is refused while the lock is held and no set file is made, but "set list" only
// reads and goes ahead.
TEST_F(CliFixture, SetChangesWaitForTheRunningProgramButShowingDoesNot)
{
    const std::string dir = catalogue.dir();
    store::CatalogueLock held(dir);
    ASSERT_TRUE(held.Held());
    Outcome o = run({"set", "add", dir, "Урок", "--group", "КИНО", "--song", "ЗВЕЗДА"});
    EXPECT_EQ(o.code, cli::kFailure);
    EXPECT_EQ(o.err, "strumbook-cli: каталог «" + dir + "» открыт программой Strumbook; закройте её и повторите.\n");
    EXPECT_FALSE(std::filesystem::exists(catalogue.file("SetList.xml")));
    o = run({"set", "list", dir});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
}

// ПАЧКА СИГАРЕТ is added first, then КУКУШКА. Text export writes the set name, then each song as
// "N. GROUP - TITLE" followed by its text with LF lines. ChordPro files get their two-digit
// position as a prefix, "01 " and "02 ". The PDF holds a title page, contents and one page of
// songs, counted as in the group export.
TEST_F(CliFixture, SetExportsInSetOrderAsTextChordProFolderAndPdf)
{
    const std::string dir = catalogue.dir();
    for (const char* title : {"ПАЧКА СИГАРЕТ", "КУКУШКА"})
        ASSERT_EQ(run({"set", "add", dir, "Урок", "--group", "КИНО", "--song", title}).code, cli::kSuccess);

    const std::string txt = files.file("lesson.txt");
    Outcome o = run({"set", "export", dir, "урок", "--format", "txt", "--out", txt});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    EXPECT_EQ(o.out, "Записан файл «" + txt + "»: песен 2.\n");
    EXPECT_EQ(TempDir::read(txt), "Урок\n\n1. КИНО - ПАЧКА СИГАРЕТ\n\nEm\nЯ сижу\n\n2. КИНО - КУКУШКА\n\nПесен ещё\n");

    const std::string folder = files.file("lesson");
    o = run({"set", "export", dir, "Урок", "--format", "chordpro", "--out", folder});
    EXPECT_EQ(o.out, "Записано файлов: 2 в папку «" + folder + "».\n");
    EXPECT_EQ(TempDir::read(folder + "/02 КУКУШКА.cho"), "{title: КУКУШКА}\n{subtitle: КИНО}\n{artist: КИНО}\nПесен ещё\n");
    EXPECT_TRUE(std::filesystem::exists(folder + "/01 ПАЧКА СИГАРЕТ.cho"));

    const std::string pdf = files.file("lesson.pdf");
    o = run({"set", "export", dir, "Урок", "--format", "pdf", "--out", pdf});
    EXPECT_EQ(o.out, "Записан песенник «" + pdf + "»: песен 2.\n");
    const std::string bytes = TempDir::read(pdf);
    EXPECT_TRUE(bytes.starts_with("%PDF-"));
    size_t pages = 0; // title page, contents, the two short songs sharing a page
    for (size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        pages += bytes.compare(at, 12, "/Type /Pages") != 0;
    EXPECT_EQ(pages, 3u);
}

} // namespace

namespace {

// A set file that cannot be read fails both the reading and the changing set command, with the
// message naming the file. The file stays byte for byte as it was.
TEST_F(CliFixture, ADamagedSetFileFailsTheSetCommandsAndStaysAsItWas)
{
    const std::string file = catalogue.file("SetList.xml");
    TempDir::write(file, "<DATAPACKET>");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"set", "list", catalogue.dir()}, {"set", "add", catalogue.dir(), "Урок", "--group", "КИНО", "--song", "ЗВЕЗДА"}}) {
        const Outcome o = run(args);
        EXPECT_EQ(o.code, cli::kFailure);
        EXPECT_TRUE(o.err.starts_with("strumbook-cli: ") && o.err.find(file) != std::string::npos) << o.err;
    }
    EXPECT_EQ(TempDir::read(file), "<DATAPACKET>");
}

} // namespace

namespace {

// What a program killed while it ran leaves: the catalogue's files as they were, and its journal
// of a new group, a new set with a song and a song's capo.
void crashedProgram(const TempDir& catalogue, const TempDir& crashed)
{
    // program is destroyed when the function returns, after its files have been linked and its
    // journal copied.
    store::Catalogue program;
    program.AppDir = catalogue.dir();
    ASSERT_FALSE(store::OpenForStart(program, edit::ReplayCommand).failure);
    program.ClientDataSet1.Insert();
    program.ClientDataSet1.FieldByName("Groop").SetAsString(cp("ДДТ"));
    program.ClientDataSet1.Post();
    // Create reports an error as text, so an empty string means the set was made.
    ASSERT_EQ(program.Sets().Create(cp("Вечер")), "");
    program.Sets().Add(cp("Вечер"), {cp("КИНО"), cp("ЗВЕЗДА")});
    store::PlayState capo;
    capo.capo = 3;
    program.Play().Set(cp("КИНО"), cp("КУКУШКА"), capo);
    for (const char* name : {store::kGroupsFile, store::kSongsFile, store::kAlbumsFile})
        std::filesystem::create_hard_link(catalogue.file(name), crashed.file(name));
    std::filesystem::copy_file(catalogue.file(store::kJournalFile), crashed.file(store::kJournalFile));
}

// Each command runs on its own fresh crashed folder, built from a source with only КИНО in its
// groups file. Each must take in the journal before its own work: "set remove" on "Вечер" needs
// the set the journal holds, since no set file is linked over. The set and capo 3 end up in their
// files whatever the command changed. Rename leaves ЗВЕРИ and ДДТ, merge and delete leave КИНО,
// and the other commands leave both.
TEST_F(CliFixture, EveryWritingCommandTakesInWhatACrashedProgramJournalledFirst)
{
    const std::vector<std::vector<std::string>> commands = {
        {"group", "rename", "КИНО", "Звери"},
        {"group", "merge", "ДДТ", "КИНО"},
        {"group", "delete", "ДДТ"},
        {"song", "move", "КИНО", "ПАЧКА СИГАРЕТ", "ДДТ"},
        {"set", "add", "Урок", "--group", "КИНО", "--song", "КУКУШКА"},
        {"set", "remove", "Вечер", "1"},
    };
    for (const std::vector<std::string>& command : commands) {
        TempDir source, crashed;
        WriteGroups(source.file(store::kGroupsFile), {"КИНО"});
        for (const char* name : {store::kSongsFile, store::kAlbumsFile})
            std::filesystem::copy_file(catalogue.file(name), source.file(name));
        crashedProgram(source, crashed);
        std::vector<std::string> args = command;
        // The catalogue folder goes after the command and its action, where every command here
        // takes it.
        args.insert(args.begin() + 2, crashed.dir());
        const Outcome o = run(args);
        SCOPED_TRACE(args[0] + " " + args[1]);
        ASSERT_EQ(o.code, cli::kSuccess) << o.err;
        EXPECT_FALSE(std::filesystem::exists(crashed.file(store::kJournalFile)));
        // The set and the capo the program made are in their files, whatever the command did.
        EXPECT_NE(TempDir::read(crashed.file(store::kSetListFile)).find("Вечер"), std::string::npos);
        EXPECT_NE(TempDir::read(crashed.file(store::kPlaySettingsFile)).find("Capo=\"3\""), std::string::npos);
        const std::vector<std::string> groups = ReadRows(crashed.file(store::kGroupsFile));
        if (args[1] == "rename")
            EXPECT_EQ(groups, (std::vector<std::string>{"ЗВЕРИ", "ДДТ"}));
        else if (args[1] == "merge" || args[1] == "delete")
            EXPECT_EQ(groups, (std::vector<std::string>{"КИНО"}));
        else
            EXPECT_EQ(groups, (std::vector<std::string>{"КИНО", "ДДТ"}));
    }
}

// A lock taken with a holder and a command label makes the refusal name that command and the
// holder's process id. The test holds the lock itself, so the id is its own getpid().
TEST_F(CliFixture, ARefusedCommandSaysWhichCommandHoldsTheCatalogue)
{
    store::CatalogueLock held(catalogue.dir(), store::Holder::Import, "strumbook-cli group rename");
    ASSERT_TRUE(held.Held());
    const Outcome o = run({"set", "add", catalogue.dir(), "Урок", "--group", "КИНО", "--song", "ЗВЕЗДА"});
    EXPECT_EQ(o.code, cli::kFailure);
    EXPECT_EQ(o.err, "strumbook-cli: каталог «" + catalogue.dir()
                         + "» занят: в него пишет команда strumbook-cli group rename (процесс "
                         + std::to_string(::getpid()) + "); дождитесь её конца и повторите.\n");
}

// A link planted at the name an export writes is replaced; the file it points to stays as it was.
TEST_F(CliFixture, ExportsNeverWriteThroughALinkAtTheirName)
{
    // The set exports below need a set to exist.
    ASSERT_EQ(run({"set", "add", catalogue.dir(), "Урок", "--group", "КИНО", "--song", "ЗВЕЗДА"}).code, cli::kSuccess);
    const std::string victim = put("someone-elses.txt", "kept");
    const std::vector<std::vector<std::string>> exports = {
        {"export", catalogue.dir(), "--group", "КИНО", "--format", "pdf", "--out"},
        {"set", "export", catalogue.dir(), "Урок", "--format", "pdf", "--out"},
        {"set", "export", catalogue.dir(), "Урок", "--format", "txt", "--out"},
    };
    // args is a copy, so push_back adds the path to this round only.
    for (std::vector<std::string> args : exports) {
        const std::string out = files.file("out");
        // Each round clears what the last round left at out and puts a symlink to victim there.
        std::filesystem::remove(out);
        std::filesystem::create_symlink(victim, out);
        args.push_back(out);
        const Outcome o = run(args);
        EXPECT_EQ(o.code, cli::kSuccess) << o.err;
        // The victim still reads "kept", and out is now a file of its own rather than the link.
        EXPECT_EQ(TempDir::read(victim), "kept") << args[0] << " " << args[3];
        EXPECT_FALSE(std::filesystem::is_symlink(out)) << args[0] << " " << args[3];
    }
}

// Catalogue data that the command line prints, in sets too, never drives the terminal; a group
// name with a control character is refused, and spaces around a name go.
TEST_F(CliFixture, SetsPrintNamesEscapedAndGroupNamesAreTrimmedAndCleanOnly)
{
    // A group and song whose stored names hold ESC and BEL can be added to a set by those exact
    // names, and the set messages print them as \x escapes. A rename to a name with control
    // characters is refused. A name with spaces around it is trimmed and uppercased to "КИНО", and
    // a blank name is refused as empty.
    WriteGroups(catalogue.file(store::kGroupsFile), {"КИ\x1BНО"});
    WriteSongs(catalogue.file(store::kSongsFile), {{"КИ\x1BНО", "ЗВЕ\x07ЗДА", "А", "Рок", "1989", "Am\r\n"}});
    Outcome o = run({"set", "add", catalogue.dir(), "Урок", "--group", "КИ\x1BНО", "--song", "ЗВЕ\x07ЗДА"});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    EXPECT_EQ(o.out, "Создан сборник «Урок».\nВ сборник «Урок» добавлена песня «КИ\\x1BНО - ЗВЕ\\x07ЗДА»: песен в нём 1.\n");
    o = run({"set", "show", catalogue.dir(), "Урок"});
    EXPECT_EQ(o.out, "1. КИ\\x1BНО - ЗВЕ\\x07ЗДА\n");
    o = run({"group", "rename", catalogue.dir(), "КИ\x1BНО", "A\x1B]0;X\x07"});
    EXPECT_EQ(o.code, cli::kFailure);
    EXPECT_EQ(o.err, "strumbook-cli: в названии группы есть недопустимые знаки.\n");
    o = run({"group", "rename", catalogue.dir(), "КИ\x1BНО", "  Кино  "});
    EXPECT_EQ(o.code, cli::kSuccess) << o.err;
    EXPECT_EQ(ReadRows(catalogue.file(store::kGroupsFile)), std::vector<std::string>{"КИНО"});
    o = run({"group", "rename", catalogue.dir(), "КИНО", "   "});
    EXPECT_EQ(o.err, "strumbook-cli: пустое название группы.\n");
}

// The message for a damaged set file starts with the prefix, names the file and says it is left as
// it is, before the reader's own words.
TEST_F(CliFixture, ADamagedSetFileIsToldInRussianBeforeTheReadersWords)
{
    const std::string file = catalogue.file("SetList.xml");
    TempDir::write(file, "<DATAPACKET>");
    const Outcome o = run({"set", "list", catalogue.dir()});
    EXPECT_TRUE(o.err.starts_with("strumbook-cli: файл сборников «" + file + "» повреждён и оставлен как есть: "))
        << o.err;
}

} // namespace
