#pragma once
// Every word of the songs' lyric lines (chord lines are not lyrics), folded as query words are
// (fold.h), with the place where it first stands in each song. A query word's lyric matches are
// then read from the few words it starts instead of from every byte of every text, and come out
// exactly as the scan of the texts (BestInLyrics) finds them.
//
// The words of the songs as built stay as they are; Update follows later changes of single songs
// beside them (the songs' new numbers, and the words of the songs posted since), so that a copy
// to update costs a number per song, not the words again.

#include "search/change.h"
#include "search/match.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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

    // The songs a query word starts a lyric word of, each with its code: kept per song when many,
    // as a list of the songs when few.
    class Matches {
    public:
        uint32_t Code(size_t song) const;
        // f(song) for each song found, ascending.
        template <class F>
        void ForEach(F&& f) const
        {
            if (dense_) {
                for (size_t s = 0; s < codes_.size(); ++s)
                    if (codes_[s] != kNone)
                        f(s);
            } else {
                for (const uint32_t s : songs_)
                    f(s);
            }
        }

    private:
        friend class LyricsWords;
        bool dense_ = false;
        std::vector<uint32_t> songs_; // when few: the songs, ascending
        std::vector<uint32_t> codes_; // per song when many, else per song of songs_
    };
    // Per song, where the folded query word first starts a lyric word as that whole word, else
    // where it first starts one at all (as BestInLyrics).
    Matches Match(std::string_view word) const;
    // The same as codes for Decode, one per song.
    std::vector<uint32_t> Find(std::string_view word) const;

    // The songs changed by `changes`, in their order; textOf gives the lyrics of each song as
    // they all left them.
    void Update(std::span<const SongChange> changes, const std::function<std::string_view(size_t)>& textOf);
    // How many songs' words Update has read since the build.
    size_t Updated() const { return updated_; }
    // The memory the index holds, in bytes.
    size_t Bytes() const;

private:
    // The words of the songs as built: numbered 0..songs-1 then, "built numbers".
    struct Built {
        std::string vocabulary;       // the distinct words, sorted, one after another
        std::vector<uint32_t> wordAt; // per word and one past: where it starts in vocabulary
        std::vector<uint32_t> postAt; // per word and one past: where its songs start in posts
        // Per word, its songs ascending: the song's distance from the one before and the word's
        // first place in it, each as a variable-length number.
        std::vector<uint8_t> posts;
    };
    // A song posted since the build: its words, sorted, each with its first place.
    struct Posted {
        uint32_t song = 0;
        std::vector<std::pair<std::string, uint32_t>> words;
    };
    void removeSong(size_t song);
    void forget(size_t song);

    size_t songs_ = 0;
    bool complete_ = false;
    std::shared_ptr<const Built> built_;
    std::vector<uint32_t> songOfBuilt_; // per built number: its song now, kNone when gone; empty: the same
    std::vector<Posted> posted_;
    size_t updated_ = 0;
};

} // namespace search
