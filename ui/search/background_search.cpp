/*
 * A single worker thread, started by the constructor, sleeps on wake_ until a job is pending. It
 * runs that job outside the lock with a fresh cancel flag, then signals idle_. Submit and
 * CancelAndWait flag the running job through runningCancel_.
 */
#include "ui/search/background_search.h"

namespace ui {

BackgroundSearch::BackgroundSearch() : thread_([this] { run(); }) {}

BackgroundSearch::~BackgroundSearch()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        pending_ = nullptr;
        if (runningCancel_)
            *runningCancel_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void BackgroundSearch::Submit(Job job)
{
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(job);
        if (runningCancel_)
            *runningCancel_ = true;
    }
    wake_.notify_all();
}

void BackgroundSearch::CancelAndWait()
{
    std::unique_lock lock(mutex_);
    pending_ = nullptr;
    if (runningCancel_)
        *runningCancel_ = true;
    idle_.wait(lock, [this] { return !running_; });
}

void BackgroundSearch::run()
{
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stop_ || pending_; });
        if (stop_)
            return;
        Job job = std::move(pending_);
        pending_ = nullptr;
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        runningCancel_ = cancel;
        running_ = true;
        // The lock is released while the job runs so Submit and CancelAndWait can set its cancel
        // flag and queue the next job meanwhile.
        lock.unlock();
        job(*cancel);
        lock.lock();
        running_ = false;
        runningCancel_.reset();
        idle_.notify_all();
    }
}

} // namespace ui
