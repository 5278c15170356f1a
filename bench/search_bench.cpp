// Measures the catalogue search on a catalogue folder, opened as the main window opens it:
//   index     - the search window's index of titles and groups, built each time it is shown
//   keystroke - titles and groups searched after each key of typed queries (target: 30 ms), and
//               the slowest keystrokes named
//   lyrics    - lyrics searched for queries of three letters or more (target: 300 ms), beside a
//               floor: one plain pass over every lyric byte (memchr for a byte that never occurs)
//   memory    - resident memory of the open catalogue, and its growth while searching (target: 30%)
// Each figure is min / median / max; the ratio is the median to its target (or floor).
//
//   search_bench <folder> [--reps N] [--quick] [--expect-songs N]
// Exits non-zero when the catalogue does not open, its count differs, or a query known to occur
// in every generated catalogue finds nothing.

#include "bench/measure.h"
#include "bench/open_catalogue.h"
#include "search/index.h"
#include "search/search.h"
#include "store/catalogue.h"
#include "song/codepage.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <time.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// This thread's processor time in ms: on a shared machine, what the search itself costs.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Peak resident memory since the last reset (VmHWM after writing 5 to clear_refs).
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::string cp(const char* utf8) { return song::Utf8ToCp1251(utf8); }

void print(const char* what, const Figures& f, double target, const char* targetName)
{
    std::printf("%-10s: min %7.2f  median %7.2f  max %7.2f ms   median/%s %.2f\n", what, f.min, f.median, f.max,
                targetName, f.median / target);
}

} // namespace

