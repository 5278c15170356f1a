#pragma once
// Runs a piece of a test as a user whom file permissions stop: root passes every permission
// check, so under root the piece runs in a child process as uid and gid 65534, with the test's
// folder handed over to that user first.

#include <filesystem>
#include <functional>
#include <string>

#include <cstdio>
#include <exception>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

// `body`'s result (0 for success), or 100 and up when it threw or the child died.
inline int RunUnprivileged(const std::string& folder, const std::function<int()>& body)
{
    auto guarded = [&]() {
        try {
            return body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "unexpected exception: %s\n", e.what());
            return 100;
        }
    };
    if (::geteuid() != 0)
        return guarded();
    const uid_t nobody = 65534;
    if (::lchown(folder.c_str(), nobody, nobody) != 0)
        return 101;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (::lchown(entry.path().c_str(), nobody, nobody) != 0)
            return 101;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return 102;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(103);
        const int rc = guarded();
        std::fflush(nullptr);
        ::_exit(rc);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return 104;
    return WEXITSTATUS(status);
}
