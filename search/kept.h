#pragma once
// The index of a songs table, kept and followed through the table's changes (its ChangeCount), so
// that the search window opened again searches at once. A change of a few records, as the table's
// log tells them, is followed in place: copies of the kept indexes take the changed songs anew, in
// a moment. Otherwise Prepare builds what is missing on a thread of its own: the titles' index,
// then the lyrics' word index at the lowest priority; a change of the table stops it. A search
// while the builder makes the titles waits for them, one with no builder at work builds them
// itself, and both scan the texts until the words are ready.

#include "search/index.h"
#include "search/words.h"
#include "store/dataset.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace search {

class KeptIndex {
public:
    // The table must outlive Stop (or this).
    explicit KeptIndex(const store::TClientDataSet& songs);
    ~KeptIndex();
    KeptIndex(const KeptIndex&) = delete;
    KeptIndex& operator=(const KeptIndex&) = delete;

    // Whether a search is waiting: the titles are then built at the usual priority, else at the
    // lowest, as the words always are.
    enum class Urgency { Background, SearchWaiting };
    // On the table's thread: builds the titles' index and the lyrics' words for the table as it is
    // now, unless they are kept, on a thread of its own. Returns at once.
    void Prepare(Urgency urgency = Urgency::Background);
    // Ends the building thread; Prepare starts another.
    void Stop();

    struct Indexes {
        std::shared_ptr<const Index> titles;       // never null
        std::shared_ptr<const LyricsWords> words;  // null until built for these songs
    };
    // For a search on any thread while the table stays at `change` (its ChangeCount, read on the
    // table's thread): the kept titles' index, waited for when the builder is making it, built
    // here when there is none for it; the lyrics' words when they are ready.
    Indexes Get(uint64_t change);

    // Whether the titles' index of the table at `change` is kept.
    bool TitlesReady(uint64_t change);
    // How many titles' and lyrics' indexes were built, in all, and how many times each was
    // updated in place for changes instead.
    int TitleBuilds() const { return titleBuilds_; }
    int WordBuilds() const { return wordBuilds_; }
    int TitleUpdates() const { return titleUpdates_; }
    int WordUpdates() const { return wordUpdates_; }
    // Waits until the building thread has ended (for tests and benchmarks).
    void WaitForBuilder();

private:
    void build(uint64_t change, bool makeTitles, Urgency urgency);
    // Brings what is kept up to `change`, the table's state now, by the record changes since it
    // was made, where the table still tells them and they are few.
    void catchUp(uint64_t change);
    std::optional<std::vector<SongChange>> changesSince(uint64_t at) const;

    const store::TClientDataSet& songs_;
    std::mutex mutex_;
    std::condition_variable titlesDone_;
    std::shared_ptr<const Index> titles_;
    uint64_t titlesAt_ = 0;
    uint64_t titlesBuildingAt_ = 0; // the change the builder is making titles for, 0 when none
    std::shared_ptr<const LyricsWords> words_;
    uint64_t wordsAt_ = 0;
    std::thread builder_;
    uint64_t builderAt_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> titleBuilds_{0};
    std::atomic<int> wordBuilds_{0};
    std::atomic<int> titleUpdates_{0};
    std::atomic<int> wordUpdates_{0};
    std::mutex updating_; // one catch-up at a time
};

} // namespace search
