// Measures, in one run on a catalogue folder, the engine against its floors:
//   open   - the start-up sequence (OpenGroups, OpenAlbums, OpenSongs, LinkTables) vs pugixml parsing Soong.xml
//   save   - the songs table's SaveToFile vs one plain fwrite of the same bytes
//   memory - peak resident memory of a fresh process that opens the catalogue vs the files' size
//
//   catalogue_bench <folder> [--reps N] [--quick] [--expect-groups N] [--expect-songs N] [--expect-albums N]
// Exits non-zero when the catalogue does not open or its counts differ from the expected ones.

#include "bench/measure.h"
#include "store/catalogue.h"
#include "store/dataset.h"

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Sorts a copy and averages the two middle values for an even count, e.g. {1, 3, 4, 9} gives 3.5.
// It needs at least one value; reps is never below 1, so every timing vector has entries.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Counts {
    int groups = 0;
    int albums = 0;
    int songs = 0;
};

// Opens the catalogue exactly as the main window does at start.
void openCatalogue(store::Catalogue& c)
{
    c.OpenGroups();
    c.OpenAlbums();
    c.OpenSongs();
    c.LinkTables();
}

// Counts by walking the groups, so the link itself is exercised: every song and album must belong.
Counts countLinked(store::Catalogue& c)
{
    Counts n;
    // Sums the songs and albums tables' record counts at each group, so the totals depend on the
    // link narrowing ClientDataSet2 and ClientDataSet3 to the current group.
    for (c.ClientDataSet1.First(); !c.ClientDataSet1.Eof(); c.ClientDataSet1.Next()) {
        ++n.groups;
        n.songs += c.ClientDataSet2.RecordCount();
        n.albums += c.ClientDataSet3.RecordCount();
    }
    return n;
}

// The child process: open, report peak memory on stdout, nothing else.
int childOpen(const std::string& dir)
{
    // VmHWM is the process's peak resident set. Reading it before and after the open separates the
    // program's own start-up from what the open adds.
    const long long before = statusBytes("VmHWM:");
    store::Catalogue c;
    c.AppDir = dir;
    openCatalogue(c);
    const long long after = statusBytes("VmHWM:");
    // Exactly three numbers on one line, the form memoryInFreshProcess parses with sscanf.
    std::printf("%lld %lld %d\n", before, after, c.ClientDataSet1.RecordCount());
    std::fflush(stdout);
    // Skip destructors: only the open matters, and the tables hold no changes.
    std::_Exit(0);
}

// Re-runs this binary with --child-open, so the peak is measured in a process that has not run the
// other benchmarks. The child's stdout goes into the pipe.
bool memoryInFreshProcess(const std::string& self, const std::string& dir, long long& before, long long& after)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(self.c_str(), self.c_str(), "--child-open", dir.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails; the parent then sees exit status 127 and reports failure.
        std::_Exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buf[256];
    ssize_t n;
    // Reads until end of file. That comes only once the child's write end is closed, which is why
    // the parent closes its own copy first.
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    int groups = 0;
    // Success needs a clean exit and all three fields parsed; the group count is read only to
    // complete the match.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0
        && std::sscanf(out.c_str(), "%lld %lld %d", &before, &after, &groups) == 3;
}

void usage()
{
    std::fprintf(stderr, "usage: catalogue_bench <folder> [--reps N] [--quick] "
                         "[--expect-groups N] [--expect-songs N] [--expect-albums N]\n");
}

} // namespace

