// Measures, in one run on a catalogue folder, the maintenance paths against their floors, pairs
// interleaved, and prints each as min / median / max:
//   install - every song of an update in a new group (at each --sizes count) vs a hash join of the
//             update's rows against the catalogue's, plain rows in memory, same results
//   reindex - maint::Reindex alone vs fwrite + fsync of the same three files' bytes
//   window  - the reindex window's "Продолжить" (offscreen, both windows shown) vs the same floor;
//             also its ratio to the engine of the same round
//
//   scale_bench <folder> [--reps N] [--quick] [--sizes N,N,...] [--only install|reindex|window]
// The catalogue folder is only read: reindexing runs on a copy in <folder>/scale-work/. Exits
// non-zero when a result differs from its floor's or the records change.

#include "maintenance/reindex.h"
#include "maintenance/update_file.h"
#include "maintenance/update_installer.h"
#include "store/catalogue.h"
#include "song/codepage.h"
#include "store/datapacket.h"
#include "ui/common/cp1251.h"
#include "ui/common/list_box.h"
#include "ui/common/prompts.h"
#include "ui/main/main_window.h"
#include "ui/maintenance/reindex_window.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "../rng.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    if (n == 0)
        return {};
    return {v.front(), n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.back()};
}

// "engine 1.234 / 1.300 / 1.410 s, floor ..., ratio ..." for a set of interleaved pairs.
void report(const char* what, const std::vector<double>& program, const std::vector<double>& floor,
            const char* floorName, const char* target)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < program.size() && i < floor.size(); ++i)
        ratios.push_back(program[i] / floor[i]);
    const Spread p = spread(program), f = spread(floor), r = spread(ratios);
    std::printf("%-16s: program %.3f / %.3f / %.3f s, %s %.3f / %.3f / %.3f s, ratio %.2f / %.2f / %.2f "
                "(min / median / max of %zu pairs; target %s)\n",
                what, p.min, p.median, p.max, floorName, f.min, f.median, f.max, r.min, r.median, r.max,
                ratios.size(), target);
    std::fflush(stdout);
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool writeAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

const char* const kFiles[] = {store::kSongsFile, store::kGroupsFile, store::kAlbumsFile};

// The floor of a durable rewrite: the same bytes through fwrite, then fsync, file by file.
double durableWrite(const std::string& dir, const std::vector<std::string>& contents)
{
    return secondsOf([&] {
        for (size_t i = 0; i < contents.size(); ++i) {
            const std::string path = dir + "floor-" + std::to_string(i) + ".xml";
            FILE* f = std::fopen(path.c_str(), "wb");
            if (!f || std::fwrite(contents[i].data(), 1, contents[i].size(), f) != contents[i].size()) {
                std::fprintf(stderr, "scale_bench: cannot write %s\n", path.c_str());
                std::exit(1);
            }
            ::fsync(fileno(f));
            std::fclose(f);
        }
    });
}

void removeFloorFiles(const std::string& dir)
{
    for (size_t i = 0; i < std::size(kFiles); ++i)
        ::unlink((dir + "floor-" + std::to_string(i) + ".xml").c_str());
}

// Every record of the three files, sorted: what a reindex must keep.
std::vector<std::vector<std::string>> recordsOf(const std::string& dir)
{
    std::vector<std::vector<std::string>> all;
    for (const char* f : kFiles) {
        store::DataPacket p = store::ReadDataPacket(dir + f);
        for (auto& row : p.rows) {
            row.insert(row.begin(), f);
            all.push_back(std::move(row));
        }
    }
    std::sort(all.begin(), all.end());
    return all;
}

// ---------------------------------------------------------------- install

struct SongValues {
    std::string group, title, album, style, year, text;
};

// The catalogue as plain rows, for the floor.
struct PlainCatalogue {
    std::vector<std::string> groups;
    std::vector<std::pair<std::string, std::string>> albums; // group, album (year left out: not a key)
    std::vector<SongValues> songs;
};

PlainCatalogue plainRows(store::Catalogue& c)
{
    PlainCatalogue p;
    store::TClientDataSet& g = c.ClientDataSet1;
    for (g.First(); !g.Eof(); g.Next())
        p.groups.push_back(g.FieldByName("Groop").AsString());
    store::TClientDataSet& a = c.ClientDataSet3;
    for (a.First(); !a.Eof(); a.Next())
        p.albums.emplace_back(a.FieldByName("Groop").AsString(), a.FieldByName("Alboom").AsString());
    store::TClientDataSet& s = c.ClientDataSet2;
    for (s.First(); !s.Eof(); s.Next())
        p.songs.push_back({s.FieldByName("Groop").AsString(), s.FieldByName("Soong").AsString(),
                           s.FieldByName("Alboom").AsString(), s.FieldByName("Style").AsString(),
                           s.FieldByName("Year").AsString(), s.FieldByName("Text").AsString()});
    return p;
}

