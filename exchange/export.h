#pragma once
// Songs out of the catalogue: UTF-8 text and ChordPro files, and the songs of a group.

#include "song/record.h"

#include <string>
#include <string_view>
#include <vector>

namespace store {
class TClientDataSet;
}

namespace exchange {

// The song's text as UTF-8, line breaks as the text has them.
std::string TextFileBytes(std::string_view text);

// The song as a ChordPro file in UTF-8.
std::string ChordProFileBytes(const song::Song& song);

// Every song of `group` in the songs table (linked or not), in the table's order.
std::vector<song::Song> GroupSongs(store::TClientDataSet& songs, const std::string& group);

// File names (UTF-8, without folder) for the songs of one folder: the title with each character a
// file name cannot hold made "_", and " (2)", " (3)" ... after a name already given; a name longer
// than a file system takes (255 bytes) is cut at a character boundary.
std::vector<std::string> SongFileNames(const std::vector<song::Song>& songs, const std::string& extension);

// `head` + `stem` + `tail` (UTF-8) with the stem cut at a character boundary so that the whole
// name fits the 255 bytes a file system takes.
std::string FittedFileName(const std::string& head, const std::string& stem, const std::string& tail);

// The forms a song is exported in.
enum class SongFormat { Text, ChordPro, OpenLyrics };

// The extension a file of the format gets: ".txt", ".cho", ".xml".
std::string FormatExtension(SongFormat format);

// The bytes of the song's file in `format`.
std::string SongFileBytes(const song::Song& song, SongFormat format);

// Writes the song to `path` in `format` through the store's atomic writer; a symbolic link at
// `path` is replaced, its target left alone. Throws store::FileWriteError.
void ExportSong(const std::string& path, const song::Song& song, SongFormat format);

// Writes the songs into `folder`, one file each, named by SongFileNames with the format's
// extension. A file that fails does not stop the others: returns the failures' messages (UTF-8), in
// order. Throws store::FileWriteError when `folder` is not a folder (a symbolic link is not one).
std::vector<std::string> ExportSongs(const std::string& folder, const std::vector<song::Song>& songs, SongFormat format);

// "Не записаны песни: N." and the failures, a line each.
std::string ExportFailuresText(const std::vector<std::string>& failed);

} // namespace exchange
