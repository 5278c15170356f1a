#pragma once
// Songs in the XML formats of the free song-projection programs: OpenLyrics (read and written) and
// OpenSong (read). Files are UTF-8 XML; what they give is 1251 text in the catalogue's form.

#include "song/record.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

// What an XML song file says; every text is 1251, empty when the file does not say it.
struct XmlSong {
    std::string title, group, album, year;
    std::string text; // lines each ending with CR LF, chords over their lyrics
    int replaced = 0; // characters 1251 cannot hold, each counted once
    // Those characters once each and what stands for them (UTF-8), as the windows fit typed text.
    std::vector<std::string> lacking, lookAlikes;
    int capo = 0; // the capo an OpenSong file states (1 to 11), else 0
};

// Elements nested deeper than this make a file no song: a reader walks them, and hostile files nest
// tens of thousands deep.
inline constexpr int kMaxXmlDepth = 256;
inline constexpr const char* kTooDeep = "слишком глубокая вложенность элементов XML";

// The file's XML formats, told by the root element and its namespace.
enum class XmlSongFormat { None, OpenLyrics, OpenSong };
XmlSongFormat XmlSongFormatOf(std::string_view bytes);

// An OpenLyrics file: the first title, the authors as the group, the first songbook as the album,
// the year it was released; the verses in their verse order (a chorus repeated after it was given
// in full is its heading line alone), parted by empty lines, chords over the syllables they stand
// at; a <lines> element sung more than once ends with a note such as " (2 раза)"; chords written as
// a root and an interval structure (or a name of OpenLyrics 0.8) get their suffixes. Nothing for a
// file that is not OpenLyrics, or whose elements nest deeper than kMaxXmlDepth (`refusal`, UTF-8,
// then says so).
std::optional<XmlSong> ParseOpenLyrics(std::string_view bytes, std::string* refusal = nullptr);

// An OpenSong file: title, author as the group, the lyrics with their "." chord lines, " " lyric
// lines, ";" comments and "[V1]" section marks (as headings such as "Куплет 1:"), in the order its
// <presentation> names them (a section sung again is its heading alone; sections it leaves out follow),
// the "_" that stretch a syllable under a chord left out, and the capo.
std::optional<XmlSong> ParseOpenSong(std::string_view bytes, std::string* refusal = nullptr);

// The song as an OpenLyrics 0.9 file (UTF-8): title, group as author, album as songbook, year as
// release, key; the text in verses at its empty lines, a verse opening with "Припев" a chorus whose
// repeats go to the verse order; chords as <chord> elements with root, structure and bass at their
// syllables; a verse ending with a repeat note (" (2 раза)", " x2") a <lines repeat="2">. The file is
// valid by the published OpenLyrics 0.9 schema. Reading it back gives the same song for texts whose
// verses are parted by one empty line.
std::string OpenLyricsFileBytes(const song::Song& song);

} // namespace exchange