// What an install adds, computed as a hash join over plain rows: the new groups, albums and songs.
struct JoinResult {
    std::vector<std::string> groups;
    std::vector<std::pair<std::string, std::string>> albums;
    std::vector<SongValues> songs;
    int skipped = 0;
};

JoinResult hashJoin(const PlainCatalogue& cat, const std::vector<SongValues>& update)
{
    JoinResult out;
    std::unordered_set<std::string> groups(cat.groups.begin(), cat.groups.end());
    std::unordered_set<std::string> albums;
    for (const auto& [g, a] : cat.albums)
        albums.insert(g + a);
    std::unordered_map<std::string, std::vector<const std::string*>> songs;
    songs.reserve(cat.songs.size());
    for (const SongValues& s : cat.songs)
        songs[s.group + s.title].push_back(&s.text);
    // Added songs live in a deque-like list of blocks so the text pointers stay valid.
    std::vector<std::unique_ptr<SongValues>> added;
    for (const SongValues& u : update) {
        if (groups.insert(u.group).second)
            out.groups.push_back(u.group);
        if (albums.insert(u.group + u.album).second)
            out.albums.emplace_back(u.group, u.album);
        std::string suffix;
        int n = 1;
        bool duplicate = false;
        for (bool again = true; again;) {
            again = false;
            auto it = songs.find(u.group + u.title + suffix);
            if (it == songs.end())
                break;
            for (const std::string* text : it->second) {
                if (*text == u.text) {
                    duplicate = true;
                } else {
                    suffix = " VER." + std::to_string(n++);
                    again = true;
                    break;
                }
            }
        }
        if (duplicate) {
            ++out.skipped;
            continue;
        }
        added.push_back(std::make_unique<SongValues>(SongValues{u.group, (u.title + suffix).substr(0, 100), u.album,
                                                                u.style, u.year, u.text}));
        songs[added.back()->group + added.back()->title].push_back(&added.back()->text);
    }
    for (auto& s : added)
        out.songs.push_back(std::move(*s));
    return out;
}

// Real-size song texts: chord and lyric lines with CR LF, 1 to 3 KB.
std::string songText(Rng& rng)
{
    static const char* const chords[] = {"Am", "C", "G", "Em", "Dm", "E", "F", "D", "A7", "Hm"};
    static const char* const words[] = {"ветер", "дорога", "ночь", "звёзды", "гитара", "снова", "домой",
                                        "песня", "река", "небо", "и", "в", "на", "не", "помню"};
    const size_t target = static_cast<size_t>(std::min(rng.range(1024, 3072), rng.range(1024, 3072)));
    std::string text;
    while (text.size() < target) {
        for (int c = rng.range(2, 5); c > 0; --c)
            text += std::string(rng.pick(chords)) + "  ";
        text += "\r\n";
        for (int w = rng.range(4, 8); w > 0; --w)
            text += song::Utf8ToCp1251(rng.pick(words)) + " ";
        text += "\r\n";
    }
    text.resize(target);
    return text;
}

// `count` songs, each in a group of its own that the catalogue does not have.
std::vector<SongValues> newGroupUpdate(int count)
{
    Rng rng{static_cast<uint64_t>(count) * 7919u};
    std::vector<SongValues> out;
    for (int i = 0; i < count; ++i)
        out.push_back({song::Utf8ToCp1251("Новая группа ") + std::to_string(i),
                       song::Utf8ToCp1251("Песня ") + std::to_string(i), song::Utf8ToCp1251("Альбом"),
                       song::Utf8ToCp1251("Рок"), "2001", songText(rng)});
    return out;
}

void writeUpdateFile(const std::string& path, const std::vector<SongValues>& songs)
{
    store::TClientDataSet t;
    maint::DefineUpdateFields(t);
    t.CreateDataSet();
    for (const SongValues& s : songs) {
        t.Insert();
        const std::string* values[] = {&s.group, &s.title, &s.album, &s.style, &s.year, &s.text};
        for (int i = 0; i < 6; ++i)
            t.Fields(i).SetAsString(*values[i]);
        t.Post();
    }
    t.SaveToFile(path);
}

// The catalogue as the installer window holds it: opened as at start, a group visited (so the
// groups table is in its index order), then unlinked. Bound to no file afterwards, so the
// installed records are dropped with it instead of being written.
std::unique_ptr<store::Catalogue> catalogueForInstall(const std::string& dir)
{
    auto c = std::make_unique<store::Catalogue>();
    c->AppDir = dir;
    c->OpenGroups();
    c->OpenAlbums();
    c->OpenSongs();
    c->LinkTables();
    c->ClientDataSet1.SetIndexName(store::kGroupIndex);
    c->UnlinkTables();
    for (store::TClientDataSet* t : {&c->ClientDataSet1, &c->ClientDataSet2, &c->ClientDataSet3})
        t->SetFileName("");
    return c;
}

