// The catalogue search against SQLite's full-text index (FTS5, prefix indexes '1 2 3') over the
// same songs, as the search window uses it: the index kept, lyrics read from its word index.
//   index     - building ours (titles, then lyrics' words) and FTS5's, with the memory each takes
//   lyrics    - five queries over titles, groups and lyrics
//   keystroke - four title phrases typed key by key over titles and groups
// Exits non-zero when a lyrics query finds another number of songs than FTS5 does.
// Each query runs ours and FTS5's back to back, which first alternating; the ratio ours/FTS5 of
// each pair gives min / median / max. SQLite is used here only, never by the program.
//
//   fts_bench <folder> [--reps N] [--ours]     (--ours: our side alone, for profiling)

#include "bench/measure.h"
#include "bench/open_catalogue.h"
#include "search/index.h"
#include "search/kept.h"
#include "search/search.h"
#include "search/words.h"
#include "song/codepage.h"
#include "song/record.h"
#include "store/catalogue.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double timeMs(const std::function<void()>& f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// This thread's processor time: on a machine shared with other work the wall clock counts their
// turns too, and both sides of a pair run on this thread.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Timing {
    double wall = 0, cpu = 0;
};

Timing timed(const std::function<void()>& f)
{
    const double c0 = cpuMs();
    const double wall = timeMs(f);
    return {wall, cpuMs() - c0};
}

void check(int rc, sqlite3* db, const char* what)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "fts_bench: %s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The FTS5 query for our query's words, spelt as typed (its tokenizer keeps ё apart from е):
// every word a prefix, in the given columns.
std::string ftsQuery(const std::string& cp1251, const char* columns)
{
    std::string q = std::string("{") + columns + "}: (";
    bool first = true;
    std::string word;
    const auto flush = [&] {
        if (word.empty())
            return;
        q += first ? "" : " AND ";
        q += "\"" + song::Cp1251ToUtf8(word) + "\"*";
        first = false;
        word.clear();
    };
    for (const char ch : cp1251) {
        if (search::QueryWords(std::string(1, ch)).empty())
            flush();
        else
            word += ch;
    }
    flush();
    return q + ")";
}

size_t ftsRun(sqlite3* db, sqlite3_stmt* st, const std::string& query)
{
    sqlite3_reset(st);
    sqlite3_bind_text(st, 1, query.c_str(), static_cast<int>(query.size()), SQLITE_TRANSIENT);
    size_t n = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        n += sqlite3_column_int64(st, 0) >= 0;
    check(rc, db, "query");
    return n;
}

struct Pairs {
    std::vector<double> ours, theirs, ratio, oursCpu, theirsCpu, cpuRatio;
    void add(Timing a, Timing b)
    {
        ours.push_back(a.wall);
        theirs.push_back(b.wall);
        ratio.push_back(a.wall / std::max(b.wall, 1e-3));
        oursCpu.push_back(a.cpu);
        theirsCpu.push_back(b.cpu);
        cpuRatio.push_back(a.cpu / std::max(b.cpu, 1e-3));
    }
    void print(const char* what) const
    {
        const Figures o = figures(ours), t = figures(theirs), r = figures(ratio), rc = figures(cpuRatio);
        std::printf("%-10s ours   min %7.2f  median %7.2f  max %7.2f ms\n", what, o.min, o.median, o.max);
        std::printf("%-10s FTS5   min %7.2f  median %7.2f  max %7.2f ms\n", "", t.min, t.median, t.max);
        std::printf("%-10s ratio  min %7.2f  median %7.2f  max %7.2f (ours/FTS5)\n", "", r.min, r.median, r.max);
        std::printf("%-10s processor ratio  min %5.2f  median %5.2f  max %5.2f\n", "", rc.min, rc.median, rc.max);
    }
};

// `reps` pairs of one query, ours and FTS5's back to back, which first alternating; added to
// `all`, and returned alone.
Pairs interleaved(int reps, Pairs& all, const std::function<void()>& ours, const std::function<void()>& fts)
{
    Pairs one;
    for (int r = 0; r < reps; ++r) {
        Timing a, b;
        if (r % 2) {
            b = timed(fts);
            a = timed(ours);
        } else {
            a = timed(ours);
            b = timed(fts);
        }
        all.add(a, b);
        one.add(a, b);
    }
    return one;
}

} // namespace

