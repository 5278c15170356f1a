#pragma once
// What the benchmarks measure with: min / median / max of repeated timings, this process's
// memory as /proc tells it, a file's size, and megabytes for printing.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

struct Figures {
    double min = 0, median = 0, max = 0;
};

inline Figures figures(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return {v.front(), n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.back()};
}

// A line of /proc/self/status in bytes, e.g. "VmRSS:" (resident now) or "VmHWM:" (its peak).
inline long long statusBytes(const char* key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atoll(line.c_str() + std::strlen(key)) * 1024;
    return -1;
}

inline long long fileSize(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

inline double mb(long long bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }
