#pragma once
// Songs in the XML formats of the free song-projection programs: OpenLyrics (read and written) and
// OpenSong (read). Files are UTF-8 XML; what they give is 1251 text in the catalogue's form.

#include "song/record.h"

#include <optional>
#include <string>
#include <string_view>

namespace exchange {

// What an XML song file says; every text is 1251, empty when the file does not say it.
struct XmlSong {
    std::string title, group, album, year;
    std::string text; // lines each ending with CR LF, chords over their lyrics
    int replaced = 0; // characters 1251 cannot hold, now '?'
};

// The file's XML formats, told by the root element and its namespace.
enum class XmlSongFormat { None, OpenLyrics, OpenSong };
XmlSongFormat XmlSongFormatOf(std::string_view bytes);

// An OpenLyrics file: the first title, the authors as the group, the first songbook as the album,
// the year it was released; the verses in their verse order (a chorus repeated after it was given
// in full is its heading line alone), parted by empty lines, chords over the syllables they stand
// at. Nothing for a file that is not OpenLyrics.
std::optional<XmlSong> ParseOpenLyrics(std::string_view bytes);

// An OpenSong file: title, author as the group, the lyrics with their "." chord lines, " " lyric
// lines, ";" comments and "[V1]" section marks (as headings such as "Куплет 1:").
std::optional<XmlSong> ParseOpenSong(std::string_view bytes);

// The song as an OpenLyrics 0.9 file (UTF-8): title, group as author, album as songbook, year as
// release, key; the text in verses at its empty lines, a verse opening with "Припев" a chorus whose
// repeats go to the verse order; chords as <chord> elements in international notation at their
// syllables. Reading it back gives the same song for texts whose verses are parted by one empty line.
std::string OpenLyricsFileBytes(const song::Song& song);

} // namespace exchange
