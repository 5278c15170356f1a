#pragma once
// One worker thread that runs the latest submitted job; a new job cancels the one in progress.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ui {

class BackgroundSearch {
public:
    // A job gets its cancel flag and should return soon after it becomes true.
    using Job = std::function<void(const std::atomic<bool>& cancel)>;

    BackgroundSearch();
    // Cancels the job in progress and waits for the thread to end.
    ~BackgroundSearch();
    BackgroundSearch(const BackgroundSearch&) = delete;
    BackgroundSearch& operator=(const BackgroundSearch&) = delete;

    // Cancels the running job, drops a waiting one, and queues this one.
    void Submit(Job job);
    // Cancels everything and returns once no job runs; the thread stays for later jobs.
    void CancelAndWait();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    Job pending_;
    std::shared_ptr<std::atomic<bool>> runningCancel_;
    bool running_ = false;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace ui
