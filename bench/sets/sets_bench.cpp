// Sets at scale: a set of 500 songs opened in the sets window over a catalogue of 100,000 songs
// (under 50 ms), and the set's PDF songbook against a group's songbook of as many songs, in pages
// per second.
//
//   sets_bench [--songs N] [google benchmark flags]
#include "exchange/export.h"
#include "exchange/set_export.h"
#include "paint/songbook_pdf.h"
#include "store/catalogue.h"
#include "ui/common/prompts.h"
#include "ui/main/main_window.h"
#include "ui/sets/sets_window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <stdlib.h>

namespace {

// Both the size of the set and the number of songs in each generated group.
constexpr int kSetSongs = 500;
// Set from --songs in main before the Fixture is built; the catalogue holds this count rounded
// down to a multiple of kSetSongs, at least one group.
int songCount = 100000;

std::string groupName(int g)
{
    char name[32];
    std::snprintf(name, sizeof name, "GROUP %04d", g);
    return name;
}

// About forty lines: chord lines over lyrics, as a song of an evening is.
std::string songText(int i)
{
    std::string text;
    for (int line = 0; line < 40; ++line)
        text += line % 2 == 0 ? "Am        C         Dm      E7\r\n"
                              : "line " + std::to_string(i) + " of the song, sung " + std::to_string(line) + "\r\n";
    return text;
}

// Writes a generated catalogue into a fresh temporary folder, closes it, then opens that folder
// through the main window and shows its sets window. prompts is declared before form1, so it is
// destroyed after the window that refers to it.
struct Fixture {
    std::string dir;
    std::unique_ptr<ui::QtPrompts> prompts = std::make_unique<ui::QtPrompts>();
    std::unique_ptr<ui::TForm1> form1;
    ui::TSetsForm* window = nullptr;
    const std::string setName = "EVENING";
    QImage frame;

    Fixture()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "strumbook-sets-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in the buffer itself, so tmpl.data() must be writable.
        dir = std::string(mkdtemp(tmpl.data())) + "/";
        // Groups of kSetSongs songs each; the set takes one song from every few groups.
        const int groups = std::max(1, songCount / kSetSongs);
        {
            store::Catalogue c;
            c.AppDir = dir;
            c.OpenGroups();
            c.OpenAlbums();
            c.OpenSongs();
            for (int g = 0; g < groups; ++g) {
                c.ClientDataSet1.Insert();
                c.ClientDataSet1.FieldByName("Groop").SetAsString(groupName(g));
                c.ClientDataSet1.Post();
            }
            // Songs fill the groups in order: with --songs 100000 there are 200 groups and song i
            // belongs to group i / 500, so SONG 603 is in GROUP 0001.
            for (int i = 0; i < groups * kSetSongs; ++i) {
                c.ClientDataSet2.Insert();
                c.ClientDataSet2.FieldByName("Groop").SetAsString(groupName(i / kSetSongs));
                c.ClientDataSet2.FieldByName("Soong").SetAsString("SONG " + std::to_string(i));
                c.ClientDataSet2.FieldByName("Text").SetAsString(songText(i));
                c.ClientDataSet2.Post();
            }
            store::SetList& sets = c.Sets();
            sets.Create(setName);
            // groups * kSetSongs / kSetSongs is just groups: 200 at 100,000 songs.
            const int step = std::max(1, groups * kSetSongs / kSetSongs);
            for (int k = 0; k < kSetSongs; ++k) {
                // With 200 groups, k = 3 gives 3 * 200 + 3 % 7 = 603, SONG 603 of GROUP 0001; the
                // k % 7 term shifts the picks off a fixed stride.
                const int i = (k * step + k % 7) % (groups * kSetSongs);
                sets.Add(setName, {groupName(i / kSetSongs), "SONG " + std::to_string(i)});
            }
            // The tables are closed before TForm1 opens the same folder.
            c.CloseTables();
        }
        form1 = std::make_unique<ui::TForm1>(*prompts, dir);
        window = &ui::SetsWindow(*form1);
        // A fixed size, so each paint renders into the same frame without reallocating.
        window->resize(640, 440);
        window->show();
    }
    ~Fixture()
    {
        // The window is closed before its folder is removed.
        form1.reset();
        std::filesystem::remove_all(dir);
    }
    void paint()
    {
        // The image is reallocated only when the window's size changes.
        if (frame.size() != window->size())
            frame = QImage(window->size(), QImage::Format_ARGB32_Premultiplied);
        window->render(&frame);
    }
};

Fixture* fixture = nullptr;

// The window filled anew and painted with the set's 500 songs.
void BM_OpenSetOf500(benchmark::State& state)
{
    for (auto _ : state) {
        fixture->window->Open(fixture->setName);
        fixture->paint();
    }
    // Checked once after the timed loop, so the check does not count in the timing.
    if (fixture->window->SongsBox->count() != kSetSongs)
        state.SkipWithError("the set is not shown whole");
    state.counters["catalogue_songs"] = static_cast<double>(fixture->form1->ClientDataSet2.AllRecordCount());
}
BENCHMARK(BM_OpenSetOf500)->Unit(benchmark::kMillisecond);

// Counts page objects by their type. Each search resumes one byte after the last match. A match of
// "/Type /Pages" (12 bytes) is the page tree rather than a page, so it is left out.
int pageCount(const QByteArray& pdf)
{
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        pages += pdf.mid(at, 12) != "/Type /Pages";
    return pages;
}

void exportPdf(benchmark::State& state, const std::string& title, const std::vector<song::Song>& songs)
{
    int pages = 0;
    for (auto _ : state)
        pages += pageCount(paint::SongbookPdf(title, songs, true));
    // kIsRate divides the pages summed over all iterations by the elapsed time.
    state.counters["pages_per_second"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
    state.counters["songs"] = static_cast<double>(songs.size());
}

void BM_SetSongbookPdf(benchmark::State& state)
{
    const store::SongSet* set = fixture->form1->Sets().Find(fixture->setName);
    exportPdf(state, fixture->setName, exchange::SetSongs(fixture->form1->ClientDataSet2, set->songs));
}
BENCHMARK(BM_SetSongbookPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_GroupSongbookPdf(benchmark::State& state)
{
    store::TClientDataSet& songs = fixture->form1->ClientDataSet2;
    std::vector<song::Song> group;
    const store::SongFields fields(songs);
    // Only the first kSetSongs songs of GROUP 0001 are taken. With fewer than 1000 songs there is
    // only GROUP 0000, so this list stays empty.
    for (int i = 0; i < songs.AllRecordCount() && group.size() < kSetSongs; ++i)
        if (fields.Read(songs.AllRecordValues(i)).group == groupName(1))
            group.push_back(fields.Read(songs.AllRecordValues(i)));
    exportPdf(state, groupName(1), group);
}
BENCHMARK(BM_GroupSongbookPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    // Renders without a display unless a platform is already set.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // Removes --songs and its value before QApplication and benchmark::Initialize see them. The
    // shift also carries the trailing null: [prog, --songs, 5000, --x] becomes [prog, --x] with
    // argc 2.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--songs") == 0) {
            songCount = std::atoi(argv[i + 1]);
            for (int j = i; j + 2 <= argc; ++j)
                argv[j] = argv[j + 2];
            argc -= 2;
            break;
        }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Built only after songCount is known and the QApplication exists; it outlives the benchmark
    // run.
    Fixture f;
    fixture = &f;
    benchmark::RunSpecifiedBenchmarks();
    fixture = nullptr;
    return 0;
}
