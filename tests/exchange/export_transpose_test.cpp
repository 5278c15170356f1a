// The exports and the transposition that the windows and the command line both call.

#include "exchange/export.h"
#include "exchange/transpose.h"
#include "store/datapacket.h"

#include "common/temp_dir.h"
#include "exchange_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

song::Song song(const std::string& title, const std::string& text)
{
    return {cp1251("КИНО"), cp1251(title), cp1251("Звезда по имени Солнце"), cp1251("Рок"), "1989", cp1251(text)};
}

TEST(ExportSongs, OneFileASongNamedByTitleInTheChosenForm)
{
    TempDir dir;
    const std::vector<song::Song> songs = {song("ЗВЕЗДА", "Am    C\r\nБелый снег\r\n"), song("ЗВЕЗДА", "C\r\n"),
                                                  song("А/Б", "Dm\r\n")};
    exchange::ExportSongs(dir.dir(), songs, exchange::SongFormat::ChordPro);
    EXPECT_EQ(TempDir::read(dir.file("ЗВЕЗДА.cho")),
              "{title: ЗВЕЗДА}\n{subtitle: КИНО}\n{artist: КИНО}\n{album: Звезда по имени Солнце}\n{year: 1989}\n{key: Am}\n[Am]Белый [C]снег\n");
    EXPECT_EQ(TempDir::read(dir.file("ЗВЕЗДА (2).cho")), exchange::ChordProFileBytes(songs[1]));
    EXPECT_EQ(TempDir::read(dir.file("А_Б.cho")), exchange::ChordProFileBytes(songs[2]));

    const std::string folder = dir.file("text");
    fs::create_directory(folder);
    exchange::ExportSongs(folder, songs, exchange::SongFormat::Text);
    EXPECT_EQ(TempDir::read(folder + "/ЗВЕЗДА.txt"), "Am    C\r\nБелый снег\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 3);
}

TEST(ExportSongs, AFileThatCannotBeWrittenIsListedAndTheOthersAreWritten)
{
    TempDir dir;
    fs::create_directory(dir.file("ЗВЕЗДА.txt")); // a folder where the first file would go
    const std::vector<std::string> failed = exchange::ExportSongs(
        dir.dir(), {song("ЗВЕЗДА", "Am\r\n"), song("КУКУШКА", "C\r\n")}, exchange::SongFormat::Text);
    EXPECT_EQ(failed, std::vector<std::string>{"Не удалось создать файл \"" + dir.dir() + "ЗВЕЗДА.txt\"."});
    EXPECT_EQ(exchange::ExportFailuresText(failed),
              "Не записаны песни: 1.\nНе удалось создать файл \"" + dir.dir() + "ЗВЕЗДА.txt\".");
    EXPECT_EQ(TempDir::read(dir.file("КУКУШКА.txt")), "C\r\n");
}

TEST(ExportSongs, LongTitlesAreCutToTheLongestFileNameAtACharacterBoundary)
{
    TempDir dir;
    // 100 characters of three UTF-8 bytes each; the two "—" titles differ only past the cut.
    std::string dashes, dots, signs;
    for (int i = 0; i < 100; ++i) {
        dashes += "—";
        dots += "…";
        signs += "№";
    }
    const std::vector<song::Song> songs = {song(dashes, "1\r\n"), song(dashes.substr(0, 297) + "А", "2\r\n"),
                                           song(dots, "3\r\n"), song(signs, "4\r\n"), song("ЗВЕЗДА", "5\r\n")};
    EXPECT_TRUE(exchange::ExportSongs(dir.dir(), songs, exchange::SongFormat::Text).empty());
    std::string cut;
    for (int i = 0; i < 83; ++i) // 83 × 3 + ".txt" = 253 bytes; one more would pass 255
        cut += "—";
    std::string cutShorter;
    for (int i = 0; i < 82; ++i) // room for " (2).txt"
        cutShorter += "—";
    EXPECT_EQ(TempDir::read(dir.file(cut + ".txt")), "1\r\n");
    EXPECT_EQ(TempDir::read(dir.file(cutShorter + " (2).txt")), "2\r\n");
    EXPECT_EQ(TempDir::read(dir.file("ЗВЕЗДА.txt")), "5\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.dir()), {}), 5);
}

TEST(ExportSongs, ALinkAtANameIsReplacedAndItsTargetLeftAlone)
{
    TempDir dir, elsewhere;
    const std::string victim = elsewhere.file("victim.txt");
    TempDir::write(victim, "чужой файл");
    fs::create_symlink(victim, dir.file("ЯБЛОКО.txt"));
    fs::create_symlink(victim, dir.file("one.cho"));

    EXPECT_TRUE(exchange::ExportSongs(dir.dir(), {song("ЯБЛОКО", "Am\r\n")}, exchange::SongFormat::Text).empty());
    exchange::ExportSong(dir.file("one.cho"), song("ЯБЛОКО", "Am\r\n"), exchange::SongFormat::ChordPro);
    EXPECT_EQ(TempDir::read(victim), "чужой файл");
    for (const char* name : {"ЯБЛОКО.txt", "one.cho"}) {
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.file(name)))) << name;
        EXPECT_TRUE(TempDir::read(dir.file(name)).starts_with(std::string(name) == "one.cho" ? "{title" : "Am")) << name;
    }

    // A folder that is a link, or missing, or a file, takes no file at all.
    fs::create_directory_symlink(elsewhere.dir(), dir.file("link"));
    TempDir::write(dir.file("file"), "x");
    for (const char* name : {"link", "missing", "file"}) {
        try {
            exchange::ExportSongs(dir.file(name), {song("КУКУШКА", "C\r\n")}, exchange::SongFormat::Text);
            ADD_FAILURE() << name << " written";
        } catch (const store::FileWriteError& e) {
            EXPECT_EQ(e.UserText(), "Не удалось записать файлы в папку \"" + dir.file(name) + "\": это не папка.");
        }
    }
    EXPECT_FALSE(fs::exists(elsewhere.file("КУКУШКА.txt")));
}

// The text as it comes (UTF-8), moved two semitones up, and what comes back.
TEST(TransposeText, LinesTheMoveLeavesAloneKeepTheirOwnBytes)
{
    const struct {
        const char* in;
        int semitones;
        const char* out;
    } cases[] = {
        // A lyric line keeps what code page 1251 cannot hold; the chord lines move.
        {"Am  C\nБелый снег ♪\nG\n", 2, "Bm  D\nБелый снег ♪\nA\n"},
        // Line breaks as they were, the last line without one.
        {"Am\r\nля ♪\r\n\r\nDm", 2, "Bm\r\nля ♪\r\n\r\nEm"},
        // A line the move changes comes back through the code page.
        {"[Am]ля ♪\n", 2, "[Bm]ля ?\n"},
        // No move: every line is left alone, bytes that are not UTF-8 too.
        {"Am \xff\xfe\n♪", 0, "Am \xff\xfe\n♪"},
        {"Am\n", 12, "Am\n"},
        {"", 2, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exchange::TransposeText(c.in, c.semitones), c.out) << c.in;
}

} // namespace
