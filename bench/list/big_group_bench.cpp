// Times the main window's list on a big group against a plain Qt model/view list, in one run,
// pairs interleaved:
//   open   - double click on a group of N songs (the song-list refill) vs the same titles sorted
//            with the list's collation into a QStringListModel shown by a QListView; the window
//            entered another group since it last showed this one
//   reopen - the same, right after Back from that group (the window keeps what it showed)
//   delete - Delete of one song of that group, confirmed, vs the engine's own title search and
//            Delete of that song plus one row removed from the plain list
//   back   - Back to the groups vs the plain list going from the titles to the sorted group names
//
//   big_group_bench <folder> [--songs N] [--groups N] [--big N] [--pairs N]
// Writes the catalogue into <folder> first unless it already holds one made with the same sizes.
// Exits non-zero when the window's list ever differs from the plain list.

#include "order/order.h"
#include "store/catalogue.h"
#include "song/codepage.h"
#include "store/dataset.h"
#include "ui/common/cp1251.h"
#include "ui/common/list_box.h"
#include "ui/common/prompts.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QListView>
#include <QStringListModel>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "../rng.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

std::string cp(const char* utf8) { return song::Utf8ToCp1251(utf8); }

const char* const kBigGroup = "Народные песни";

const char* const kAdjectives[] = {
    "Ночная", "Старая", "Последняя", "Первая", "Белая", "Чёрная", "Тихая", "Дальняя", "Лесная", "Морская",
    "Осенняя", "Весенняя", "Зимняя", "Летняя", "Вечная", "Светлая", "Горькая", "Сладкая", "Солдатская",
    "Дорожная", "Золотая", "Серебряная", "Пустая", "Забытая", "Родная", "Ёлочная", "Yellow", "Blue",
};
const char* const kNouns[] = {
    "дорога", "песня", "звезда", "река", "весна", "осень", "зима", "ночь", "любовь", "разлука", "встреча",
    "станция", "улица", "площадь", "гитара", "струна", "тропа", "граница", "застава", "колыбельная",
    "баллада", "молитва", "память", "печаль", "радость", "ёлка", "road", "song",
};
const char* const kAbout[] = {
    "о друге", "о доме", "о море", "о небе", "о войне", "о мире", "о маме", "о городе", "о поезде",
    "о дожде", "о ветре", "о снеге", "о солнце", "о луне", "о лете", "о юности", "о родине", "о гитаре",
};
const char* const kChords[] = {"Am", "C", "G", "Em", "Dm", "E", "F", "D", "A7", "E7", "Hm", "G7"};
const char* const kWords[] = {
    "я", "ты", "мы", "снова", "опять", "тихо", "вдаль", "домой", "иду", "пою", "жду", "помню", "люблю",
    "ветер", "дождь", "снег", "солнце", "небо", "звёзды", "ночь", "дорога", "река", "берег", "город",
    "гитара", "песня", "друг", "сердце", "душа", "время", "над", "под", "и", "но", "не", "как", "где",
};

// Chord lines and lyric lines with CR LF breaks, 1 to 3 KB, shorter texts commoner.
std::string songText(Rng& rng)
{
    const size_t target = static_cast<size_t>(std::min(rng.range(1024, 3072), rng.range(1024, 3072)));
    std::string text;
    text.reserve(target + 128);
    while (text.size() < target) {
        for (int c = rng.range(2, 5); c > 0; --c)
            text += std::string(rng.pick(kChords)) + (c > 1 ? "  " : "\r\n");
        std::string lyric;
        for (int w = rng.range(4, 8); w > 0; --w)
            lyric += std::string(rng.pick(kWords)) + (w > 1 ? " " : "\r\n");
        text += cp(lyric.c_str());
    }
    text.resize(target);
    return text;
}

// Titles unique within their group: words, and a number once the words are used up.
std::string title(Rng& rng, long i)
{
    std::string t = std::string(rng.pick(kAdjectives)) + " " + rng.pick(kNouns);
    if (rng.below(2))
        t += std::string(" ") + rng.pick(kAbout);
    return cp((t + " " + std::to_string(i)).c_str());
}

std::string sizesTag(long songs, long groups, long big)
{
    return std::to_string(songs) + " " + std::to_string(groups) + " " + std::to_string(big);
}

