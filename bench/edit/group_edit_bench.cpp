// Times the group commands on a big group, as the main window runs them (songs and albums
// linked to the groups table), against one plain walk over every song record of the table:
//   rename - a group of N songs renamed
//   move   - one song of it moved to another group
//   merge  - the group merged into another that holds a tenth of its titles already
//   delete - the merged group deleted with its songs
//
//   group_edit_bench [--songs N] [--big N]
// Exits non-zero when a command's result is not what it must be.

#include "edit/catalogue_edit.h"
#include "song/codepage.h"
#include "store/catalogue.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

// A catalogue in memory: `big` songs in group BIG, the rest in groups of 50; OTHER holds every
// tenth title of BIG with another text.
void fill(store::Catalogue& c, int songs, int big)
{
    store::DefineGroupFields(c.ClientDataSet1);
    c.ClientDataSet1.AddIndexDef(store::kGroupIndex, "Groop", true, true);
    c.ClientDataSet1.CreateDataSet();
    store::DefineSongFields(c.ClientDataSet2);
    c.ClientDataSet2.CreateDataSet();
    store::DefineAlbumFields(c.ClientDataSet3);
    c.ClientDataSet3.CreateDataSet();
    add(c.ClientDataSet1, {{"Groop", "BIG"}});
    add(c.ClientDataSet1, {{"Groop", "OTHER"}});
    const std::string text(900, 'x');
    for (int i = 0; i < songs; ++i) {
        const bool inBig = i < big;
        const std::string group = inBig ? "BIG" : "G" + std::to_string(i / 50);
        if (!inBig && i % 50 == 0)
            add(c.ClientDataSet1, {{"Groop", group}});
        add(c.ClientDataSet2, {{"Groop", group}, {"Soong", "SONG " + std::to_string(i)}, {"Text", text}});
        if (inBig && i % 10 == 0)
            add(c.ClientDataSet2, {{"Groop", "OTHER"}, {"Soong", "SONG " + std::to_string(i)}, {"Text", "other"}});
    }
    add(c.ClientDataSet3, {{"Groop", "BIG"}, {"Alboom", "A"}, {"Year", "1999"}});
    for (store::TClientDataSet* t : {&c.ClientDataSet2, &c.ClientDataSet3}) {
        t->SetIndexFieldNames("Groop");
        t->SetMasterFields("Groop");
    }
}

// The floor: one walk over every song record, reading its group.
double floorMs(store::Catalogue& c)
{
    const auto t0 = Clock::now();
    long long bytes = 0;
    const int n = c.ClientDataSet2.AllRecordCount();
    for (int i = 0; i < n; ++i)
        bytes += static_cast<long long>(c.ClientDataSet2.AllRecordValues(i)[0].size());
    const double ms = msSince(t0);
    if (bytes < 0)
        std::puts("");
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    int songs = 100000, big = 50000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--songs"))
            songs = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--big"))
            big = std::atoi(argv[i + 1]);
    }
    store::Catalogue c;
    fill(c, songs, big);
    const double floor = floorMs(c);
    bool ok = true;
    auto report = [&](const char* what, double ms, bool right) {
        std::printf("%-7s %9.1f ms  (%.0fx the walk over every song, %.2f ms)%s\n", what, ms, ms / floor, floor,
                    right ? "" : "  WRONG RESULT");
        ok = ok && right;
    };

    auto t0 = Clock::now();
    const edit::RenameResult renamed = edit::RenameGroup(c, "BIG", "HUGE");
    report("rename", msSince(t0), renamed.songs == big);

    t0 = Clock::now();
    const edit::MoveResult moved = edit::MoveSong(c, "HUGE", "SONG 1", "OTHER");
    report("move", msSince(t0), moved.refusal == edit::Refusal::None);

    t0 = Clock::now();
    const edit::MergeResult merged = edit::MergeGroups(c, "OTHER", "HUGE");
    report("merge", msSince(t0), merged.refusal == edit::Refusal::None);

    t0 = Clock::now();
    const edit::DeleteResult deleted = edit::DeleteGroup(c, "HUGE");
    report("delete", msSince(t0), static_cast<int>(deleted.titles.size()) == big + (big + 9) / 10);
    return ok ? 0 : 1;
}