bool runInstall(const std::string& dir, const std::vector<int>& sizes, int reps)
{
    bool ok = true;
    PlainCatalogue plain;
    int groupsBefore = 0;
    {
        auto c = catalogueForInstall(dir);
        plain = plainRows(*c);
        groupsBefore = c->ClientDataSet1.RecordCount();
    }
    for (int size : sizes) {
        const std::vector<SongValues> update = newGroupUpdate(size);
        const std::string path = dir + "scale-update-" + std::to_string(size) + ".xml";
        writeUpdateFile(path, update);
        std::vector<double> program, floor;
        for (int r = 0; r < reps; ++r) {
            auto c = catalogueForInstall(dir);
            store::TClientDataSet table;
            const maint::UpdateFileChoice choice = maint::ChooseUpdateFile(table, path);
            maint::InstallResult result;
            program.push_back(secondsOf([&] { result = maint::InstallUpdate(*c, table, choice.fileName); }));
            JoinResult joined;
            floor.push_back(secondsOf([&] { joined = hashJoin(plain, update); }));
            if (result.installed != static_cast<int>(joined.songs.size()) || result.skipped != joined.skipped
                || c->ClientDataSet1.RecordCount() != groupsBefore + static_cast<int>(joined.groups.size())
                || c->ClientDataSet2.RecordCount() != static_cast<int>(plain.songs.size() + joined.songs.size())
                || result.installed != size) {
                std::fprintf(stderr, "scale_bench: install of %d songs: %d installed, %d skipped; the join: %zu, %d\n",
                             size, result.installed, result.skipped, joined.songs.size(), joined.skipped);
                ok = false;
            }
        }
        ::unlink(path.c_str());
        const std::string what = "install " + std::to_string(size);
        report(what.c_str(), program, floor, "hash join", "<= 3, flat");
    }
    return ok;
}

// ---------------------------------------------------------------- reindex

// Copies the three catalogue files of `from` into the folder `name` under `dir`, returned.
std::string workCopy(const std::string& from, const std::string& dir, const char* name)
{
    const std::string work = dir + name;
    ::mkdir(work.c_str(), 0755);
    for (const char* f : kFiles)
        if (!writeAll(work + f, readAll(from + f))) {
            std::fprintf(stderr, "scale_bench: cannot copy %s\n", f);
            std::exit(1);
        }
    return work;
}

void removeWork(const std::string& work)
{
    for (const char* f : kFiles)
        ::unlink((work + f).c_str());
    removeFloorFiles(work);
    ::rmdir(work.c_str());
}

std::vector<std::string> fileContents(const std::string& dir)
{
    std::vector<std::string> out;
    for (const char* f : kFiles)
        out.push_back(readAll(dir + f));
    return out;
}

// The first group in the groups table's order, to stand in as the group the user is in.
std::string someGroup(store::Catalogue& c)
{
    c.ClientDataSet1.First();
    return c.ClientDataSet1.Eof() ? std::string("no") : c.ClientDataSet1.FieldByName("Groop").AsString();
}

struct Silent : ui::QtPrompts {
    ui::Answer Message(QWidget*, ui::MessageKind, const QString& text, ui::MessageButtons) override
    {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        failed = true;
        return ui::Answer::Cancel;
    }
    bool failed = false;
};

