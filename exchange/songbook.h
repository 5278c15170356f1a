#pragma once
// The page layout of a group's songbook: a title page, the contents with page numbers, and the
// songs packed on pages. Plain layout in character cells of a monospaced font; a painter draws it.

#include "song/record.h"

#include <string>
#include <vector>

namespace exchange {

// The text area of a page in character cells.
struct PageGeometry {
    int columns = 80;
    int rows = 60;
    // The cells one chord diagram takes at the end of each song; 0 rows: no diagrams.
    int diagramColumns = 0;
    int diagramRows = 0;
};

struct SongbookLine {
    enum class Kind {
        Heading,  // "Содержание", a song's title: bold
        Info,     // a song's album and year
        Chords,   // a chord line (or its continuation): bold
        Lyrics,   // any other line of a text
        Contents, // a title, dots and its page number
        Diagrams, // a row of chord diagrams: their chords parted by spaces; the rows it spans follow, empty
    };
    Kind kind = Kind::Lyrics;
    std::string text; // 1251, at most `columns` characters, tabs widened to spaces
    // Diagrams: the song writes B natural as H and B flat as B.
    bool germanNotation = false;
};

struct SongbookPage {
    enum class Kind { Title, Contents, Song };
    Kind kind = Kind::Song;
    int number = 0; // from 1, the title page included
    std::vector<SongbookLine> lines; // for the title page: the group's name
};

struct Songbook {
    std::vector<SongbookPage> pages;
    std::vector<int> firstPages; // each song's first page number
};

// How a song is played: its key moved by `shift` semitones, read in the shapes of a capo at fret `capo`.
struct Played {
    int shift = 0;
    int capo = 0;
};

// Lays out the songs in the order given (a group's in InListOrder, a set's in its own). A song follows the one before on
// its page, after an empty line, when all of it fits there, and starts a new page otherwise; a song
// longer than a page breaks between verses (at empty lines), a verse longer than a page between
// lines, and never between a chord line and the lyric line under it. A line wider than the page
// is laid out as the playing view lays it out (song/wrap.h): a chord row breaks with its lyric, the
// continuation indented. Album and year lines say "Альбом: " and "Год: " (left out when the song has
// none). With diagram cells in the geometry, the song's chords follow it as diagrams, in the order they
// first appear, a row of them never parted and the first row on the page of the song's last line.
// `played`, when given, holds how each song is played (by index): its text is printed moved by the
// shift and in the capo's shapes, with a line "Каподастр N" under the title.
// A group's songs in the main list's order of their titles, as its songbook prints them.
void InListOrder(std::vector<song::Song>& songs);

Songbook LayOutSongbook(const std::string& group, const std::vector<song::Song>& songs, PageGeometry geometry,
                        const std::vector<Played>& played = {});

} // namespace exchange
