/*
 * Drives the import path over files written into a temporary folder: ImportFiles reads each file,
 * decides its group and title, and files it into a CatalogueFolder that starts with one group, one
 * song and one album, returning counts, refusals and notes that ImportReportText turns into the
 * user's report. Each test writes its inputs with Files::put, runs the import, and reads catalogue
 * rows back only after closing the tables. ExpandSources and ReadSongFile are also tested alone,
 * for how a folder is listed and how one file is read or refused.
 */
#include "exchange/import.h"
#include "store/play_settings.h"

#include "exchange_fixture.h"
#include "maintenance/maintenance_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using exchange::ImportFiles;
using exchange::ImportOptions;
using exchange::ImportReport;

// A file of the test folder, written from UTF-8 text as the given bytes.
struct Files {
    TempDir dir;
    // Writes the bytes under name in the test folder and returns the full path; a name with a
    // folder part needs that folder made first.
    std::string put(const std::string& name, const std::string& bytes)
    {
        TempDir::write(dir.file(name), bytes);
        return dir.file(name);
    }
};

// Text of the catalogue's one song; an imported file whose converted text equals it is a
// duplicate.
const char* kCatalogueSong = "Am\r\nБелый снег\r\n";

struct ImportFixture : testing::Test {
    // The catalogue starts with group КИНО, the song ЗВЕЗДА on album Альбом of 1989, and that
    // album's record.
    CatalogueFolder cat{{"КИНО"},
                        {{"КИНО", "ЗВЕЗДА", "Альбом", "Рок", "1989", kCatalogueSong}},
                        {{"КИНО", "Альбом", "1989"}}};
    Files in;

    ImportReport import(const std::vector<std::string>& paths, ImportOptions options = {})
    {
        return ImportFiles(cat.cat, paths, options);
    }
};

TEST_F(ImportFixture, InstallerRulesDecideEachSong)
{
    // Same group, title and text: skipped. Same title, other text: a version. New group: added with its album.
    const std::string same = in.put("same.cho", "{title: Звезда}\n{artist: кино}\n{album: Альбом}\n{year: 1989}\n"
                                                "[Am]Белый снег\n");
    // Same title, other text: stored as a version, with album and year unknown and the year
    // written 0000.
    const std::string other = in.put("other.cho", "{title: Звезда}\n{artist: Кино}\n[C]Серый лёд\n");
    const std::string fresh = in.put("fresh.chopro", "{t: Кукушка}\n{artist: Кино}\n{album: Чёрный альбом}\n"
                                                     "{year: 1990}\nПесен ещё ненаписанных\n");
    // The group is not in the catalogue yet and is added; key is a handled directive, so dropped
    // stays empty.
    const std::string group = in.put("group.pro", "{title: Ветер}\n{artist: ДДТ}\n{key: Am}\nтекст\n");

    const ImportReport r = import({same, other, fresh, group});
    EXPECT_EQ(r.total, 4);
    EXPECT_EQ(r.imported, 3);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_TRUE(r.dropped.empty());
    cat.closeTables();
    EXPECT_EQ(cat.groups(), (std::vector<std::string>{"КИНО", "ДДТ"}));
    // Album rows are group|album|year; only the fresh file names a new album, so one record is
    // added.
    EXPECT_EQ(cat.albums(), (std::vector<std::string>{"КИНО|Альбом|1989", "КИНО|Чёрный альбом|1990"}));
    EXPECT_EQ(cat.songs(), (std::vector<std::string>{
                               "КИНО|ЗВЕЗДА|Альбом|Рок|1989|Am\r\nБелый снег\r\n",
                               "КИНО|ЗВЕЗДА VER.1|Неизвестный альбом|Неизвестно|0000|C\r\nСерый лёд\r\n",
                               "КИНО|КУКУШКА|Чёрный альбом|Неизвестно|1990|Песен ещё ненаписанных\r\n",
                               "ДДТ|ВЕТЕР|Неизвестный альбом|Неизвестно|0000|текст\r\n"}));
}

