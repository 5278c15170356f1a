// The journal at catalogue size: how long one applied change takes to be durable (against a bare
// write and fdatasync of the same bytes), and how long a start takes to replay 1,000 changes.
//
//   journal_bench <catalogue folder> [--changes N]
//
// The folder is changed: run it on a generated catalogue (make_catalogue).
#include "store/catalogue.h"
#include "store/catalogue_start.h"
#include "store/journal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double percentile90(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() * 9 / 10];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: journal_bench <catalogue folder> [--changes N]\n");
        return 2;
    }
    std::string dir = argv[1];
    if (dir.back() != '/')
        dir += '/';
    int changes = 1000;
    for (int i = 2; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--changes")
            changes = std::atoi(argv[++i]);

    store::Catalogue cat;
    cat.AppDir = dir;
    auto t0 = Clock::now();
    const store::StartResult start = store::OpenForStart(cat, {});
    if (start.failure || !cat.journal) {
        std::fprintf(stderr, "the catalogue did not open with a journal\n");
        return 1;
    }
    std::printf("open   : %d songs in %.0f ms\n", start.songCount, ms(Clock::now() - t0));

    // Each change applies a song's text, as the text window does: one record posted.
    std::vector<std::string> groups;
    for (cat.ClientDataSet1.First(); !cat.ClientDataSet1.Eof(); cat.ClientDataSet1.Next())
        groups.push_back(cat.ClientDataSet1.FieldByName("Groop").AsString());
    std::vector<double> change, floor;
    const int floorFd = ::open((dir + "floor.bin").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    for (int i = 0; i < changes; ++i) {
        cat.LocateGroup(groups[static_cast<size_t>(i * 7919) % groups.size()]);
        store::TClientDataSet& songs = cat.ClientDataSet2;
        songs.First();
        songs.Edit();
        std::string text = songs.FieldByName("Text").AsString();
        text += "x";
        songs.FieldByName("Text").SetAsString(text);
        const auto begin = Clock::now();
        songs.Post(); // returns once the change is in the journal and on disk
        change.push_back(ms(Clock::now() - begin));

        // The floor: the same bytes appended and flushed without any table.
        const auto f = Clock::now();
        (void)!::write(floorFd, text.data(), text.size());
        ::fdatasync(floorFd);
        floor.push_back(ms(Clock::now() - f));
    }
    ::close(floorFd);
    fs::remove(dir + "floor.bin");
    std::printf("change : median %.2f ms, 90%% %.2f ms durable (floor: write+fdatasync median %.2f ms, ratio %.2f)\n",
                median(change), percentile90(change), median(floor), median(change) / median(floor));

    // A crash now: the files as they are, the journal as it is. The next start replays it.
    const std::string crashed = dir.substr(0, dir.size() - 1) + "-crashed/";
    fs::remove_all(crashed);
    fs::create_directory(crashed);
    for (const char* name : {store::kGroupsFile, store::kSongsFile, store::kAlbumsFile})
        fs::create_hard_link(dir + name, crashed + name);
    fs::copy_file(dir + store::kJournalFile, crashed + store::kJournalFile);
    const auto journalBytes = fs::file_size(crashed + store::kJournalFile);
    {
        store::Catalogue again;
        again.AppDir = crashed;
        again.OpenGroups();
        again.OpenAlbums();
        again.OpenSongs();
        const auto r = Clock::now();
        const int replayed = store::ReplayJournal(again, {}).applied;
        const double replayMs = ms(Clock::now() - r);
        std::printf("replay : %d changes (%.1f MB of journal) in %.1f ms\n", replayed, journalBytes / 1e6, replayMs);
    }
    fs::remove_all(crashed);
    cat.CloseTables();
    cat.EndJournal();
    return 0;
}
