#pragma once
// Matching a query word against one song's names and lyrics: where it starts a word, whether it
// is that whole word, and the line a lyrics hit shows. Find and the index (index.h) ask these for
// every song they look at; the words come folded (fold.h), as QueryWords gives them.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace search::detail {

inline constexpr size_t npos = std::string_view::npos;

// Where a query word occurs: the first whole-word occurrence, else the first prefix one.
struct Occurrence {
    size_t pos = npos;
    bool whole = false;
    bool found() const { return pos != npos; }
};

// The word `w` in a folded name (its letters folded, 0 between words). Inline: the index's scan
// asks it for nearly every title it reads.
inline Occurrence BestInFolded(std::string_view t, std::string_view w)
{
    const char w0 = w[0];
    const size_t len = w.size();
    Occurrence first;
    for (size_t i = 0; i + len <= t.size(); ++i) {
        if (t[i] != w0 || (i > 0 && t[i - 1]) || std::memcmp(t.data() + i + 1, w.data() + 1, len - 1) != 0)
            continue;
        if (i + len == t.size() || !t[i + len])
            return {i, true};
        if (!first.found())
            first = {i, false};
    }
    return first;
}

// A query word prepared for scanning long texts: the values (byte | 0x20) that every spelling of
// its first and last letter has, so that sixteen bytes are tested at once for both.
struct Needle {
    std::string word;
    uint8_t first[3] = {};
    uint8_t last[3] = {};
    bool wide = true; // the anchors cover every spelling

    explicit Needle(std::string w);
};

// The needle in the lyric lines of `t` (chord lines are not lyrics), which are not folded.
Occurrence BestInLyrics(std::string_view t, const Needle& n);

// The line holding a match of `len` bytes at `pos`, without its outer blanks, cut to about 60
// bytes around the match at word boundaries, with an ellipsis where it was cut.
std::string ShownLine(std::string_view t, size_t pos, size_t len);

} // namespace search::detail
