#pragma once
// The songs prepared for searching many queries in a row, as one types: titles and groups folded
// once into one compact block (each distinct group once), with their places in the main list's
// order, and the title words' first three letters indexed, so that a keystroke reads only the
// songs its words can be in and sorts by numbers.
//
// An index borrows the songs' bytes (the lyrics, and the names it shows). Built over a table, it
// follows the table's later changes of single records through Update (KeptIndex does, by the
// table's change log); otherwise whoever keeps one must build a new one whenever the table may
// have changed.

#include "search/change.h"
#include "search/search.h"
#include "search/words.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace search {

class Index {
public:
    explicit Index(std::vector<SongRef> songs);
    // Every record of a songs table, as SongsOf gives them; valid until the table changes. When
    // `stopped` turns true while the records are read, the build ends early and is not Complete.
    explicit Index(const store::TClientDataSet& songs, const std::function<bool()>& stopped = {});
    // A copy to Update while searches go on over the original.
    Index(const Index& other);
    Index& operator=(const Index&) = delete;

    bool Complete() const { return complete_; }

    size_t Size() const { return slotOfSong_.size(); }
    // As search::Find over the same songs, result for result; the hits borrow the songs' bytes.
    // With `words`, the same songs' lyric words, lyrics are read from it instead of the texts.
    std::vector<Hit> Find(std::string_view query, Scope scope = Scope::Everything,
                          const std::atomic<bool>* cancel = nullptr, const LyricsWords* words = nullptr) const;
    // The songs' lyrics in their numbers' order, for building their LyricsWords.
    size_t Count() const { return Size(); }
    std::string_view Lyrics(size_t song) const { return text(song); }

    // For an index of `songs`: the table has since changed by `changes`, in their order, and
    // stands as they left it. The songs they touch are laid out anew; the rest stays.
    void Update(const store::TClientDataSet& songs, std::span<const SongChange> changes);
    // How many songs Update has laid out since the index was built.
    size_t Updated() const { return updated_; }

private:
    static constexpr uint32_t kGone = UINT32_MAX;

    void build(const std::function<bool()>& stopped = {});
    void buildPrefixes();
    std::string_view text(size_t song) const { return lyricsTexts()[song]; }
    const std::vector<std::string_view>& lyricsTexts() const;
    std::string_view foldedTitle(uint32_t slot) const
    {
        return std::string_view(folded_).substr(titleAt_[slot], titleLen_[slot]);
    }
    std::string_view titleOf(uint32_t slot) const { return {titleBytes_[slot], titleLen_[slot]}; }
    // Update's steps.
    void removeSong(size_t song);
    void dropSlot(uint32_t slot);
    void addSlot(size_t song);
    uint32_t groupNumber(std::string_view name);
    void placeSlot(uint32_t slot, size_t place);

    bool complete_ = false;
    bool fromTable_ = false; // read from a table's records, so Update can follow it
    // The songs: given as views, or read straight from a table's records.
    std::vector<SongRef> refs_;
    std::vector<const std::vector<std::string>*> rows_; // per song
    size_t groupField_ = 0, titleField_ = 0, textField_ = 0;
    // Per song: its lyrics, read at the first search of the lyrics, so hits need no record.
    mutable std::mutex textsMutex_;
    mutable bool textsRead_ = false;
    mutable std::vector<std::string_view> texts_;

    // Each song laid out has a slot, numbered as laid out: the build lays them out in the list's
    // order, Update adds those it lays out anew after them and leaves their old ones empty.
    std::vector<uint32_t> slotOfSong_;    // per song: its slot
    std::vector<uint32_t> songOf_;        // per slot: its song, kGone when empty
    std::vector<uint32_t> groupOf_;       // per slot: its group's number
    std::vector<uint32_t> titleAt_;       // per slot: where its folded title starts in folded_
    std::vector<uint32_t> titleLen_;      // per slot: its title's length
    std::vector<const char*> titleBytes_; // per slot: the title's own bytes, as the hits show them
    std::vector<const char*> groupBytes_; // per slot: its group's name in its own record
    std::vector<uint64_t> titleStarts_;   // per slot: a bit for each first letter of a title word
    std::string folded_;                  // every title, letters folded, 0 between words

    // The songs in the list's order (groups in order, titles in order within each, then the
    // table's order), so that a scan meets them sorted by name.
    std::vector<uint32_t> slotAt_;  // per place: its slot
    std::vector<uint32_t> placeOf_; // per slot: its place, kGone when empty

    std::vector<uint32_t> groupLength_;     // per group: its name's length
    std::vector<std::string> groupsFolded_; // per group: its name folded
    std::vector<uint32_t> groupByRank_;     // the groups' numbers in the list's order
    std::vector<uint32_t> rankOf_;          // per group: its place in that order
    std::vector<uint32_t> rankStart_;       // per rank and one past: the place of its first song
    // The groups' words by their first three folded letters, as for titles: number << 32 | group,
    // ascending.
    std::vector<uint64_t> groupWords_;
    // For Update: the groups' names (made at its first call) and their numbers.
    std::vector<std::string> groupNames_;
    std::unordered_map<std::string, uint32_t> groupNumbers_;

    // The title words by their first three folded letters (fewer for shorter words, the rest 0),
    // as one number: the slots whose title has a word so starting, ascending, per number.
    std::vector<uint32_t> prefixKey_;   // the numbers, ascending
    std::vector<uint32_t> prefixAt_;    // per number and one past: where its slots start
    std::vector<uint32_t> prefixSlots_;
    std::unordered_map<uint32_t, std::vector<uint32_t>> prefixAdded_; // slots laid out by Update
    size_t updated_ = 0;
};

} // namespace search
