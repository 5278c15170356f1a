/*
 * Checks the song record helpers. FileStem turns a name into a file stem, putting _ in place of
 * slashes, backslashes and control bytes. Names are classed as ChordPro or song files by
 * extension, ignoring case. Values are cut to the width of their field.
 */
#include "song/codepage.h"
#include "song/record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SongRecord, NamesBecomeFileStemsWithoutPathsOrControlBytes)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {song::Utf8ToCp1251("ЗВЕЗДА"), song::Utf8ToCp1251("ЗВЕЗДА")},
        {"A/B", "A_B"},
        {"..\\..\\etc", ".._.._etc"},
        {"tab\there\x01", "tab_here_"},
        {"", "_"},
        {".", "_."},
        {"..", "_.."},
        {"...", "..."},
    };
    // An empty name, ".", and ".." get a leading _, while "..." stays as it is.
    for (const auto& [name, stem] : cases)
        EXPECT_EQ(song::FileStem(name), stem) << name;
}

TEST(SongRecord, SongFilesAreKnownByTheirExtension)
{
    const std::vector<std::tuple<std::string, bool, bool>> cases = {
        // name, ChordPro, song file
        {"a.cho", true, true},       {"A.CHOPRO", true, true}, {"x/y.Crd", true, true}, {"b.pro", true, true},
        {"c.txt", false, true},      {"C.TXT", false, true},   {"d.pdf", false, false}, {"cho", false, false},
        {".cho", false, false}, // a hidden file, not an extension
        {"e.txt.bak", false, false},
    };
    // A name that is only a dot and an extension, or whose last extension is not a song one, is
    // not a song file.
    for (const auto& [name, chordPro, songFile] : cases) {
        EXPECT_EQ(song::IsChordProName(name), chordPro) << name;
        EXPECT_EQ(song::IsSongFileName(name), songFile) << name;
    }
}

TEST(SongRecord, ValuesAreCutToTheirFieldsWidth)
{
    // The title field cuts at 100 bytes and the year at 4, while the text field keeps all 5000
    // bytes.
    EXPECT_EQ(song::CutToWidth(std::string(150, 'x'), song::kTitleField), std::string(100, 'x'));
    EXPECT_EQ(song::CutToWidth("19999", song::kYearField), "1999");
    EXPECT_EQ(song::CutToWidth(std::string(5000, 'x'), song::kTextField).size(), 5000u);
    EXPECT_EQ(song::UnknownAlbum(), song::Utf8ToCp1251("Неизвестный альбом"));
}

} // namespace
