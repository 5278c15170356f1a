#pragma once
// Every word of the songs' lyric lines (chord lines are not lyrics), folded as query words are
// (fold.h), with the place where it first stands in each song. A query word's lyric matches are
// then read from the few words it starts instead of from every byte of every text, and come out
// exactly as the scan of the texts (BestInLyrics) finds them.

#include "search/match.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace search {

class LyricsWords {
public:
    // Where a word stands in one song: (place << 1) | 1 when it only starts a longer word.
    static constexpr uint32_t kNone = UINT32_MAX;
    static detail::Occurrence Decode(uint32_t code)
    {
        return code == kNone ? detail::Occurrence{} : detail::Occurrence{code >> 1, (code & 1) == 0};
    }

    // Songs 0..count-1, song i's lyrics given by textOf(i). When `stop` becomes true the build
    // ends early and the result is not Complete.
    LyricsWords(size_t count, const std::function<std::string_view(size_t)>& textOf,
                const std::atomic<bool>* stop = nullptr);

    bool Complete() const { return complete_; }
    size_t Songs() const { return songs_; }
    // Per song, where the folded query word first starts a lyric word as that whole word, else
    // where it first starts one at all (as BestInLyrics), as codes for Decode.
    std::vector<uint32_t> Find(std::string_view word) const;
    // The memory the index holds, in bytes.
    size_t Bytes() const;

private:
    size_t songs_ = 0;
    bool complete_ = false;
    std::string vocabulary_;       // the distinct words, sorted, one after another
    std::vector<uint32_t> wordAt_; // per word and one past: where it starts in vocabulary_
    std::vector<uint32_t> postAt_; // per word and one past: where its songs start in posts_
    // Per word, its songs ascending: the song's distance from the one before and the word's first
    // place in it, each as a variable-length number.
    std::vector<uint8_t> posts_;
};

} // namespace search