TEST_F(ImportFixture, PlainTextTakesItsTitleFromTheFileNameAndTheGivenGroup)
{
    // The text is in another code page than the catalogue; the file name without its extension
    // becomes the upper-cased title, and the option gives the group.
    const std::string file = in.put("Город золотой.txt", cp866("Над небом голубым\nЕсть город золотой"));
    ImportOptions options;
    options.group = cp("аквариум");
    const ImportReport r = import({file}, options);
    EXPECT_EQ(r.imported, 1);
    cat.closeTables();
    // The last line gets a CRLF although the file ended without a newline.
    EXPECT_EQ(cat.songs().back(), "АКВАРИУМ|ГОРОД ЗОЛОТОЙ|Неизвестный альбом|Неизвестно|0000|"
                                  "Над небом голубым\r\nЕсть город золотой\r\n");
    // A song naming no album adds no album record: the dialogs never list the unknown album.
    EXPECT_EQ(cat.albums().size(), 1u);
}

TEST_F(ImportFixture, RefusedFilesAddNothingAndAreReportedWithTheirReasons)
{
    // The length is given so the zero bytes stay in the string instead of ending it.
    const std::string binary = in.put("picture.txt", std::string("\x89PNG\r\n\x1A\n\0\0\0", 11));
    // Only blanks and line ends count as an empty file.
    const std::string empty = in.put("empty.txt", "  \r\n\r\n");
    // A ChordPro file naming a new group but holding no song: the group must not appear.
    const std::string noSong = in.put("nosong.cho", "{title: Пусто}\n{artist: Новая группа}\n{key: C}\n");
    // No artist, no group option and no ask callback, so this file has no group.
    const std::string groupless = in.put("nogroup.cho", "{title: Ничья}\nтекст\n");
    const std::string good = in.put("good.cho", "{title: Хорошая}\n{artist: Кино}\nтекст\n");
    const std::string missing = in.dir.file("missing.txt");

    const ImportReport r = import({binary, empty, noSong, groupless, good, missing});
    EXPECT_EQ(r.total, 6);
    EXPECT_EQ(r.imported, 1);
    // The missing path is reported first though given last; the others follow in the order given.
    EXPECT_EQ(exchange::ImportReportText(r),
              "Импортировано: 1 из 6. пропущено совпадений 0.\n\n"
              "Не импортированы:\n"
              "missing.txt: нет такого файла или папки\n"
              "picture.txt: не текстовый файл\n"
              "empty.txt: пустой файл\n"
              "nosong.cho: пустой файл\n"
              "nogroup.cho: не указана группа");
    cat.closeTables();
    EXPECT_EQ(cat.groups(), std::vector<std::string>{"КИНО"});
    // The catalogue's own song plus the one good file; the refused file's new group was never
    // added.
    EXPECT_EQ(cat.songs().size(), 2u);
}

TEST_F(ImportFixture, AGroupIsAskedOnceForAllFilesThatNameNone)
{
    const std::string a = in.put("a.txt", "один");
    const std::string b = in.put("b.txt", "два");
    const std::string named = in.put("c.cho", "{artist: Кино}\nтри\n");
    int asked = 0;
    ImportOptions options;
    // The callback counts how often the import asks.
    options.askGroup = [&asked]() -> std::optional<std::string> {
        ++asked;
        return cp("Новая");
    };
    EXPECT_EQ(import({a, b, named}, options).imported, 3);
    // Two files lack a group, yet the question is asked once and its answer used for both.
    EXPECT_EQ(asked, 1);
    cat.closeTables();
    EXPECT_EQ(cat.groups(), (std::vector<std::string>{"КИНО", "НОВАЯ"}));

    // Everyone names a group: no question.
    CatalogueFolder other{{}, {}, {}};
    asked = 0;
    ImportFiles(other.cat, {named}, options);
    EXPECT_EQ(asked, 0);
}