// The catalogue: `groups` groups, one of them with `big` songs, the rest spread over the others,
// songs interleaved as a user adds them.
void writeCatalogue(const std::string& dir, long songs, long groups, long big)
{
    Rng rng{20261213};
    std::vector<std::string> names{cp(kBigGroup)};
    for (long g = 1; g < groups; ++g)
        names.push_back(cp((std::string(rng.pick(kAdjectives)) + " " + rng.pick(kNouns) + " " + std::to_string(g)).c_str()));

    store::TClientDataSet groupTable, albumTable, songTable;
    store::DefineGroupFields(groupTable);
    groupTable.CreateDataSet();
    store::DefineAlbumFields(albumTable);
    albumTable.CreateDataSet();
    for (const std::string& n : names) {
        groupTable.Insert();
        groupTable.FieldByName("Groop").SetAsString(n);
        groupTable.Post();
        albumTable.Insert();
        albumTable.FieldByName("Groop").SetAsString(n);
        albumTable.FieldByName("Alboom").SetAsString(cp("Избранное"));
        albumTable.FieldByName("Year").SetAsString(std::to_string(rng.range(1965, 2007)));
        albumTable.Post();
    }
    store::DefineSongFields(songTable);
    songTable.CreateDataSet();
    long inBig = 0;
    for (long i = 0; i < songs; ++i) {
        const long left = songs - i;
        const bool toBig = inBig < big && (left <= big - inBig || rng.below(static_cast<size_t>(songs)) < static_cast<size_t>(big));
        const size_t g = toBig ? 0 : 1 + rng.below(names.size() - 1);
        inBig += toBig ? 1 : 0;
        songTable.Insert();
        songTable.FieldByName("Groop").SetAsString(names[g]);
        songTable.FieldByName("Soong").SetAsString(title(rng, i));
        songTable.FieldByName("Alboom").SetAsString(cp("Избранное"));
        songTable.FieldByName("Style").SetAsString(cp("Бардовская песня"));
        songTable.FieldByName("Year").SetAsString(std::to_string(rng.range(1960, 2010)));
        songTable.FieldByName("Text").SetAsString(songText(rng));
        songTable.Post();
    }
    ::mkdir(dir.c_str(), 0755);
    groupTable.SaveToFile(dir + store::kGroupsFile);
    albumTable.SaveToFile(dir + store::kAlbumsFile);
    songTable.SaveToFile(dir + store::kSongsFile);
    std::ofstream(dir + "sizes.txt") << sizesTag(songs, groups, big);
}

// Confirms every box: the benchmark's Delete is always answered OK.
struct YesPrompts : ui::QtPrompts {
    ui::Answer Message(QWidget*, ui::MessageKind, const QString&, ui::MessageButtons) override { return ui::Answer::Ok; }
};

// The floor: the least a Qt program does to show these titles in the list's collation (the
// program's one, order/'s, over the titles' 1251 bytes).
struct PlainList {
    QStringListModel model;
    QListView view;

    explicit PlainList(const QFont& font)
    {
        view.setUniformItemSizes(true);
        view.setModel(&model);
        view.setFont(font);
        view.resize(329, 385);
        view.show();
    }
    void show(const QStringList& texts)
    {
        std::vector<std::string> bytes;
        bytes.reserve(static_cast<size_t>(texts.size()));
        for (const QString& s : texts)
            bytes.push_back(ui::FromQ(s));
        const std::vector<int> ranked = order::ListOrder(static_cast<int>(bytes.size()),
                                                         [&](int i) -> std::string_view { return bytes[static_cast<size_t>(i)]; });
        QStringList sorted;
        sorted.reserve(texts.size());
        for (int i : ranked)
            sorted.append(texts[i]);
        model.setStringList(sorted);
    }
};

struct Series {
    const char* name;
    std::vector<double> program, floor;
    void print() const
    {
        std::vector<double> ratios;
        for (size_t i = 0; i < program.size(); ++i)
            ratios.push_back(program[i] / floor[i]);
        auto stats = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            const size_t n = v.size();
            const double med = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
            char buf[96];
            std::snprintf(buf, sizeof buf, "%.4f / %.4f / %.4f", v.front(), med, v.back());
            return std::string(buf);
        };
        std::printf("%-7s: program %s s, floor %s s, ratio %s (min / median / max of %zu pairs)\n", name,
                    stats(program).c_str(), stats(floor).c_str(), stats(ratios).c_str(), program.size());
    }
};

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

int rowOf(const QStringList& items, const QString& text) { return static_cast<int>(items.indexOf(text)); }

} // namespace

