// The table engine's change counter, and reading a table's records from another thread while
// its own thread may change them.
#include "store/dataset.h"

namespace store {

namespace {
// One count for every table, so that a table closed and opened again never shows an old number.
std::atomic<uint64_t> gChanges{0};
// How many changes a table's log remembers.
constexpr size_t kLoggedChanges = 512;
} // namespace

TClientDataSet::TClientDataSet() : changes_(++gChanges) {}

void TClientDataSet::changing()
{
    {
        std::unique_lock lock(readerMutex_);
        if (reader_) {
            reader_->store(true, std::memory_order_relaxed);
            readerGone_.wait(lock, [this] { return reader_ == nullptr; });
        }
        changes_.store(++gChanges, std::memory_order_release);
        log_.push_back({changes_.load(std::memory_order_relaxed), false, {}});
        if (log_.size() > kLoggedChanges) {
            logForgotten_ = log_.front().change;
            log_.pop_front();
        }
    }
    if (changeListener_)
        changeListener_();
}

void TClientDataSet::changedRecord(RecordChange::Kind kind, size_t position)
{
    std::lock_guard lock(readerMutex_);
    if (!log_.empty()) {
        log_.back().ofOneRecord = true;
        log_.back().what = {kind, position};
    }
}

std::optional<std::vector<RecordChange>> TClientDataSet::RecordChangesSince(uint64_t since) const
{
    std::lock_guard lock(readerMutex_);
    if (since < logForgotten_)
        return std::nullopt;
    std::vector<RecordChange> out;
    for (const LoggedChange& c : log_) {
        if (c.change <= since)
            continue;
        if (!c.ofOneRecord)
            return std::nullopt;
        out.push_back(c.what);
    }
    return out;
}

bool TClientDataSet::StartReading(std::atomic<bool>& stop, uint64_t change) const
{
    std::lock_guard lock(readerMutex_);
    if (reader_ || changes_.load(std::memory_order_acquire) != change)
        return false;
    reader_ = &stop;
    return true;
}

void TClientDataSet::StopReading() const
{
    // Told under the lock: a table waiting in its destructor must not go before this returns.
    std::lock_guard lock(readerMutex_);
    reader_ = nullptr;
    readerGone_.notify_all();
}

} // namespace store
