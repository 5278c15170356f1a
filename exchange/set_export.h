#pragma once
// A set's songs out of the catalogue: gathered in set order, and written as a numbered folder of
// files or one text file. The PDF songbook is painted by paint/ from the same songs.

#include "exchange/export.h"
#include "exchange/songbook.h"
#include "song/record.h"
#include "store/set_list.h"

#include <string>
#include <vector>

namespace store {
class TClientDataSet;
class PlaySettings;
}

namespace exchange {

// The set's songs as the songs table holds them (every record, linked or not), in set order; a song
// the table no longer has is left out and counted in `*missing` when given.
std::vector<song::Song> SetSongs(store::TClientDataSet& songs, const std::vector<store::SetSong>& set,
                                 int* missing = nullptr);

// How each song is played, as the playing view keeps it: what a set's songbook prints them in.
std::vector<Played> PlayedAsKept(const std::vector<song::Song>& songs, store::PlaySettings& settings);

// File names (UTF-8) numbered in set order: "01 ЗВЕЗДА.cho", with as many digits as the count needs
// (two at least), so that a folder listing keeps the set's order.
std::vector<std::string> SetFileNames(const std::vector<song::Song>& songs, const std::string& extension);

// Writes the songs into the existing `folder` under SetFileNames; stops at the first file that
// fails, throwing its store::FileWriteError.
void ExportSetFolder(const std::string& folder, const std::vector<song::Song>& songs, SongFormat format);

// The whole set as one UTF-8 text: its name, then each song headed "N. ГРУППА - НАЗВАНИЕ".
std::string SetTextFileBytes(const std::string& name, const std::vector<song::Song>& songs);

} // namespace exchange
