#pragma once
// The songs prepared for searching many queries in a row, as one types: titles and groups folded
// once into one compact block (each distinct group once), with their places in the main list's
// order, so that a keystroke reads a few megabytes of packed bytes and sorts by numbers.
//
// An index is a snapshot: it borrows the songs' bytes (the lyrics, and the names it shows) and
// knows nothing of later changes. Whoever keeps one must build a new one whenever the table may
// have changed, as KeptIndex (kept.h) does by the table's change count.

#include "search/search.h"
#include "search/words.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace search {

class Index {
public:
    explicit Index(std::vector<SongRef> songs);
    // Every record of a songs table, as SongsOf gives them; valid until the table changes. When
    // `stopped` turns true while the records are read, the build ends early and is not Complete.
    explicit Index(const store::TClientDataSet& songs, const std::function<bool()>& stopped = {});

    bool Complete() const { return complete_; }

    size_t Size() const { return song_.size(); }
    // As search::Find over the same songs, result for result; the hits borrow the songs' bytes.
    // With `words`, the same songs' lyric words, lyrics are read from it instead of the texts.
    std::vector<Hit> Find(std::string_view query, Scope scope = Scope::Everything,
                          const std::atomic<bool>* cancel = nullptr, const LyricsWords* words = nullptr) const;
    // The songs' lyrics in their numbers' order, for building their LyricsWords.
    size_t Count() const { return song_.size(); }
    std::string_view Lyrics(size_t song) const { return text(song); }

private:
    void build(const std::function<bool()>& stopped = {});
    std::string_view title(size_t s) const
    {
        return rows_.empty() ? refs_[s].title : std::string_view((*rows_[s])[titleField_]);
    }
    std::string_view text(size_t s) const { return lyricsTexts()[s]; }
    const std::vector<std::string_view>& lyricsTexts() const;
    std::string_view groupName(size_t s) const
    {
        return rows_.empty() ? refs_[s].group : std::string_view((*rows_[s])[groupField_]);
    }
    std::string_view foldedTitle(size_t s) const
    {
        return std::string_view(folded_).substr(titleAt_[s], titleAt_[s + 1] - titleAt_[s]);
    }

    bool complete_ = false;
    // The songs: given as views, or read straight from a table's records.
    std::vector<SongRef> refs_;
    // Per song: its lyrics, read once at the first search of the lyrics, so hits need no record.
    mutable std::once_flag textsOnce_;
    mutable std::vector<std::string_view> texts_;
    std::vector<const std::vector<std::string>*> rows_;
    size_t groupField_ = 0, titleField_ = 0, textField_ = 0;

    // The songs in the list's order (groups in order, titles in order within each), so that a
    // scan meets them sorted by name: per place, the song's number and its title.
    std::vector<uint32_t> song_;        // the song at each place
    std::string folded_;                // every title, letters folded, 0 between words
    std::vector<uint32_t> titleAt_;     // per place and one past: where its folded title starts
    std::vector<const char*> titleBytes_; // per place: the title's own bytes, as the hits show them
    std::vector<uint64_t> titleStarts_; // per place: a bit for each first letter of a title word
    std::vector<uint32_t> groupOf_;     // per place: its group's number
    std::vector<std::string_view> groups_;  // per group: its name
    std::vector<std::string> groupsFolded_; // per group: its name folded
};

} // namespace search