int main(int argc, char** argv)
{
    // The child mode is recognised before option parsing, so --child-open never reaches the usage
    // check.
    if (argc == 3 && std::strcmp(argv[1], "--child-open") == 0) {
        try {
            return childOpen(argv[2]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "child: %s\n", e.what());
            return 1;
        }
    }
    std::string dir;
    int reps = 5;
    int expectGroups = -1, expectSongs = -1, expectAlbums = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as a number and skips it; false when none follows. atoi makes a
        // non-number 0, which --reps then rejects.
        auto number = [&](int& target) {
            if (i + 1 >= argc)
                return false;
            target = std::atoi(argv[++i]);
            return true;
        };
        bool ok = true;
        if (a == "--reps")
            ok = number(reps) && reps > 0;
        else if (a == "--quick")
            reps = 1;
        else if (a == "--expect-groups")
            ok = number(expectGroups);
        else if (a == "--expect-songs")
            ok = number(expectSongs);
        else if (a == "--expect-albums")
            ok = number(expectAlbums);
        else if (dir.empty() && a.rfind("--", 0) != 0)
            dir = a;
        else
            ok = false;
        if (!ok) {
            usage();
            return 2;
        }
    }
    if (dir.empty()) {
        usage();
        return 2;
    }
    // The file names are appended directly, so the folder must end with a separator.
    if (dir.back() != '/')
        dir += '/';
    const std::string songsPath = dir + store::kSongsFile;
    const long long songsSize = fileSize(songsPath);
    const long long filesSize =
        songsSize + fileSize(dir + store::kGroupsFile) + fileSize(dir + store::kAlbumsFile);
    // A negative size marks a missing file. A missing songs file is caught directly; a missing
    // groups or albums file pulls the sum below songsSize, e.g. 1000 + 200 - 1 still passes but
    // 1000 + (-1) + (-1) = 998 fails.
    if (songsSize < 0 || filesSize < songsSize) {
        std::fprintf(stderr, "catalogue_bench: no catalogue in %s\n", dir.c_str());
        return 1;
    }
    std::printf("catalogue %s: Soong.xml %.1f MB, all three files %.1f MB, %d repetition(s), median shown\n",
                dir.c_str(), mb(songsSize), mb(filesSize), reps);

    // Warm the page cache so both sides read from memory.
    const std::string songBytes = readAll(songsPath);

    // --- open ---------------------------------------------------------------
    std::vector<double> parseTimes, openTimes;
    for (int r = 0; r < reps; ++r) {
        {
            // The parser's timing includes building the document; the result is checked only after
            // the time is taken.
            const auto t0 = Clock::now();
            pugi::xml_document doc;
            const pugi::xml_parse_result res = doc.load_buffer(songBytes.data(), songBytes.size(),
                                                               pugi::parse_cdata | pugi::parse_escapes,
                                                               pugi::encoding_utf8);
            parseTimes.push_back(secondsSince(t0));
            if (!res) {
                std::fprintf(stderr, "pugixml: %s\n", res.description());
                return 1;
            }
        }
        // A fresh Catalogue each round, built before the clock starts, so only the open sequence
        // is timed.
        store::Catalogue c;
        c.AppDir = dir;
        const auto t0 = Clock::now();
        try {
            openCatalogue(c);
        } catch (const store::EngineError& e) {
            std::fprintf(stderr, "catalogue_bench: open failed: %s\n", e.what());
            return 1;
        }
        openTimes.push_back(secondsSince(t0));
    }
    const double parse = median(parseTimes), open = median(openTimes);
    std::printf("open   : engine %.3f s, pugixml alone %.3f s, ratio %.2f (target <= 2.00)\n", open, parse,
                open / parse);

    // --- counts and save ------------------------------------------------------
    store::Catalogue c;
    c.AppDir = dir;
    openCatalogue(c);
    const Counts n = countLinked(c);
    std::printf("counts : %d groups, %d albums, %d songs\n", n.groups, n.albums, n.songs);
    bool countsOk = true;
    // An expectation left at -1 is not checked.
    if ((expectGroups >= 0 && n.groups != expectGroups) || (expectSongs >= 0 && n.songs != expectSongs)
        || (expectAlbums >= 0 && n.albums != expectAlbums)) {
        std::fprintf(stderr, "catalogue_bench: counts differ from the expected %d groups, %d albums, %d songs\n",
                     expectGroups, expectAlbums, expectSongs);
        countsOk = false;
    }

    const std::string savePath = dir + "bench-save.xml";
    const std::string plainPath = dir + "bench-plain.xml";
    std::vector<double> saveTimes, writeTimes, syncTimes;
    std::string saved;
    // The first save is read back, and those bytes are what fwrite writes, so both sides write the
    // same amount.
    for (int r = 0; r < reps; ++r) {
        auto t0 = Clock::now();
        c.ClientDataSet2.SaveToFile(savePath);
        saveTimes.push_back(secondsSince(t0));
        if (r == 0)
            saved = readAll(savePath);
        for (int sync = 0; sync < 2; ++sync) {
            ::unlink(plainPath.c_str());
            t0 = Clock::now();
            FILE* f = std::fopen(plainPath.c_str(), "wb");
            if (!f || std::fwrite(saved.data(), 1, saved.size(), f) != saved.size()) {
                std::fprintf(stderr, "catalogue_bench: cannot write %s\n", plainPath.c_str());
                return 1;
            }
            if (sync)
                ::fsync(fileno(f));
            std::fclose(f);
            (sync ? syncTimes : writeTimes).push_back(secondsSince(t0));
        }
    }
    ::unlink(plainPath.c_str());
    ::unlink(savePath.c_str());
    // Saving the unchanged songs table must reproduce Soong.xml byte for byte. A mismatch still
    // lets the memory measurement run but fails the exit code.
    if (saved != songBytes) {
        std::fprintf(stderr, "catalogue_bench: the saved songs differ from Soong.xml\n");
        countsOk = false;
    }
    const double save = median(saveTimes), write = median(writeTimes), writeSync = median(syncTimes);
    std::printf("save   : engine %.3f s, fwrite %.3f s, ratio %.2f (target <= 2.00); "
                "fwrite+fsync %.3f s, ratio %.2f\n",
                save, write, save / write, writeSync, save / writeSync);

    // --- memory, in a fresh process -------------------------------------------
    long long before = 0, after = 0;
    // /proc/self/exe names the running binary whatever argv[0] says.
    if (!memoryInFreshProcess("/proc/self/exe", dir, before, after)) {
        std::fprintf(stderr, "catalogue_bench: the child process failed to open the catalogue\n");
        return 1;
    }
    std::printf("memory : peak %.1f MB (%.1f MB before opening), files %.1f MB, ratio %.2f (target <= 2.50)\n",
                mb(after), mb(before), mb(filesSize), static_cast<double>(after) / static_cast<double>(filesSize));
    // 1 when the counts or the saved bytes did not match, even though every measurement ran.
    return countsOk ? 0 : 1;
}
