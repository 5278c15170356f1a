// A group merged into another when its songs share titles: 50,000 songs over 670 titles, each
// title also in the target with another text, so that every song takes a " VER.n" suffix. Its
// floor is the same merge of as many songs whose titles are all free. Pairs interleaved (which
// first alternating), each on a catalogue filled anew; min / median / max of each and of the ratio.
//
//   merge_titles_bench [--songs N] [--titles N] [--pairs N]
// Exits non-zero when a merge's result is not what it must be.

#include "bench/measure.h"
#include "edit/catalogue_edit.h"
#include "store/catalogue.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

void add(store::TClientDataSet& t, std::initializer_list<std::pair<const char*, std::string>> values)
{
    t.Insert();
    for (const auto& [field, value] : values)
        t.FieldByName(field).SetAsString(value);
    t.Post();
}

// Group FROM with `songs` songs, their titles over `titles` names (or all distinct), texts all
// different; INTO holds each of those names once with another text; 20 more groups of 2,500.
std::unique_ptr<store::Catalogue> fill(int songs, int titles, bool shared)
{
    auto c = std::make_unique<store::Catalogue>();
    store::DefineGroupFields(c->ClientDataSet1);
    c->ClientDataSet1.AddIndexDef(store::kGroupIndex, "Groop", true, true);
    c->ClientDataSet1.CreateDataSet();
    store::DefineSongFields(c->ClientDataSet2);
    c->ClientDataSet2.CreateDataSet();
    store::DefineAlbumFields(c->ClientDataSet3);
    c->ClientDataSet3.CreateDataSet();
    for (const char* g : {"FROM", "INTO"})
        add(c->ClientDataSet1, {{"Groop", g}});
    const std::string verse(800, 'x');
    for (int k = 0; k < titles; ++k)
        add(c->ClientDataSet2, {{"Groop", "INTO"}, {"Soong", "TITLE " + std::to_string(k)}, {"Text", "other " + verse}});
    for (int i = 0; i < songs; ++i) {
        const std::string title = "TITLE " + std::to_string(shared ? i % titles : titles + i);
        add(c->ClientDataSet2, {{"Groop", "FROM"}, {"Soong", title}, {"Text", std::to_string(i) + verse}});
    }
    for (int g = 0; g < 20; ++g) {
        const std::string group = "G" + std::to_string(g);
        add(c->ClientDataSet1, {{"Groop", group}});
        for (int i = 0; i < 2500; ++i)
            add(c->ClientDataSet2, {{"Groop", group}, {"Soong", "S" + std::to_string(i)}, {"Text", verse}});
    }
    for (store::TClientDataSet* t : {&c->ClientDataSet2, &c->ClientDataSet3}) {
        t->SetIndexFieldNames("Groop");
        t->SetMasterFields("Groop");
    }
    return c;
}

// This thread's processor time: on a machine shared with other work the wall clock counts their
// turns too.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

std::string loadAverage()
{
    std::string s;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        char line[64] = {};
        if (std::fgets(line, sizeof line, f))
            s.assign(line, strnlen(line, sizeof line));
        std::fclose(f);
    }
    return s.substr(0, s.find(' ', s.find(' ', s.find(' ') + 1) + 1));
}

} // namespace

int main(int argc, char** argv)
{
    int songs = 50000, titles = 670, pairs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--songs"))
            songs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--titles"))
            titles = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--pairs"))
            pairs = std::atoi(argv[i + 1]);
    }
    bool ok = true;
    std::vector<double> sharedCpu, freeCpu;
    const auto merge = [&](bool shared) {
        const std::unique_ptr<store::Catalogue> c = fill(songs, titles, shared);
        const auto t0 = Clock::now();
        const double c0 = cpuMs();
        const edit::MergeResult r = edit::MergeGroups(*c, "FROM", "INTO");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        (shared ? sharedCpu : freeCpu).push_back(cpuMs() - c0);
        bool right = r.refusal == edit::Refusal::None && static_cast<int>(r.moved.size()) == songs;
        if (right && shared)
            for (int i = 0; i < songs && right; ++i)
                right = r.moved[static_cast<size_t>(i)].to
                        == "TITLE " + std::to_string(i % titles) + " VER." + std::to_string(i / titles + 1);
        if (!right) {
            std::fprintf(stderr, "merge_titles_bench: the %s merge's result is wrong\n", shared ? "shared" : "free");
            ok = false;
        }
        return ms;
    };
    std::vector<double> sharedMs, freeMs, ratio;
    for (int p = 0; p < pairs; ++p) {
        double a = 0, b = 0;
        if (p % 2) {
            b = merge(false);
            a = merge(true);
        } else {
            a = merge(true);
            b = merge(false);
        }
        sharedMs.push_back(a);
        freeMs.push_back(b);
        ratio.push_back(a / b);
    }
    const Figures s = figures(sharedMs), f = figures(freeMs), r = figures(ratio);
    std::printf("merge of %d songs over %d titles, each taking a suffix:\n", songs, titles);
    std::printf("  shared titles  min %8.1f  median %8.1f  max %8.1f ms\n", s.min, s.median, s.max);
    std::printf("  free titles    min %8.1f  median %8.1f  max %8.1f ms\n", f.min, f.median, f.max);
    std::printf("  ratio          min %8.2f  median %8.2f  max %8.2f (shared/free)\n", r.min, r.median, r.max);
    const Figures sc = figures(sharedCpu), fc = figures(freeCpu);
    std::printf("  processor time: shared median %.1f ms (min %.1f), free median %.1f ms (min %.1f); load average %s\n",
                sc.median, sc.min, fc.median, fc.min, loadAverage().c_str());
    return ok ? 0 : 1;
}
