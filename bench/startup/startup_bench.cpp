// Times the main window's start over a catalogue folder: from process start to the filled main
// list, against pugixml alone parsing the same Soong.xml.
#include "ui/main/main_window.h"
#include "ui/common/list_box.h"
#include "ui/common/prompts.h"

#include <QApplication>

#include <pugixml.hpp>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double processAgeSeconds()
{
    // Field 22 of /proc/self/stat: start time in clock ticks since boot.
    std::ifstream stat("/proc/self/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), {});
    const size_t close = all.rfind(')');
    std::string rest = all.substr(close + 2);
    unsigned long long start = 0;
    char buf[64];
    int field = 3;
    size_t pos = 0;
    while (field < 22 && pos < rest.size()) {
        pos = rest.find(' ', pos) + 1;
        ++field;
    }
    std::sscanf(rest.c_str() + pos, "%llu", &start);
    std::ifstream up("/proc/uptime");
    double uptime = 0;
    up >> uptime;
    (void)buf;
    return uptime - static_cast<double>(start) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Answers nothing: the benchmark shows no boxes.
struct SilentPrompts : ui::QtPrompts {
    ui::Answer Message(QWidget*, ui::MessageKind, const QString& text, ui::MessageButtons) override
    {
        std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
        return ui::Answer::Cancel;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CATALOGUE_FOLDER\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::string dir = argv[1];
    if (dir.back() != '/')
        dir += '/';

    SilentPrompts prompts;
    const auto t0 = Clock::now();
    double opened = 0;
    int items = 0;
    {
        ui::TForm1 w(prompts, dir);
        items = w.ListBox1->Count();
        opened = std::chrono::duration<double>(Clock::now() - t0).count();
        const double sinceProcessStart = processAgeSeconds();
        std::printf("start  : main list filled with %d groups, %d songs counted; window %.3f s, since process start %.3f s\n",
                    items, w.SongCount(), opened, sinceProcessStart);
        w.FormDestroy();
    }

    // pugixml alone on the same file, reading included, as the window's start reads it too.
    const auto p0 = Clock::now();
    pugi::xml_document doc;
    doc.load_file((dir + "Soong.xml").c_str(), pugi::parse_cdata | pugi::parse_escapes, pugi::encoding_utf8);
    const double parse = std::chrono::duration<double>(Clock::now() - p0).count();
    std::printf("pugixml: %.3f s; window start / pugixml = %.2f (target <= 2.00)\n", parse, opened / parse);
    return items > 0 ? 0 : 1;
}