// The search window's first keystroke, as the kept index serves it: over songs it was built for;
// over songs the main window indexed a moment after they changed; and the window opened at once
// after a change, before that build ended: its opening waits for the titles, its first keystroke
// then finds them ready.
void firstKeystroke(store::TClientDataSet& songs, int reps)
{
    search::KeptIndex kept(songs);
    kept.Prepare();
    kept.WaitForBuilder();
    const int text = songs.FindField(song::kTextField.name);
    songs.First();
    const auto change = [&] {
        songs.Next();
        songs.Edit();
        songs.Fields(text).SetAsString(songs.Fields(text).AsString() + "\r\n");
        songs.Post();
    };
    const auto firstKey = [&] {
        return timeMs([&] { kept.Get(songs.ChangeCount()).titles->Find("\xEF", search::Scope::TitlesAndGroups); });
    };
    const auto open = [&] {
        return timeMs([&] {
            kept.Prepare(search::KeptIndex::Urgency::SearchWaiting);
            kept.Get(songs.ChangeCount());
        });
    };
    std::vector<double> keptKey, keptOpen, laterKey, atOnceOpen, atOnceKey;
    for (int r = 0; r < reps; ++r) {
        keptOpen.push_back(open());
        keptKey.push_back(firstKey());
        change();
        kept.Prepare(); // the main window, the songs having stayed
        kept.WaitForBuilder();
        laterKey.push_back(firstKey());
        change();
        atOnceOpen.push_back(open());
        atOnceKey.push_back(firstKey());
        kept.Stop();
    }
    const auto line = [](const char* what, const std::vector<double>& v) {
        const Figures f = figures(v);
        std::printf("  %-50s min %6.2f  median %6.2f  max %6.2f ms\n", what, f.min, f.median, f.max);
    };
    std::printf("search window over changed songs (first key: titles \"п\"):\n");
    line("unchanged songs: opening waits", keptOpen);
    line("unchanged songs: first key waits and searches", keptKey);
    line("indexed by the main window: first key", laterKey);
    line("opened at once after a change: opening waits", atOnceOpen);
    line("opened at once after a change: first key", atOnceKey);
}

