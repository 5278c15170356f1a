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

TEST(ExportSongs, AFileThatCannotBeWrittenStopsTheExportNamingIt)
{
    TempDir dir;
    const std::string folder = dir.file("missing");
    try {
        exchange::ExportSongs(folder, {song("ЗВЕЗДА", "Am\r\n"), song("КУКУШКА", "C\r\n")}, exchange::SongFormat::Text);
        FAIL() << "written";
    } catch (const store::FileWriteError& e) {
        EXPECT_EQ(e.UserText(), "Не удалось создать файл \"" + folder + "/ЗВЕЗДА.txt\".");
    }
    EXPECT_FALSE(fs::exists(folder));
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