int main(int argc, char** argv)
{
    std::string dir;
    long songs = 100000, groups = 5000, big = 50000;
    int pairs = 5;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--songs" || a == "--groups" || a == "--big" || a == "--pairs") && i + 1 < argc) {
            const long v = std::strtol(argv[++i], nullptr, 10);
            if (a == "--pairs")
                pairs = static_cast<int>(v);
            else
                (a == "--songs" ? songs : a == "--groups" ? groups : big) = v;
        } else if (dir.empty() && a.rfind("--", 0) != 0) {
            dir = a;
        } else {
            std::fprintf(stderr, "usage: big_group_bench <folder> [--songs N] [--groups N] [--big N] [--pairs N]\n");
            return 2;
        }
    }
    if (dir.empty() || big > songs || groups < 2 || pairs < 1) {
        std::fprintf(stderr, "big_group_bench: give a folder, and a big group no larger than the catalogue\n");
        return 2;
    }
    if (dir.back() != '/')
        dir += '/';
    std::string tag;
    std::getline(std::ifstream(dir + "sizes.txt"), tag);
    if (tag != sizesTag(songs, groups, big)) {
        const auto t0 = Clock::now();
        writeCatalogue(dir, songs, groups, big);
        std::printf("catalogue written in %.1f s\n", secondsSince(t0));
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    YesPrompts prompts;
    ui::TForm1 w(prompts, dir);
    w.show();
    settle();
    store::Catalogue mirror; // the floor's own copy of the tables, for the engine's part of Delete
    mirror.AppDir = dir;
    mirror.OpenGroups();
    mirror.OpenAlbums();
    mirror.OpenSongs();
    mirror.LinkTables();
    mirror.LocateGroup(cp(kBigGroup));
    std::printf("catalogue %s: %d groups, %d songs, the big group %d songs\n", dir.c_str(),
                mirror.ClientDataSet1.RecordCount(), w.SongCount(), mirror.ClientDataSet2.RecordCount());

    PlainList plain(w.ListBox1->font());
    const QStringList groupNames = w.ListBox1->Items();
    const QString bigGroup = ui::ToQ(cp(kBigGroup));
    Series open{"open"}, del{"delete"}, back{"back"}, reopen{"reopen"};
    const QString otherGroup = groupNames.first() == bigGroup ? groupNames.last() : groupNames.first();
    bool same = true;
    Rng rng{7};
    store::TClientDataSet& ms = mirror.ClientDataSet2;
    const int field = ms.FieldByName("Soong").Index();
    // The titles as the plain list gets them: unsorted, in the table's order.
    auto tableTitles = [&] {
        QStringList titles;
        for (ms.First(); !ms.Eof(); ms.Next())
            titles.append(ui::ToQ(ms.Fields(field).AsString()));
        return titles;
    };
    // A double click on the big group against the plain list showing `titles`.
    auto openBig = [&](Series& series, const QStringList& titles) {
        w.ListBox1->SetItemIndex(rowOf(w.ListBox1->Items(), bigGroup));
        auto t0 = Clock::now();
        w.ListBox1DblClick();
        settle();
        series.program.push_back(secondsSince(t0));
        t0 = Clock::now();
        plain.show(titles);
        settle();
        series.floor.push_back(secondsSince(t0));
        same = same && w.ListBox1->Items() == plain.model.stringList();
    };
    for (int p = 0; p < pairs; ++p) {
        plain.show(groupNames);
        settle();

        // Another group in between, so the window has not just shown the big one.
        w.ListBox1->SetItemIndex(rowOf(w.ListBox1->Items(), otherGroup));
        w.ListBox1DblClick();
        w.N2Click();
        settle();

        openBig(open, tableTitles());

        // delete: a song picked at random, the same one on both sides
        const QStringList shown = plain.model.stringList();
        const int row = static_cast<int>(rng.below(static_cast<size_t>(shown.size())));
        const QString victim = shown[row];
        w.ListBox1->SetItemIndex(row);
        w.ListBox1Click();
        auto t0 = Clock::now();
        w.N6Click();
        settle();
        del.program.push_back(secondsSince(t0));
        t0 = Clock::now();
        const std::string wanted = ui::FromQ(victim);
        for (ms.First(); !ms.Eof() && ms.Fields(field).AsString() != wanted;)
            ms.Next();
        ms.Delete();
        plain.model.removeRows(row, 1);
        settle();
        del.floor.push_back(secondsSince(t0));
        same = same && w.ListBox1->Items() == plain.model.stringList();

        // back
        t0 = Clock::now();
        w.N2Click();
        settle();
        back.program.push_back(secondsSince(t0));
        t0 = Clock::now();
        plain.show(groupNames);
        settle();
        back.floor.push_back(secondsSince(t0));
        same = same && w.ListBox1->Items() == plain.model.stringList();

        openBig(reopen, tableTitles());
        w.N2Click();
        plain.show(groupNames);
        settle();
    }
    open.print();
    del.print();
    back.print();
    reopen.print();
    if (!same)
        std::fprintf(stderr, "big_group_bench: the window's list differs from the plain list\n");
    std::fflush(stdout);
    // The tables hold the deletions; leave the files as they were.
    std::_Exit(same ? 0 : 1);
}
