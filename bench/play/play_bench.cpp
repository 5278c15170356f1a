// The playing view against one frame (16 ms): opening it on a 300-line song, painted, and one step
// of auto-scroll, painted.
//
//   play_bench [google benchmark flags]
#include "store/catalogue.h"
#include "ui/common/list_box.h"
#include "ui/common/prompts.h"
#include "ui/main/main_window.h"
#include "ui/play/play_window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>

#include <stdlib.h>

namespace {

// A song of 300 lines: chord lines over lyrics, verses parted by empty lines and headings.
std::string songOf300Lines()
{
    const char* chordsRows[] = {"Am        C         Dm      E7", "F    G       C     Am", "Dm   G7      C/E   F#m7b5"};
    std::string text;
    for (int i = 0; i < 300; ++i) {
        if (i % 20 == 0)
            text += "\xCF\xF0\xE8\xEF\xE5\xE2:\r\n"; // a heading
        else if (i % 10 == 9)
            text += "\r\n";
        else if (i % 2 == 0)
            text += std::string(chordsRows[i % 3]) + "\r\n";
        else
            text += "\xC6\xE8\xEB\xE8-\xE1\xFB\xEB\xE8 \xE4\xE5\xE4 \xE4\xE0 \xE1\xE0\xE1\xE0, \xE8 \xEA\xF3\xF0\xEE\xF7\xEA\xE0 \xD0\xFF\xE1\xE0\r\n";
    }
    return text;
}

struct Fixture {
    std::string dir;
    // Declared before form1, which holds *prompts, so the prompts outlive the main window even in
    // member order.
    std::unique_ptr<ui::QtPrompts> prompts = std::make_unique<ui::QtPrompts>();
    std::unique_ptr<ui::TForm1> form1;
    std::unique_ptr<ui::TPlayForm> view;

    Fixture()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "strumbook-play-XXXXXX").string();
        dir = std::string(mkdtemp(tmpl.data())) + "/";
        // Fills one group and one song with that group, then closes the tables before the main
        // window opens the same folder.
        store::Catalogue c;
        c.AppDir = dir;
        c.OpenGroups();
        c.OpenAlbums();
        c.OpenSongs();
        // ClientDataSet1 holds the groups and ClientDataSet2 the songs; the song's Groop matches
        // the group row.
        c.ClientDataSet1.Insert();
        c.ClientDataSet1.FieldByName("Groop").SetAsString("GROUP");
        c.ClientDataSet1.Post();
        c.ClientDataSet2.Insert();
        c.ClientDataSet2.FieldByName("Groop").SetAsString("GROUP");
        c.ClientDataSet2.FieldByName("Soong").SetAsString("SONG");
        c.ClientDataSet2.FieldByName("Text").SetAsString(songOf300Lines());
        c.ClientDataSet2.Post();
        c.CloseTables();
        form1 = std::make_unique<ui::TForm1>(*prompts, dir);
        // Selecting the only group and double-clicking it enters the group, as a user would.
        form1->ListBox1->SetItemIndex(0);
        form1->ListBox1DblClick();
        // The view works on the main window's catalogue and prompts, so it must go before form1.
        view = std::make_unique<ui::TPlayForm>(form1->catalogue(), form1->prompts(), *form1);
        view->resize(1000, 800);
        view->show();
    }
    // The whole window painted, as a frame on the screen is.
    void paint()
    {
        // The image is made again only when the size changes, so a timed paint costs no allocation
        // after the first.
        if (frame.size() != view->size())
            frame = QImage(view->size(), QImage::Format_ARGB32_Premultiplied);
        view->render(&frame);
    }
    QImage frame;

    // Order matters: the view goes before the window whose catalogue it uses, and both before
    // their folder is removed.
    ~Fixture()
    {
        view.reset();
        form1.reset();
        std::filesystem::remove_all(dir);
    }
};

// The benchmark functions get only their State, so main points this at its fixture for the run and
// clears it after.
Fixture* fixture = nullptr;

void BM_OpenSong300Lines(benchmark::State& state)
{
    for (auto _ : state) {
        fixture->view->OpenSong({QStringLiteral("SONG")}, QStringLiteral("SONG"));
        fixture->paint();
    }
    // Checked after the loop: a view showing fewer than 300 lines would time a shorter song.
    if (fixture->view->ShownLines().size() < 300)
        state.SkipWithError("the song is not shown whole");
}
BENCHMARK(BM_OpenSong300Lines)->Unit(benchmark::kMillisecond);

void BM_AutoScrollStep(benchmark::State& state)
{
    fixture->view->OpenSong({QStringLiteral("SONG")}, QStringLiteral("SONG"));
    for (auto _ : state) {
        // Once the scroll reaches its end the song is opened again, so the timed steps keep
        // scrolling.
        if (fixture->view->ScrollPosition() >= fixture->view->ScrollEnd())
            fixture->view->OpenSong({QStringLiteral("SONG")}, QStringLiteral("SONG"));
        fixture->view->ScrollStep(16);
        fixture->paint();
    }
}
BENCHMARK(BM_AutoScrollStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Must be set before QApplication is built: a value already set is kept, otherwise offscreen
    // runs without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Runs after QApplication has taken its own arguments, so that only the benchmark's flags are
    // left to parse.
    benchmark::Initialize(&argc, argv);
    Fixture f;
    fixture = &f;
    benchmark::RunSpecifiedBenchmarks();
    fixture = nullptr;
    return 0;
}