int main(int argc, char** argv)
{
    std::string folder;
    int reps = 5;
    bool oursOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--reps" && i + 1 < argc)
            reps = std::atoi(argv[++i]);
        else if (a == "--ours")
            oursOnly = true;
        else if (folder.empty())
            folder = a;
        else {
            std::fprintf(stderr, "usage: fts_bench <folder> [--reps N]\n");
            return 2;
        }
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: fts_bench <folder> [--reps N]\n");
        return 2;
    }
    if (folder.back() != '/')
        folder += '/';
    double load[3] = {};
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = -1;
        std::fclose(f);
    }

    // The first keystroke's measure edits songs: it works on a copy, never on its input.
    const CatalogueCopy copy(folder, "fts_bench");
    if (copy.Path().empty())
        return 1;
    store::Catalogue c;
    if (!OpenBenchCatalogue(c, copy.Path(), "fts_bench"))
        return 1;
    const store::TClientDataSet& songs = c.ClientDataSet2;
    const int count = songs.AllRecordCount();
    long long files = 0;
    for (const char* name : {"Groop.xml", "Soong.xml", "AlboomList.xml"})
        files += fileSize(folder + name);
    std::printf("songs     : %d; the three files %.1f MB; load average %.2f %.2f %.2f\n", count, mb(files), load[0],
                load[1], load[2]);

    // Ours: the titles' index, then the lyrics' words, as the kept index builds them.
    const long long before = statusBytes("VmRSS:");
    std::unique_ptr<search::Index> index;
    std::unique_ptr<search::LyricsWords> words;
    const double titlesMs = timeMs([&] { index = std::make_unique<search::Index>(songs); });
    const double wordsMs = timeMs([&] {
        words = std::make_unique<search::LyricsWords>(index->Count(), [&](size_t s) { return index->Lyrics(s); });
    });
    const long long ours = statusBytes("VmRSS:") - before;
    std::printf("ours      : titles %.0f ms, lyrics' words %.0f ms; resident growth %.1f MB (%.1f%% of the files), "
                "words index %.1f MB\n",
                titlesMs, wordsMs, mb(ours), 100.0 * static_cast<double>(ours) / static_cast<double>(files),
                mb(static_cast<long long>(words->Bytes())));

    // FTS5 over the same songs, in memory.
    sqlite3* db = nullptr;
    check(sqlite3_open(":memory:", &db), db, "open");
    check(sqlite3_exec(db, "CREATE VIRTUAL TABLE s USING fts5(grp, title, body, prefix='1 2 3', "
                           "tokenize=\"unicode61 remove_diacritics 2\")",
                       nullptr, nullptr, nullptr),
          db, "create");
    const int g = songs.FindField(song::kGroupField.name), t = songs.FindField(song::kTitleField.name),
              x = songs.FindField(song::kTextField.name);
    const long long beforeFts = statusBytes("VmRSS:");
    const double ftsMs = timeMs([&] {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        check(sqlite3_prepare_v2(db, "INSERT INTO s(rowid, grp, title, body) VALUES(?,?,?,?)", -1, &ins, nullptr), db,
              "prepare");
        for (int i = 0; i < (oursOnly ? 0 : count); ++i) {
            const std::vector<std::string>& v = songs.AllRecordValues(i);
            const std::string u[3] = {song::Cp1251ToUtf8(v[static_cast<size_t>(g)]),
                                      song::Cp1251ToUtf8(v[static_cast<size_t>(t)]),
                                      song::Cp1251ToUtf8(v[static_cast<size_t>(x)])};
            sqlite3_reset(ins);
            sqlite3_bind_int64(ins, 1, i);
            for (int k = 0; k < 3; ++k)
                sqlite3_bind_text(ins, k + 2, u[k].c_str(), static_cast<int>(u[k].size()), SQLITE_STATIC);
            check(sqlite3_step(ins), db, "insert");
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
    std::printf("FTS5      : built in %.0f ms; resident growth %.1f MB\n", ftsMs, mb(statusBytes("VmRSS:") - beforeFts));
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT rowid FROM s WHERE s MATCH ?", -1, &select, nullptr), db, "prepare");

    const auto cp = [](const char* utf8) { return song::Utf8ToCp1251(utf8); };
    // Lyrics: over titles, groups and lyrics, as the window searches them.
    // Common words (in most songs' lyrics), a rare one (a word of few groups' names), two words,
    // and one found nowhere.
    const char* lyricQueries[] = {"дор", "дорога", "кружится", "хрустальные", "звёзды светит", "абракадабра"};
    Pairs lyrics;
    std::printf("lyrics queries (songs found: ours / FTS5):\n");
    int differ = 0;
    for (const char* q : lyricQueries) {
        const std::string query = cp(q);
        const std::string fts = ftsQuery(query, "grp title body");
        size_t oursFound = 0, ftsFound = 0;
        const Pairs one = interleaved(
            reps, lyrics,
            [&] { oursFound = index->Find(query, search::Scope::Everything, nullptr, words.get()).size(); },
            [&] { ftsFound = ftsRun(db, select, fts); });
        differ += !oursOnly && oursFound != ftsFound;
        const Figures r = figures(one.ratio), rc = figures(one.cpuRatio);
        std::printf("  %-*s %6zu / %6zu   median ours %7.2f ms, FTS5 %7.2f ms; ratio %5.2f..%5.2f..%5.2f, "
                    "processor %5.2f..%5.2f..%5.2f\n",
                    static_cast<int>(16 + std::strlen(q) - song::Utf8ToCp1251(q).size()), q, oursFound, ftsFound,
                    figures(one.ours).median, figures(one.theirs).median, r.min, r.median, r.max, rc.min, rc.median,
                    rc.max);
    }
    lyrics.print("lyrics");

    // Titles and groups, key by key: each phrase's keys summed per repetition, its pairs interleaved
    // key by key.
    const char* phrases[] = {"ночная дорога", "песня о море", "Белые Вороны", "граница"};
    Pairs keys;
    struct Slowest {
        std::string key;
        double ours = 0, fts = 0;
    } slowest;
    std::printf("title keystrokes, each phrase typed key by key (sums over its keys):\n");
    for (const char* p : phrases) {
        const std::string phrase = cp(p);
        std::vector<Timing> oursSum(static_cast<size_t>(reps)), ftsSum(static_cast<size_t>(reps));
        for (size_t n = 1; n <= phrase.size(); ++n) {
            const std::string query = phrase.substr(0, n);
            if (search::QueryWords(query).empty())
                continue;
            const std::string fts = ftsQuery(query, "grp title");
            const Pairs one = interleaved(
                reps, keys, [&] { index->Find(query, search::Scope::TitlesAndGroups); },
                [&] { ftsRun(db, select, fts); });
            for (size_t r = 0; r < oursSum.size(); ++r) {
                oursSum[r].wall += one.ours[r];
                oursSum[r].cpu += one.oursCpu[r];
                ftsSum[r].wall += one.theirs[r];
                ftsSum[r].cpu += one.theirsCpu[r];
            }
            const double m = figures(one.ours).median;
            if (m > slowest.ours)
                slowest = {song::Cp1251ToUtf8(query), m, figures(one.theirs).median};
        }
        Pairs sums;
        for (size_t r = 0; r < oursSum.size(); ++r)
            sums.add(oursSum[r], ftsSum[r]);
        const Figures r = figures(sums.ratio), rc = figures(sums.cpuRatio);
        std::printf("  %-*s median ours %7.2f ms, FTS5 %7.2f ms; ratio %5.2f..%5.2f..%5.2f, processor %5.2f..%5.2f..%5.2f\n",
                    static_cast<int>(16 + std::strlen(p) - phrase.size()), p, figures(sums.ours).median,
                    figures(sums.theirs).median, r.min, r.median, r.max, rc.min, rc.median, rc.max);
    }
    keys.print("keystroke");
    std::printf("slowest key \"%s\": ours %.2f ms, FTS5 %.2f ms (medians), ratio %.2f\n", slowest.key.c_str(),
                slowest.ours, slowest.fts, slowest.ours / std::max(slowest.fts, 1e-3));
    sqlite3_finalize(select);
    sqlite3_close(db);
    index.reset(); // it borrows the songs' bytes, which change below
    words.reset();
    firstKeystroke(c.ClientDataSet2, reps);
    if (differ) {
        std::fprintf(stderr, "fts_bench: %d queries found other songs than FTS5\n", differ);
        return 1;
    }
    return 0;
}
