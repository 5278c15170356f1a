// The PDF songbook with its chord diagrams against Debian's ChordPro typesetter (chordii, with
// its chord grids) on the same songs: the first N songs of a catalogue, written once as one
// ChordPro file for chordii. Pairs interleaved (which first alternating); min / median / max of
// each side and of the ratio ours/chordii. Ours without diagrams is timed beside each pair.
//
//   songbook_bench <folder> [--songs N] [--pairs N] [--out FILE]   (--out: keep our PDF there)
// Exits non-zero when chordii fails or our songbook is empty.

#include "bench/measure.h"
#include "bench/open_catalogue.h"
#include "exchange/chordpro.h"
#include "paint/songbook_pdf.h"
#include "song/codepage.h"
#include "store/catalogue.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Processor time of this process, or of its ended children: on a machine shared with other work
// the wall clock counts their turns too.
double cpuMs(int who)
{
    rusage u{};
    getrusage(who, &u);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

// chordii over `input` into `output`, its messages dropped; false when it fails.
bool chordii(const std::string& input, const std::string& output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string o = "-o", in = input, out = output;
    char name[] = "chordii";
    char* argv[] = {name, o.data(), out.data(), in.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "chordii", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void print(const char* what, const std::vector<double>& v, const char* unit)
{
    const Figures f = figures(v);
    std::printf("  %-26s min %8.2f  median %8.2f  max %8.2f %s\n", what, f.min, f.median, f.max, unit);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::string folder, keep;
    int count = 1000, pairs = 5;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--songs") && i + 1 < argc)
            count = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--pairs") && i + 1 < argc)
            pairs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--out") && i + 1 < argc)
            keep = argv[++i];
        else
            folder = argv[i];
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: songbook_bench <folder> [--songs N] [--pairs N] [--out FILE]\n");
        return 2;
    }
    store::Catalogue c;
    if (!OpenBenchCatalogue(c, folder, "songbook_bench"))
        return 1;
    store::TClientDataSet& table = c.ClientDataSet2;
    const store::SongFields fields(table);
    std::vector<song::Song> songs;
    for (int i = 0; i < table.AllRecordCount() && static_cast<int>(songs.size()) < count; ++i)
        songs.push_back(fields.Read(table.AllRecordValues(i)));
    const std::string group = song::Utf8ToCp1251("Сборник");

    // The same songs as one ChordPro file, as chordii reads a songbook.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("songbook_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string cho = (dir / "songs.cho").string(), ps = (dir / "songs.ps").string();
    {
        std::ofstream out(cho, std::ios::binary);
        for (size_t i = 0; i < songs.size(); ++i) {
            if (i)
                out << "{new_song}\n";
            const song::Song& s = songs[i];
            out << song::Cp1251ToUtf8(exchange::WriteChordPro(s.group, s.title, s.album, s.year, s.text));
        }
    }
    double load[3] = {};
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = -1;
        std::fclose(f);
    }
    std::printf("songbook of %zu songs; load average %.2f %.2f %.2f\n", songs.size(), load[0], load[1], load[2]);

    bool ok = true;
    qsizetype bytes = 0, plainBytes = 0;
    std::vector<double> ours, theirs, ratio, plain, plainRatio, oursCpu, theirsCpu, cpuRatio;
    const auto oursOnce = [&](bool diagrams) {
        const double c0 = cpuMs(RUSAGE_SELF);
        const auto t0 = Clock::now();
        const QByteArray pdf = paint::SongbookPdf(group, songs, diagrams);
        const double ms = msSince(t0);
        if (diagrams)
            oursCpu.push_back(cpuMs(RUSAGE_SELF) - c0);
        (diagrams ? bytes : plainBytes) = pdf.size();
        ok = ok && pdf.startsWith("%PDF");
        if (diagrams && !keep.empty())
            std::ofstream(keep, std::ios::binary).write(pdf.constData(), pdf.size());
        return ms;
    };
    const auto theirsOnce = [&] {
        const double c0 = cpuMs(RUSAGE_CHILDREN);
        const auto t0 = Clock::now();
        if (!chordii(cho, ps)) {
            std::fprintf(stderr, "songbook_bench: chordii failed\n");
            ok = false;
        }
        const double ms = msSince(t0);
        theirsCpu.push_back(cpuMs(RUSAGE_CHILDREN) - c0);
        return ms;
    };
    for (int p = 0; p < pairs && ok; ++p) {
        double a = 0, b = 0;
        if (p % 2) {
            b = theirsOnce();
            a = oursOnce(true);
        } else {
            a = oursOnce(true);
            b = theirsOnce();
        }
        ours.push_back(a);
        theirs.push_back(b);
        ratio.push_back(a / b);
        cpuRatio.push_back(oursCpu.back() / std::max(theirsCpu.back(), 1e-3));
        plain.push_back(oursOnce(false));
        plainRatio.push_back(plain.back() / b);
    }
    std::error_code error;
    const long long psBytes = fileSize(ps);
    std::filesystem::remove_all(dir, error);
    if (!ok)
        return 1;
    print("ours, diagrams", ours, "ms");
    print("chordii, grids", theirs, "ms");
    print("ratio ours/chordii", ratio, "");
    print("processor: ours", oursCpu, "ms");
    print("processor: chordii", theirsCpu, "ms");
    print("processor ratio", cpuRatio, "");
    print("ours without diagrams", plain, "ms");
    print("ratio without/chordii", plainRatio, "");
    std::printf("  sizes: ours %.2f MB with diagrams, %.2f MB without; chordii's PostScript %.2f MB\n", mb(bytes),
                mb(plainBytes), mb(psBytes));
    return 0;
}
