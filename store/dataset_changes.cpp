// The table engine's change counter, and reading a table's records from another thread while
// its own thread may change them.
#include "store/dataset.h"

namespace store {

namespace {
// One count for every table, so that a table closed and opened again never shows an old number.
std::atomic<uint64_t> gChanges{0};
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
    }
    if (changeListener_)
        changeListener_();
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
