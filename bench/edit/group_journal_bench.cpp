// What the journal costs a group command: renaming and merging a group of N songs (50,000 by
// default, texts of about 1.7 KB) in a catalogue opened as the program opens it, with its journal
// running, against the same command on the same catalogue without one. Pairs interleaved, the
// order within each pair alternating; prints min / median / max of the ratio and the size of the
// journal entry each command wrote.
//
//   group_journal_bench [--songs N] [--pairs P]
// Exits non-zero when a command failed, an entry was 1 KB or more, or (from 10,000 songs) a ratio's
// median passed 1.3.

#include "../measure.h"
#include "edit/catalogue_edit.h"
#include "store/catalogue_start.h"
#include "store/journal.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void add(store::TClientDataSet& t, std::initializer_list<std::pair<const char*, std::string>> values)
{
    t.Insert();
    for (const auto& [field, value] : values)
        t.FieldByName(field).SetAsString(value);
    t.Post();
}

// BIG holds `songs` songs; OTHER holds every tenth of their titles with another text; fifty small
// groups hold the rest of a catalogue around them.
void writeCatalogue(const std::string& dir, int songs)
{
    store::Catalogue c;
    c.AppDir = dir;
    c.OpenGroups();
    c.OpenAlbums();
    c.OpenSongs();
    add(c.ClientDataSet1, {{"Groop", "BIG"}});
    add(c.ClientDataSet1, {{"Groop", "OTHER"}});
    std::string text;
    while (text.size() < 1700)
        text += "Am              C             G\r\nSome words of a verse that goes on\r\n";
    for (int i = 0; i < songs; ++i) {
        add(c.ClientDataSet2, {{"Groop", "BIG"}, {"Soong", "SONG " + std::to_string(i)}, {"Text", text + std::to_string(i)}});
        if (i % 10 == 0)
            add(c.ClientDataSet2, {{"Groop", "OTHER"}, {"Soong", "SONG " + std::to_string(i)}, {"Text", "other"}});
    }
    for (int g = 0; g < 50; ++g) {
        add(c.ClientDataSet1, {{"Groop", "G" + std::to_string(g)}});
        for (int i = 0; i < 20; ++i)
            add(c.ClientDataSet2, {{"Groop", "G" + std::to_string(g)}, {"Soong", "S" + std::to_string(i)}, {"Text", text}});
    }
    add(c.ClientDataSet3, {{"Groop", "BIG"}, {"Alboom", "A"}, {"Year", "1999"}});
    c.CloseTables();
}

// The catalogue opened as the program opens it (tables linked, standing on BIG), with or without
// its journal; its files are never written, so every opening finds them as they were made.
struct Opened {
    std::string dir;
    std::unique_ptr<store::Catalogue> cat;
    Opened(const std::string& d, bool journal) : dir(d)
    {
        cat = std::make_unique<store::Catalogue>();
        cat->AppDir = dir;
        const store::StartResult r = store::OpenForStart(*cat, edit::ReplayCommand);
        if (r.failure || !cat->journal || cat->journal->Failed()) {
            std::fprintf(stderr, "the catalogue in %s did not open with a journal\n", dir.c_str());
            std::exit(1);
        }
        if (!journal)
            cat->journal.reset();
        cat->LocateGroup("BIG");
    }
    ~Opened()
    {
        for (store::TClientDataSet* t : {&cat->ClientDataSet1, &cat->ClientDataSet2, &cat->ClientDataSet3})
            t->SetFileName(""); // nothing written back
        cat->journal.reset();
        cat.reset();
        store::RemoveJournal(dir);
    }
};

} // namespace

int main(int argc, char** argv)
{
    int songs = 50000, pairs = 7;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--songs"))
            songs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--pairs"))
            pairs = std::atoi(argv[i + 1]);
    }
    const std::string base = (fs::temp_directory_path() / ("strumbook-group-journal-" + std::to_string(::getpid()))).string();
    const std::string withDir = base + "/with/", withoutDir = base + "/without/";
    fs::create_directories(withDir);
    fs::create_directories(withoutDir);
    writeCatalogue(withDir, songs);
    for (const char* name : {store::kGroupsFile, store::kSongsFile, store::kAlbumsFile})
        fs::copy_file(withDir + name, withoutDir + name);

    bool ok = true;
    struct Command {
        const char* name;
        std::function<bool(store::Catalogue&)> run;
    };
    const Command commands[] = {
        {"rename", [](store::Catalogue& c) { return edit::RenameGroup(c, "BIG", "HUGE").refusal == edit::Refusal::None; }},
        {"merge", [](store::Catalogue& c) { return edit::MergeGroups(c, "BIG", "OTHER").refusal == edit::Refusal::None; }},
    };
    std::printf("group of %d songs, %d pairs, the journal's run against the same command without it\n", songs, pairs);
    for (const Command& command : commands) {
        std::vector<double> ratios, with, without, floors;
        long long entry = 0;
        for (int p = 0; p < pairs; ++p) {
            double ms[2] = {0, 0};
            for (int k = 0; k < 2; ++k) {
                const bool journal = (k == 0) == (p % 2 == 0); // the order alternates
                Opened o(journal ? withDir : withoutDir, journal);
                const long long before = journal ? fileSize(withDir + store::kJournalFile) : 0;
                const auto t0 = Clock::now();
                ok = command.run(*o.cat) && ok;
                ms[journal ? 0 : 1] = msSince(t0);
                if (journal)
                    entry = fileSize(withDir + store::kJournalFile) - before;
            }
            // The floor of any durable change: the entry's bytes written and synced on their own.
            {
                const std::string path = withDir + "floor";
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                const std::string bytes(static_cast<size_t>(std::max(entry, 1LL)), 'x');
                const auto t0 = Clock::now();
                ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ok;
                ::fdatasync(fd);
                floors.push_back(msSince(t0));
                ::close(fd);
                ::unlink(path.c_str());
            }
            with.push_back(ms[0]);
            without.push_back(ms[1]);
            ratios.push_back(ms[0] / ms[1]);
        }
        const Figures r = figures(ratios), w = figures(with), wo = figures(without), f = figures(floors);
        std::printf("%-6s with the journal %7.1f ms, without %7.1f ms (medians); ratio min %.2f median %.2f max %.2f; "
                    "entry %lld bytes; a bare write+fdatasync of it %.1f ms (median)\n",
                    command.name, w.median, wo.median, r.min, r.median, r.max, entry, f.median);
        // The time target holds at a group's real size; small runs only check the commands.
        ok = ok && entry > 0 && entry < 1024 && (songs < 10000 || r.median <= 1.3);
    }
    fs::remove_all(base);
    return ok ? 0 : 1;
}
