// Waiting on the program started as a separate process by the acceptance tests.
#pragma once

#include <QElapsedTimer>
#include <QProcess>

#include <chrono>
#include <functional>
#include <thread>

namespace test {

// Polls the condition until it holds or the time runs out; the last answer is the result.
inline bool waitFor(const std::function<bool()>& condition, int ms, int pollMs = 20)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
    return condition();
}

// Ends a started program at once.
inline void stop(QProcess& p)
{
    p.kill();
    p.waitForFinished(3000);
}

} // namespace test
