// Waiting on the program started as a separate process by the acceptance tests.
#pragma once

#include "common/temp_dir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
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

// The program as built beside the tests' folder, or the one STRUMBOOK_BIN names.
inline std::string ProgramPath()
{
    const char* bin = std::getenv("STRUMBOOK_BIN");
    if (bin && *bin)
        return bin;
    return (QCoreApplication::applicationDirPath() + "/../app/strumbook").toStdString();
}

// A private runtime folder, as the user's own would be.
struct RuntimeDir : TempDir {
    RuntimeDir() { ::chmod(dir().c_str(), 0700); }
    QString path() const { return QString::fromStdString(dir()).chopped(1); }
};

} // namespace test