TEST_F(ImportFixture, AnAskCancelledRefusesTheGrouplessFiles)
{
    const std::string a = in.put("a.txt", "один");
    ImportOptions options;
    // Returning no value stands for a cancelled question.
    options.askGroup = []() -> std::optional<std::string> { return std::nullopt; };
    const ImportReport r = import({a}, options);
    EXPECT_EQ(r.imported, 0);
    ASSERT_EQ(r.refused.size(), 1u);
    // The file is refused with the no-group reason, as when no way to get a group was given.
    EXPECT_EQ(r.refused[0].reason, exchange::kNoGroup);
}

TEST_F(ImportFixture, AFolderGivesItsSongFilesByNameButNotItsSubfolders)
{
    in.put("b.cho", "{artist: Кино}\nb\n");
    in.put("a.txt", "a");
    in.put("notes.odt", "x");
    in.put("c.xml", "<song><title>Т</title><lyrics>[V1]\n текст</lyrics></song>");
    // An XML file whose root element is not song.
    in.put("Groop.xml", "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"/>");
    std::filesystem::create_directory(in.dir.file("sub"));
    in.put("sub/c.txt", "c");
    std::vector<exchange::Refusal> refused;
    // Only a.txt, b.cho and c.xml remain, sorted by name; the .odt file, Groop.xml and everything
    // in sub are left out, and none of them counts as a refusal.
    const std::vector<std::string> files = exchange::ExpandSources({in.dir.dir()}, refused);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(std::filesystem::path(files[0]).filename(), "a.txt");
    EXPECT_EQ(std::filesystem::path(files[1]).filename(), "b.cho");
    EXPECT_EQ(std::filesystem::path(files[2]).filename(), "c.xml");
    EXPECT_TRUE(refused.empty());
}

TEST_F(ImportFixture, CharactersOutsideTheCodePageAreNamedInTheReport)
{
    // The music-note sign in the comment directive is not in code page 1251.
    const std::string file = in.put("song.cho", "{title: Песня}\n{artist: Кино}\n{c: ♪ соло}\nтекст\n");
    const ImportReport r = import({file});
    EXPECT_EQ(exchange::ImportReportText(r),
              "Импортировано: 1 из 1. пропущено совпадений 0.\n\n"
              "Символы «♪», которых нет в кодировке 1251, заменены похожими (?):\nsong.cho: ♪ → ?");
    cat.closeTables();
    // The comment directive's text becomes a plain line of the song, its note sign replaced by a
    // question mark.
    EXPECT_EQ(cat.songs().back(), "КИНО|ПЕСНЯ|Неизвестный альбом|Неизвестно|0000|? соло\r\nтекст\r\n");
}

TEST_F(ImportFixture, SharpAndFlatSignsAreStoredAsTheCataloguesChordsWriteThem)
{
    // Sharp and flat signs, once in inline chords and once in a plain chord line.
    const std::string pro = in.put("signs.cho", "{title: Знаки}\n{artist: Кино}\n[F♯m]Белый [B♭]снег\n");
    const std::string text = in.put("Знаки 2.txt", "F♯m    B♭/D\nБелый снег\n");
    ImportOptions options;
    options.group = cp("кино");
    const ImportReport r = import({pro, text}, options);
    EXPECT_EQ(exchange::ImportReportText(r), "Импортировано: 2 из 2. пропущено совпадений 0.");
    cat.closeTables();
    const std::vector<std::string> songs = cat.songs();
    // Index 0 is the catalogue's own song. Bb lands at column 6, over the letter after Белый and
    // its blank; in the text file each sign is one character replaced by one, so its columns stay.
    EXPECT_EQ(songs.at(1), "КИНО|ЗНАКИ|Неизвестный альбом|Неизвестно|0000|F#m   Bb\r\nБелый снег\r\n");
    EXPECT_EQ(songs.at(2), "КИНО|ЗНАКИ 2|Неизвестный альбом|Неизвестно|0000|F#m    Bb/D\r\nБелый снег\r\n");
}

TEST_F(ImportFixture, LongNamesAreCutToTheFieldWidths)
{
    // A 120-character title and a five-digit year.
    const std::string longTitle(120, 'x');
    const std::string file = in.put("long.cho", "{title: " + longTitle + "}\n{artist: Кино}\n{year: 19899}\nтекст\n");
    import({file});
    cat.closeTables();
    // The title is cut to 100 characters and the year to its first four, 19899 becoming 1989.
    EXPECT_EQ(cat.songs().back(), "КИНО|" + std::string(100, 'X') + "|Неизвестный альбом|Неизвестно|1989|текст\r\n");
}

// Russian letters of a UTF-8 text as KOI8-R bytes.
std::string koi8(const std::string& utf8Text)
{
    // Each byte of the cp1251 text at or above 0xC0 that occurs in order becomes 0xC0 plus its
    // position there; other bytes pass unchanged.
    const std::string order = cp1251("юабцдефгхийклмнопярстужвьызшэщчъЮАБЦДЕФГХИЙКЛМНОПЯРСТУЖВЬЫЗШЭЩЧЪ");
    std::string out = cp1251(utf8Text);
    for (char& c : out)
        if (const size_t at = order.find(c); at != std::string::npos && static_cast<unsigned char>(c) >= 0xC0)
            c = static_cast<char>(0xC0 + at);
    return out;
}

// A name of group, dash and title gives both parts, whether the dash is a hyphen, an en dash or an
// em dash between blanks; a tag before .txt names the encoding and is left out of the title.
TEST_F(ImportFixture, ATextFileNameGivesTheGroupAndTheTitleWithoutItsEncodingTag)
{
    const std::vector<std::string> files = {
        in.put("Кино - Кукушка.txt", "Белый снег"),
        in.put("ДДТ – Осень.utf8.txt", "Что такое осень"),
        in.put("Аквариум — Город золотой.koi8.txt", koi8("Над небом голубым")),
        in.put("Рок-н-ролл.cp1251.txt", cp1251("Рок-н-ролл мёртв")),
        in.put("без метки.txt", koi8("Ветер северный, ветер осенний")),
    };
    // Hyphens with no blanks round them do not split a name, so Рок-н-ролл takes the option's
    // group, as does the untagged file, whose KOI8-R bytes are still read as the right letters.
    ImportOptions options;
    options.group = cp("Сплин");
    EXPECT_EQ(import(files, options).imported, 5);
    cat.closeTables();
    const std::vector<std::string> songs = cat.songs();
    EXPECT_EQ(std::vector<std::string>(songs.begin() + 1, songs.end()),
              (std::vector<std::string>{
                  "КИНО|КУКУШКА|Неизвестный альбом|Неизвестно|0000|Белый снег\r\n",
                  "ДДТ|ОСЕНЬ|Неизвестный альбом|Неизвестно|0000|Что такое осень\r\n",
                  "АКВАРИУМ|ГОРОД ЗОЛОТОЙ|Неизвестный альбом|Неизвестно|0000|Над небом голубым\r\n",
                  "СПЛИН|РОК-Н-РОЛЛ|Неизвестный альбом|Неизвестно|0000|Рок-н-ролл мёртв\r\n",
                  "СПЛИН|БЕЗ МЕТКИ|Неизвестный альбом|Неизвестно|0000|Ветер северный, ветер осенний\r\n",
              }));
}

TEST_F(ImportFixture, TheReportNamesDroppedDirectivesAndAKeyTheChordsDisagreeWith)
{
    // a.cho names key C though the report finds Am from its chords, and carries a tempo directive
    // the import does not use; b.cho's key agrees with its chords.
    const std::string a = in.put("a.cho", "{title: А}\n{artist: Кино}\n{key: C}\n{capo: 2}\n{tempo: 90}\n"
                                         "[Am]Белый [Dm]снег, [E7]серый [Am]лёд\n");
    const std::string b = in.put("b.cho", "{title: Б}\n{artist: Кино}\n{key: Am}\n{capo: 3}\n[Am]Ля [E7]ля [Am]ля\n");
    EXPECT_EQ(exchange::ImportReportText(import({a, b})),
              "Импортировано: 2 из 2. пропущено совпадений 0.\n\n"
              "Пропущены директивы ChordPro: tempo.\n\n"
              "Тональность, указанная в файле, не совпадает с аккордами:\na.cho: указана C, по аккордам Am");
    // The capo goes into the song's play settings, which the playing view opens it with.
    EXPECT_EQ(cat.cat.Play().Find(cp("КИНО"), cp("А")).value_or(store::PlayState{}).capo, 2);
    EXPECT_EQ(cat.cat.Play().Find(cp("КИНО"), cp("Б")).value_or(store::PlayState{}).capo, 3);
}

TEST_F(ImportFixture, OnlyRegularFilesAreReadAndAFolderFollowsNoLinkOutOfIt)
{
    // A named pipe: opening it for reading waits until some process opens it for writing.
    const std::string pipe = in.dir.file("pipe.txt");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(in.dir.file("outside"));
    const std::string outside = in.put("outside/passwd", "root:x:0:0:root:/root:/bin/bash\n");
    std::filesystem::create_directory(in.dir.file("folder"));
    // A link inside the folder pointing to a file outside it; own.txt is the folder's only regular
    // file.
    std::filesystem::create_symlink(outside, in.dir.file("folder/passwd.txt"));
    in.put("folder/own.txt", "своя песня");
    ImportOptions options;
    options.group = cp("кино");

    // The import runs on another thread so a blocked open is noticed after five seconds instead of
    // hanging the test.
    auto running = std::async(std::launch::async, [&] { return import({pipe, in.dir.file("folder")}, options); });
    if (running.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // A writer's open and close lets a reader waiting on the pipe go.
        close(open(pipe.c_str(), O_WRONLY | O_NONBLOCK));
        FAIL() << "the import waited on a named pipe";
    }
    const ImportReport r = running.get();
    // Two sources are counted, the pipe, refused as no regular file, and own.txt; the link is
    // neither imported nor reported.
    EXPECT_EQ(exchange::ImportReportText(r), "Импортировано: 1 из 2. пропущено совпадений 0.\n\n"
                                             "Не импортированы:\npipe.txt: не обычный файл");
    cat.closeTables();
    // The title comes from own.txt, upper-cased.
    EXPECT_EQ(cat.songs().back(), "КИНО|OWN|Неизвестный альбом|Неизвестно|0000|своя песня\r\n");
}

TEST_F(ImportFixture, ControlCharactersOfAFileNameMakeNoPartOfTheTitle)
{
    // Each file name holds control bytes; the title keeps only its other characters, upper-cased.
    const struct {
        const char* name;
        const char* title;
    } cases[] = {
        {"\x1B]0;pwned\x07Звезда.txt", "]0;PWNEDЗВЕЗДА"},
        {"a\x01" "b.txt", "AB"},
        {"Группа\nкрови.txt", "ГРУППАКРОВИ"},
        {"\x7F\tКукушка\x1F.txt", "КУКУШКА"},
    };
    for (const auto& c : cases) {
        // A fresh folder for each case.
        Files files;
        const std::string file = files.put(c.name, "Am\n");
        exchange::Refusal refusal;
        const std::optional<exchange::SongFile> read = exchange::ReadSongFile(file, refusal);
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(utf8(read->song.title), c.title);
    }
}

TEST(ReadSongFile, AFolderIsUnreadable)
{
    TempDir dir;
    exchange::Refusal refusal;
    // A folder path is refused with the unreadable reason.
    EXPECT_FALSE(exchange::ReadSongFile(dir.dir(), refusal));
    EXPECT_EQ(refusal.reason, exchange::kUnreadable);
}

} // namespace