int main(int argc, char** argv)
{
    std::string folder;
    int reps = 5;
    long expectSongs = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--reps" && i + 1 < argc)
            reps = std::atoi(argv[++i]);
        else if (a == "--quick")
            reps = 1;
        else if (a == "--expect-songs" && i + 1 < argc)
            expectSongs = std::atol(argv[++i]);
        else if (folder.empty())
            folder = a;
        else {
            std::fprintf(stderr, "usage: search_bench <folder> [--reps N] [--quick] [--expect-songs N]\n");
            return 2;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: search_bench <folder> [--reps N] [--quick] [--expect-songs N]\n");
        return 2;
    }
    if (folder.back() != '/')
        folder += '/';

    store::Catalogue c;
    if (!OpenBenchCatalogue(c, folder, "search_bench"))
        return 1;
    const store::TClientDataSet& songs = c.ClientDataSet2;
    const int count = songs.AllRecordCount();
    std::printf("songs     : %d (the songs table shows %d, one group)\n", count, songs.RecordCount());
    if (expectSongs >= 0 && count != expectSongs) {
        std::fprintf(stderr, "search_bench: %d songs, expected %ld\n", count, expectSongs);
        return 1;
    }
    const long long open = statusBytes("VmRSS:");
    resetPeak();

    // The search window builds its index each time it is shown, then searches it per keystroke.
    std::vector<double> build, buildCpu;
    std::unique_ptr<search::Index> index;
    for (int r = 0; r < reps; ++r) {
        index.reset();
        const auto t0 = Clock::now();
        const double c0 = cpuMs();
        index = std::make_unique<search::Index>(songs);
        buildCpu.push_back(cpuMs() - c0);
        build.push_back(msSince(t0));
    }

    // Typed one key at a time: titles, a group, two words across fields, a single letter.
    const char* typed[] = {"ночная дорога", "песня о море", "Белые Вороны", "дорога звезда", "граница", "я"};
    std::vector<double> keystroke, keystrokeCpu;
    struct Key {
        std::string query;
        size_t hits = 0;
        std::vector<double> ms;
    };
    std::vector<Key> keys;
    size_t keyHits = 0;
    for (int r = 0; r < reps; ++r) {
        size_t k = 0;
        for (const char* q : typed) {
            const std::string query = cp(q);
            for (size_t n = 1; n <= query.size(); ++n, ++k) {
                const auto t0 = Clock::now();
                const double c0 = cpuMs();
                const std::vector<search::Hit> hits = index->Find(query.substr(0, n), search::Scope::TitlesAndGroups);
                keystrokeCpu.push_back(cpuMs() - c0);
                keystroke.push_back(msSince(t0));
                keyHits += hits.size();
                if (k == keys.size())
                    keys.push_back({query.substr(0, n), hits.size(), {}});
                keys[k].ms.push_back(keystroke.back());
            }
        }
    }

    // Three letters or more: common and rare words, a word in chord lines only, no match at all.
    const char* lyricQueries[] = {"дор", "дорога", "снова дорога", "звёзды светит", "никогда навсегда",
                                  "Am", "Dm7", "абракадабра", "кружится плачет берег"};
    std::vector<double> lyrics, lyricsCpu;
    size_t lyricHits = 0;
    long long found[std::size(lyricQueries)] = {};
    for (int r = 0; r < reps; ++r) {
        for (size_t k = 0; k < std::size(lyricQueries); ++k) {
            const auto t0 = Clock::now();
            const double c0 = cpuMs();
            const std::vector<search::Hit> hits = index->Find(cp(lyricQueries[k]), search::Scope::Lyrics);
            lyricsCpu.push_back(cpuMs() - c0);
            lyrics.push_back(msSince(t0));
            found[k] = static_cast<long long>(hits.size());
            lyricHits += hits.size();
        }
    }

    // The floor: reading every lyric byte once.
    std::vector<double> floor, floorCpu;
    const int text = songs.FindField("Text");
    size_t bytes = 0;
    for (int r = 0; r < reps * 3; ++r) {
        const auto t0 = Clock::now();
        const double c0 = cpuMs();
        size_t seen = 0;
        for (int i = 0; i < count; ++i) {
            const std::string& t = songs.AllRecordValues(i)[static_cast<size_t>(text)];
            seen += std::memchr(t.data(), '\x01', t.size()) != nullptr;
        }
        floorCpu.push_back(cpuMs() - c0);
        floor.push_back(msSince(t0));
        bytes = 0;
        for (int i = 0; i < count; ++i)
            bytes += songs.AllRecordValues(i)[static_cast<size_t>(text)].size();
        if (seen == static_cast<size_t>(-1))
            std::puts("");
    }
    const long long peak = statusBytes("VmHWM:");

    std::printf("wall clock:\n");
    print("index", figures(build), 30.0, "30ms");
    print("keystroke", figures(keystroke), 30.0, "30ms");
    print("lyrics", figures(lyrics), 300.0, "300ms");
    print("floor", figures(floor), 300.0, "300ms");
    std::printf("processor time of the searching thread:\n");
    print("index", figures(buildCpu), 30.0, "30ms");
    print("keystroke", figures(keystrokeCpu), 30.0, "30ms");
    print("lyrics", figures(lyricsCpu), 300.0, "300ms");
    print("floor", figures(floorCpu), 300.0, "300ms");
    std::printf("lyrics/floor: median %.2f wall, %.2f processor (%.0f MB of lyrics)\n",
                figures(lyrics).median / figures(floor).median, figures(lyricsCpu).median / figures(floorCpu).median,
                mb(static_cast<long long>(bytes)));
    // The slowest keystrokes by their median, each with its own figures.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return figures(a.ms).median > figures(b.ms).median; });
    std::printf("slowest keystrokes (titles and groups, wall clock):\n");
    for (size_t k = 0; k < keys.size() && k < 5; ++k) {
        const Figures f = figures(keys[k].ms);
        // Padded by characters, not bytes: the queries are Cyrillic.
        std::string shown = "\"" + song::Cp1251ToUtf8(keys[k].query) + "\"";
        shown.append(keys[k].query.size() + 2 < 16 ? 16 - keys[k].query.size() - 2 : 1, ' ');
        std::printf("  %s min %7.2f  median %7.2f  max %7.2f ms  %zu songs\n", shown.c_str(), f.min, f.median, f.max,
                    keys[k].hits);
    }
    std::printf("keystrokes over 30 ms: %zu of %zu\n",
                static_cast<size_t>(std::count_if(keystroke.begin(), keystroke.end(), [](double ms) { return ms > 30.0; })),
                keystroke.size());
    for (size_t k = 0; k < std::size(lyricQueries); ++k)
        std::printf("  %-24s %lld songs found in lyrics only\n", lyricQueries[k], found[k]);
    std::printf("memory    : open %.1f MB, peak while searching %.1f MB, growth %.1f%%\n", mb(open), mb(peak),
                100.0 * static_cast<double>(peak - open) / static_cast<double>(open));
    std::printf("hits      : %zu on keystrokes, %zu in lyrics\n", keyHits, lyricHits);
    // "дорога" is a lyric word and a title word of every generated catalogue.
    if (found[1] == 0 || keyHits == 0) {
        std::fprintf(stderr, "search_bench: a query that must find songs found none\n");
        return 1;
    }
    return 0;
}