bool runReindex(const std::string& dir, int reps, bool engine, bool window)
{
    const auto before = recordsOf(dir);
    bool ok = true;

    // One reindex first, so the files are in their reindexed order and both the program and the
    // floor write the same bytes from the first round on.
    const std::string engineWork = workCopy(dir, dir, "scale-engine/");
    store::Catalogue c;
    c.AppDir = engineWork;
    c.OpenGroups();
    c.OpenAlbums();
    c.OpenSongs();
    c.LinkTables();
    const std::string group = someGroup(c);
    c.LocateGroup(group);
    const int songsInGroup = c.ClientDataSet2.RecordCount();
    maint::Reindex(c, group);
    const std::vector<std::string> contents = fileContents(engineWork);
    if (!engine)
        c.CloseTables();

    // The window works on a folder of its own, so that neither side finds files the other wrote.
    Silent prompts;
    std::string windowWork;
    std::unique_ptr<ui::TForm1> form1;
    std::unique_ptr<ui::TForm8> form8;
    if (window) {
        windowWork = workCopy(engineWork, dir, "scale-window/");
        form1 = std::make_unique<ui::TForm1>(prompts, windowWork);
        form8 = std::make_unique<ui::TForm8>(form1->catalogue(), form1->prompts(), *form1, form1.get());
        form1->Form8 = form8.get();
        form1->show();
        // Inside the group, as after a double click on its name.
        form1->ListBox1->SetItemIndex(form1->ListBox1->Items().indexOf(ui::ToQ(group)));
        form1->ListBox1DblClick();
        QApplication::processEvents();
        if (form1->CurrentGroup != group) {
            std::fprintf(stderr, "scale_bench: the main window did not enter the group\n");
            return false;
        }
    }

    std::vector<double> program, windowed, floor, windowFloor, overEngine, freed;
    for (int r = 0; r < reps; ++r) {
        double e = 0;
        if (engine) {
            e = secondsOf([&] { maint::Reindex(c, group); });
            program.push_back(e);
            // The replaced files are freed on a helper; the floor starts once they are.
            freed.push_back(secondsOf([] { store::SettleReleasedFiles(); }));
            floor.push_back(durableWrite(engineWork, contents));
        }
        if (window) {
            form8->show();
            QApplication::processEvents();
            const double w = secondsOf([&] { form8->XPButton1Click(); });
            QApplication::processEvents();
            store::SettleReleasedFiles();
            windowed.push_back(w);
            windowFloor.push_back(durableWrite(windowWork, contents));
            if (form8->isVisible() || prompts.failed)
                ok = false;
            if (engine)
                overEngine.push_back(w / e); // the same round: the window's own share
        }
    }
    if (engine) {
        report("reindex engine", program, floor, "fwrite+fsync", "<= 1.3");
        // The floor frees the files it rewrites (truncating them) within its own time.
        std::vector<double> whole;
        for (size_t i = 0; i < program.size(); ++i)
            whole.push_back(program[i] + freed[i]);
        report("  + freeing", whole, floor, "fwrite+fsync", "none, for comparison");
    }
    if (window)
        report("reindex window", windowed, windowFloor, "fwrite+fsync", "<= 1.3 x 1.2");
    if (!overEngine.empty()) {
        const Spread s = spread(overEngine);
        std::printf("%-16s: ratio %.2f / %.2f / %.2f (min / median / max of %zu rounds; target <= 1.20)\n",
                    "window / engine", s.min, s.median, s.max, overEngine.size());
    }

    // The group the user is in holds its songs again; closing writes nothing, the files keep every record.
    auto check = [&](int songsAfter, const std::string& work, const char* who) {
        if (songsAfter != songsInGroup) {
            std::fprintf(stderr, "scale_bench: %s: the group holds %d songs after reindexing, %d before\n", who,
                         songsAfter, songsInGroup);
            ok = false;
        }
        const bool same = recordsOf(work) == before;
        std::printf("%-16s: %zu records before, the same after reindexing: %s\n", who, before.size(),
                    same ? "yes" : "no");
        ok = ok && same;
        removeWork(work);
    };
    if (engine) {
        const int after = c.ClientDataSet2.RecordCount();
        c.CloseTables();
        check(after, engineWork, "engine records");
    } else {
        removeWork(engineWork);
    }
    if (window) {
        const int after = form1->ClientDataSet2.RecordCount();
        form1->FormDestroy();
        check(after, windowWork, "window records");
    }
    return ok;
}

void usage()
{
    std::fprintf(stderr, "usage: scale_bench <folder> [--reps N] [--quick] [--sizes N,N,...] "
                         "[--only install|reindex|window]\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::string dir, only;
    int reps = 5;
    std::vector<int> sizes = {2500, 5000, 10000, 20000};
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        bool ok = true;
        if (a == "--reps" && i + 1 < argc) {
            reps = std::atoi(argv[++i]);
            ok = reps > 0;
        } else if (a == "--quick") {
            reps = 2;
        } else if (a == "--sizes" && i + 1 < argc) {
            sizes.clear();
            std::stringstream list(argv[++i]);
            std::string item;
            while (std::getline(list, item, ','))
                sizes.push_back(std::atoi(item.c_str()));
            ok = !sizes.empty() && std::all_of(sizes.begin(), sizes.end(), [](int n) { return n > 0; });
        } else if (a == "--only" && i + 1 < argc) {
            only = argv[++i];
            ok = only == "install" || only == "reindex" || only == "window";
        } else if (dir.empty() && a.rfind("--", 0) != 0) {
            dir = a;
        } else {
            ok = false;
        }
        if (!ok) {
            usage();
            return 2;
        }
    }
    if (dir.empty()) {
        usage();
        return 2;
    }
    if (dir.back() != '/')
        dir += '/';
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    bool ok = true;
    try {
        if (only.empty() || only == "install")
            ok = runInstall(dir, sizes, reps) && ok;
        if (only != "install")
            ok = runReindex(dir, reps, only.empty() || only == "reindex", only.empty() || only == "window") && ok;
    } catch (const store::EngineError& e) {
        std::fprintf(stderr, "scale_bench: %s\n", e.what());
        return 1;
    }
    return ok ? 0 : 1;
}
