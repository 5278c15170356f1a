#pragma once
// Finding songs by the words of their title, group and lyrics, across the whole catalogue.
// search/ has two parts: the matching (fold.h: which bytes make words and how letters fold;
// match.h: a query word against one song's names and lyrics; this header: the queries and their
// results) and the index (index.h), which lays the songs out once in the list's order (order/)
// and scans them for each query.
//
// Find reads the records as they are in memory at the moment of the query, so new, edited,
// deleted and installed songs are found (or no longer found) at once. For one query after another
// over unchanged songs (typing), search::Index (index.h) prepares titles and groups once and answers
// each query as Find would. All text is code page 1251 bytes.

#include "store/dataset.h"

#include <atomic>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace search {

// One song as the search reads it; the views borrow the records' bytes.
struct SongRef {
    std::string_view group;
    std::string_view title;
    std::string_view text;
};

// Which part of the songs a query looks at.
enum class Scope {
    TitlesAndGroups, // every query word in the title or the group
    Lyrics,          // songs found only with the lyrics' help, none of the above
    Everything,      // TitlesAndGroups followed by Lyrics
};

// Lyrics are searched only for a query of at least this many letters and digits in all.
inline constexpr std::size_t kLyricsMinLetters = 3;

// One song found. The group and title borrow the songs' bytes (for a table: valid until it
// changes), so that a query finding tens of thousands of songs copies no names.
struct Hit {
    std::size_t song = 0;     // index of the song among those searched (for a table: AllRecordValues)
    bool inLyrics = false;    // some query word occurs only in the lyrics
    std::string_view group;
    std::string_view title;
    // For a lyrics hit: the matching line, shortened around the match. Made when asked for, so
    // that a query finding tens of thousands of songs makes only the lines that are shown.
    std::string Line() const;
    // Where the match is in the song's lyrics, which the hit borrows as it borrows its names.
    std::string_view text;
    std::size_t linePos = 0;
    std::size_t lineLen = 0;
};

// The query's words: letters and digits folded for case (Cyrillic and Latin) and ё/е; every other
// byte separates words.
std::vector<std::string> QueryWords(std::string_view query);

// Finds the songs in which every word of `query` starts a word of the title, the group or the
// lyrics (chord lines are not lyrics), in any order. Ordered: titles and groups before lyrics;
// then whole-word matches before prefixes, earlier matches first; then group and title in the
// main list's order. An empty query finds nothing. When `cancel` becomes true the search stops
// soon and returns what it has, which the caller then discards.
std::vector<Hit> Find(std::span<const SongRef> songs, std::string_view query, Scope scope = Scope::Everything,
                      const std::atomic<bool>* cancel = nullptr);

// Every record of a songs table, whatever group its link shows, in the engine's order. The views
// stay valid until the table changes.
std::vector<SongRef> SongsOf(const store::TClientDataSet& songs);

// Find over every record of a songs table.
std::vector<Hit> Find(const store::TClientDataSet& songs, std::string_view query, Scope scope = Scope::Everything,
                      const std::atomic<bool>* cancel = nullptr);

// A result as the window and the command line show it: "ГРУППА - НАЗВАНИЕ", then for a lyrics
// hit " — " and the line.
std::string HitText(const Hit& hit);

} // namespace search
