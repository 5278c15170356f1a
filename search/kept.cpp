// The kept index: what was built for a change count, and the idle thread that builds the rest.
#include "search/kept.h"

#include "song/record.h"

#include <chrono>
#include <utility>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace search {

namespace {

// The builder gives way to the window and to the rest of the machine. The lowest niceness, not
// the idle class: a change of the table waits for it to stop, and an idle thread on a busy
// machine might not run for a long time.
void runAtLowPriority()
{
#if defined(__linux__)
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
#endif
}

// How long a search waits for the builder's titles before it builds them itself.
constexpr std::chrono::milliseconds kBuilderGrace{100};

// Past this many changes at once, or songs laid out anew since a build, a build is cheaper (and
// the index as compact as built).
constexpr size_t kMostChanges = 256;
constexpr size_t kMostUpdated = 20000;

} // namespace

KeptIndex::KeptIndex(const store::TClientDataSet& songs) : songs_(songs) {}

KeptIndex::~KeptIndex()
{
    Stop();
}

void KeptIndex::Stop()
{
    stop_ = true;
    if (builder_.joinable())
        builder_.join();
    stop_ = false;
}

void KeptIndex::WaitForBuilder()
{
    if (builder_.joinable())
        builder_.join();
}

std::optional<std::vector<SongChange>> KeptIndex::changesSince(uint64_t at) const
{
    std::optional<std::vector<SongChange>> changes = songs_.RecordChangesSince(at);
    if (changes && changes->size() > kMostChanges)
        changes.reset();
    return changes;
}

void KeptIndex::catchUp(uint64_t change)
{
    std::lock_guard updating(updating_);
    if (songs_.ChangeCount() != change)
        return;
    std::shared_ptr<const Index> titles;
    std::shared_ptr<const LyricsWords> words;
    uint64_t titlesAt = 0, wordsAt = 0;
    {
        std::lock_guard lock(mutex_);
        titles = titles_;
        titlesAt = titlesAt_;
        words = words_;
        wordsAt = wordsAt_;
    }
    // Copies, as a search may be reading the kept ones.
    if (titles && titlesAt != change && titles->Updated() < kMostUpdated)
        if (const auto changes = changesSince(titlesAt)) {
            auto next = std::make_shared<Index>(*titles);
            next->Update(songs_, *changes);
            std::lock_guard lock(mutex_);
            if (titlesAt_ == titlesAt) {
                titles_ = std::move(next);
                titlesAt_ = change;
                ++titleUpdates_;
            }
        }
    const int text = songs_.FindField(song::kTextField.name);
    if (words && wordsAt != change && words->Updated() < kMostUpdated && text >= 0)
        if (const auto changes = changesSince(wordsAt)) {
            auto next = std::make_shared<LyricsWords>(*words);
            next->Update(*changes, [&](size_t s) {
                return std::string_view(songs_.AllRecordValues(static_cast<int>(s))[static_cast<size_t>(text)]);
            });
            std::lock_guard lock(mutex_);
            if (wordsAt_ == wordsAt) {
                words_ = std::move(next);
                wordsAt_ = change;
                ++wordUpdates_;
            }
        }
    // The old ones go here, off the lock: freeing them takes a while.
}

void KeptIndex::Prepare(Urgency urgency)
{
    const uint64_t change = songs_.ChangeCount();
    {
        std::lock_guard lock(mutex_);
        if (wordsAt_ == change && titlesAt_ == change)
            return;
    }
    if (builder_.joinable()) {
        // One for an older state was stopped by the change, or ends by itself soon.
        if (builderAt_ == change)
            return;
        Stop();
    }
    catchUp(change);
    bool titlesKept = false;
    {
        std::lock_guard lock(mutex_);
        if (wordsAt_ == change && titlesAt_ == change)
            return;
        titlesKept = titlesAt_ == change;
    }
    builderAt_ = change;
    if (!titlesKept) {
        // From now on a search for these songs waits for the builder's titles instead of making
        // its own: they come sooner than a second build would.
        std::lock_guard lock(mutex_);
        titlesBuildingAt_ = change;
    }
    builder_ = std::thread([this, change, titlesKept, urgency] { build(change, !titlesKept, urgency); });
}

void KeptIndex::build(uint64_t change, bool makeTitles, Urgency urgency)
{
    if (urgency == Urgency::Background)
        runAtLowPriority(); // the threads it starts give way too
    // The table waits for this thread before it changes (the work is then of no use).
    std::atomic<bool> changed{false};
    const bool reading = songs_.StartReading(changed, change);
    // The titles first: the search waits for them.
    if (makeTitles) {
        std::shared_ptr<const Index> titles;
        if (reading)
            titles = std::make_shared<const Index>(songs_, [&] { return changed.load() || stop_.load(); });
        const bool complete = titles && titles->Complete();
        std::shared_ptr<const Index> old;
        {
            std::lock_guard lock(mutex_);
            if (complete) {
                ++titleBuilds_;
                if (titlesAt_ < change) {
                    old = std::exchange(titles_, std::move(titles));
                    titlesAt_ = change;
                }
            }
            titlesBuildingAt_ = 0;
        }
        titlesDone_.notify_all();
        old.reset(); // freeing its memory takes a while: not while a search waits
        if (!complete) {
            if (reading)
                songs_.StopReading();
            return;
        }
    }
    if (!reading)
        return;
    // The words read the texts in small steps, each ending with a look at the flags.
    runAtLowPriority();
    std::atomic<bool> either{false};
    const int text = songs_.FindField(song::kTextField.name);
    LyricsWords words(
        text < 0 ? 0 : static_cast<size_t>(songs_.AllRecordCount()),
        [&](size_t s) {
            if (changed.load(std::memory_order_relaxed) || stop_.load(std::memory_order_relaxed))
                either.store(true, std::memory_order_relaxed);
            return std::string_view(songs_.AllRecordValues(static_cast<int>(s))[static_cast<size_t>(text)]);
        },
        &either);
    songs_.StopReading();
    if (!words.Complete())
        return;
    ++wordBuilds_;
    std::lock_guard lock(mutex_);
    if (!changed && wordsAt_ < change) {
        words_ = std::make_shared<const LyricsWords>(std::move(words));
        wordsAt_ = change;
    }
}

bool KeptIndex::TitlesReady(uint64_t change)
{
    std::lock_guard lock(mutex_);
    return titlesAt_ == change && titles_;
}

KeptIndex::Indexes KeptIndex::Get(uint64_t change)
{
    {
        std::unique_lock lock(mutex_);
        // The builder's titles for these songs come sooner than a second build would, unless it
        // builds them at the lowest priority on a machine too busy to let it run.
        titlesDone_.wait_for(lock, kBuilderGrace, [&] { return titlesBuildingAt_ != change; });
        if (titlesAt_ == change && titles_)
            return {titles_, wordsAt_ == change ? words_ : nullptr};
    }
    catchUp(change);
    {
        std::lock_guard lock(mutex_);
        if (titlesAt_ == change && titles_)
            return {titles_, wordsAt_ == change ? words_ : nullptr};
    }
    auto titles = std::make_shared<const Index>(songs_);
    ++titleBuilds_;
    std::lock_guard lock(mutex_);
    if (titlesAt_ < change) {
        titles_ = titles;
        titlesAt_ = change;
    }
    return {titles_, wordsAt_ == change ? words_ : nullptr};
}

} // namespace search
