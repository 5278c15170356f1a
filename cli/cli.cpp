#include "cli/cli.h"

#include "exchange/export.h"
#include "exchange/import.h"
#include "exchange/set_export.h"
#include "exchange/transpose.h"
#include "paint/fonts.h"
#include "paint/songbook_pdf.h"
#include "search/search.h"
#include "store/catalogue.h"
#include "store/catalogue_lock.h"
#include "song/codepage.h"
#include "song/record.h"
#include "store/datapacket.h"

#include <QGuiApplication>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace cli {

namespace {

constexpr const char* kProgram = "strumbook-cli";

// A failure to report on the error stream with exit code 1.
struct Failure {
    std::string message;
};
// Wrong use: reported with a pointer to --help, exit code 2.
struct WrongUse {
    std::string message;
};

std::string quoted(const std::string& s) { return "«" + s + "»"; }

// Parsed arguments: positional ones in order, options by name ("--group" → value).
struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;

    std::optional<std::string> option(const std::string& name) const
    {
        auto it = options.find(name);
        return it == options.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
};

Arguments parse(const std::vector<std::string>& args, size_t from, std::initializer_list<const char*> known)
{
    Arguments a;
    for (size_t i = from; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 2 || arg.compare(0, 2, "--") != 0) {
            a.positional.push_back(arg);
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        if (const size_t eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        bool ok = false;
        for (const char* k : known)
            ok = ok || name == k;
        if (!ok)
            throw WrongUse{"неизвестный параметр " + name};
        if (!value) {
            if (i + 1 >= args.size())
                throw WrongUse{"после " + name + " нужно значение"};
            value = args[++i];
        }
        a.options[name] = *value;
    }
    return a;
}

// The catalogue folder, ending with a separator, once its three files are seen there.
std::string catalogueFolder(const std::string& path)
{
    std::string dir = path;
    if (dir.empty())
        dir = ".";
    if (dir.back() != '/')
        dir += '/';
    std::error_code ec;
    if (!fs::is_directory(path, ec))
        throw Failure{"нет папки " + quoted(path) + "."};
    for (const char* name : {store::kGroupsFile, store::kSongsFile, store::kAlbumsFile})
        if (!fs::exists(dir + name, ec))
            throw Failure{"в папке " + quoted(path) + " нет каталога: не найден файл " + name + "."};
    return dir;
}

// The program's own folder, where the installed program keeps its catalogue: $STRUMBOOK_HOME, else
// ~/Strumbook.
std::string programFolder()
{
    if (const char* home = std::getenv("STRUMBOOK_HOME"); home && *home)
        return home;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/Strumbook";
    throw Failure{"не задана папка каталога: нет переменных STRUMBOOK_HOME и HOME."};
}

// The catalogue folder a command works over: the first positional argument when `named` takes it
// for one (it is then removed), else the program's own folder.
std::string takeCatalogue(std::vector<std::string>& positional, const std::function<bool(const std::string&)>& named)
{
    if (!positional.empty() && named(positional.front())) {
        std::string dir = positional.front();
        positional.erase(positional.begin());
        return dir;
    }
    return programFolder();
}

bool isFolder(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// The catalogue's tables, opened from their files and not linked: every record in view.
std::unique_ptr<store::Catalogue> openCatalogue(const std::string& dir)
{
    auto cat = std::make_unique<store::Catalogue>();
    cat->AppDir = dir;
    cat->OpenGroups();
    cat->OpenAlbums();
    cat->OpenSongs();
    return cat;
}

std::string fromUtf8(const std::string& s) { return song::Utf8ToCp1251(s); }
std::string toUtf8(const std::string& s) { return song::Cp1251ToUtf8(s); }

int import(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    Arguments a = parse(args, 1, {"--group"});
    // Sources may be folders too: only a folder with a catalogue file in it names the catalogue.
    const std::string named = takeCatalogue(a.positional, [](const std::string& path) {
        std::error_code ec;
        for (const char* name : {store::kGroupsFile, store::kSongsFile, store::kAlbumsFile})
            if (fs::exists(fs::path(path) / name, ec))
                return true;
        return false;
    });
    if (a.positional.empty())
        throw WrongUse{"import: нужен хотя бы один ФАЙЛ или ПАПКА"};
    const std::string dir = catalogueFolder(named);
    store::CatalogueLock lock(dir);
    if (lock.State() == store::FolderHold::HeldByOther)
        throw Failure{"каталог " + quoted(named) + " открыт программой Strumbook; закройте её и повторите."};
    if (!lock.Held())
        throw Failure{"не удаётся захватить каталог " + quoted(named) + ": " + lock.Error()};

    std::unique_ptr<store::Catalogue> cat = openCatalogue(dir);
    exchange::ImportOptions options;
    options.group = fromUtf8(a.option("--group").value_or(""));
    int total = 0;
    int lastTenth = 0;
    options.progress.setMax = [&total](int gauge, int value) {
        if (gauge == 1)
            total = value;
    };
    // Long runs say how far they have got, every tenth.
    options.progress.setProgress = [&](int gauge, int value) {
        if (gauge != 1 || total < 50)
            return;
        const int tenth = value * 10 / total;
        if (tenth > lastTenth) {
            lastTenth = tenth;
            err << "Импорт: " << value << " из " << total << '\n' << std::flush;
        }
    };
    const exchange::ImportReport report = exchange::ImportFiles(*cat, a.positional, options);
    cat->CloseTables();

    out << exchange::ImportCountsText(report) << '\n';
    if (const std::string notes = exchange::ImportNotesText(report); !notes.empty())
        out << notes << '\n';
    if (report.refused.empty())
        return kSuccess;
    err << exchange::ImportRefusedText(report) << '\n';
    return kFailure;
}

// Runs the writing of exported files; a file that cannot be written fails the command with the
// writer's own text.
void exporting(const std::function<void()>& write)
{
    try {
        write();
    } catch (const store::FileWriteError& e) {
        throw Failure{e.UserText()};
    }
}

// The toolkit's fonts need its GUI application object; without a screen it draws offscreen.
std::unique_ptr<QGuiApplication> guiApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "strumbook-cli";
    static char* argv[] = {name, nullptr};
    auto app = std::make_unique<QGuiApplication>(argc, argv);
    installFontSubstitutes();
    return app;
}

// A name as stored, or as the dialogs store it (upper-cased), whichever the catalogue has.
std::optional<std::string> findName(const std::vector<std::string>& names, const std::string& typed)
{
    for (const std::string& candidate : {typed, song::UpperText(typed)})
        for (const std::string& n : names)
            if (n == candidate)
                return n;
    return std::nullopt;
}

int exportSongs(const std::vector<std::string>& args, std::ostream& out)
{
    Arguments a = parse(args, 1, {"--group", "--song", "--format", "--out", "--diagrams"});
    if (a.positional.size() > 1)
        throw WrongUse{"export: лишний аргумент " + a.positional[1]};
    const std::optional<std::string> group = a.option("--group");
    const std::optional<std::string> format = a.option("--format");
    const std::optional<std::string> target = a.option("--out");
    if (!group || !format || !target)
        throw WrongUse{"export: нужны --group, --format и --out"};
    if (*format != "txt" && *format != "chordpro" && *format != "pdf")
        throw WrongUse{"export: --format бывает txt, chordpro или pdf"};
    const std::string diagrams = a.option("--diagrams").value_or("yes");
    if (diagrams != "yes" && diagrams != "no")
        throw WrongUse{"export: --diagrams бывает yes или no"};

    const std::string named = takeCatalogue(a.positional, [](const std::string&) { return true; });
    std::unique_ptr<store::Catalogue> cat = openCatalogue(catalogueFolder(named));
    std::vector<std::string> groups;
    for (cat->ClientDataSet1.First(); !cat->ClientDataSet1.Eof(); cat->ClientDataSet1.Next())
        groups.push_back(cat->ClientDataSet1.FieldByName("Groop").AsString());
    const std::optional<std::string> stored = findName(groups, fromUtf8(*group));
    if (!stored)
        throw Failure{"в каталоге нет группы " + quoted(*group) + "."};
    std::vector<song::Song> songs = exchange::GroupSongs(cat->ClientDataSet2, *stored);
    if (const std::optional<std::string> song = a.option("--song")) {
        std::vector<std::string> titles;
        for (const song::Song& s : songs)
            titles.push_back(s.title);
        const std::optional<std::string> title = findName(titles, fromUtf8(*song));
        if (!title)
            throw Failure{"в группе " + quoted(toUtf8(*stored)) + " нет песни " + quoted(*song) + "."};
        std::erase_if(songs, [&](const song::Song& s) { return s.title != *title; });
        songs.resize(1);
    }

    if (*format == "pdf") {
        const std::unique_ptr<QGuiApplication> app = guiApplication();
        exporting([&] { paint::WriteSongbookPdf(*target, *stored, songs, diagrams == "yes"); });
        out << "Записан песенник " << quoted(*target) << ": песен " << songs.size() << ".\n";
        return kSuccess;
    }
    const exchange::SongFormat form = *format == "txt" ? exchange::SongFormat::Text : exchange::SongFormat::ChordPro;
    if (a.option("--song")) {
        exporting([&] { exchange::ExportSong(*target, songs.front(), form); });
        out << "Записан файл " << quoted(*target) << ".\n";
        return kSuccess;
    }
    std::error_code ec;
    fs::create_directories(*target, ec);
    if (!fs::is_directory(*target, ec))
        throw Failure{"не удалось создать папку " + quoted(*target) + "."};
    exporting([&] { exchange::ExportSongs(*target, songs, form); });
    out << "Записано файлов: " << songs.size() << " в папку " << quoted(*target) << ".\n";
    return kSuccess;
}

int searchSongs(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    Arguments a = parse(args, 1, {});
    // Words may hold a slash (AC/DC): only a folder names the catalogue.
    const std::string named = takeCatalogue(a.positional, isFolder);
    if (a.positional.empty())
        throw WrongUse{"search: нужны СЛОВА"};
    std::unique_ptr<store::Catalogue> cat = openCatalogue(catalogueFolder(named));
    std::string query;
    for (size_t i = 0; i < a.positional.size(); ++i)
        query += (i > 0 ? " " : "") + a.positional[i];
    const std::vector<search::Hit> hits = search::Find(cat->ClientDataSet2, fromUtf8(query));
    for (const search::Hit& hit : hits)
        out << toUtf8(search::HitText(hit)) << '\n';
    if (hits.empty())
        err << "Ничего не найдено.\n";
    return kSuccess;
}

int transpose(const std::vector<std::string>& args, std::istream& in, std::ostream& out)
{
    const Arguments a = parse(args, 1, {});
    if (a.positional.size() != 1)
        throw WrongUse{"transpose: нужно одно число ШАГИ"};
    std::string steps = a.positional[0];
    if (!steps.empty() && steps.front() == '+')
        steps.erase(0, 1);
    int semitones = 0;
    const auto [end, ec] = std::from_chars(steps.data(), steps.data() + steps.size(), semitones);
    if (steps.empty() || ec != std::errc() || end != steps.data() + steps.size())
        throw WrongUse{"transpose: ШАГИ — целое число полутонов, например 2 или -3"};

    const std::string input(std::istreambuf_iterator<char>(in), {});
    out << exchange::TransposeText(input, semitones);
    return kSuccess;
}

// The catalogue folder of a set command: the positional argument before its `count` own ones when
// there is one more, else the program's own folder.
std::string setCatalogue(std::vector<std::string>& positional, size_t count, const char* usage)
{
    if (positional.size() < count || positional.size() > count + 1)
        throw WrongUse{std::string("set ") + usage};
    return takeCatalogue(positional, [&](const std::string&) { return positional.size() > count; });
}

// A set's name from the command line in 1251; one the code page cannot hold is refused.
std::string setName(const std::string& typed)
{
    int replaced = 0;
    std::string name = song::Utf8ToCp1251(typed, &replaced);
    if (replaced > 0)
        throw Failure{store::kSetNameCodePage};
    return name;
}

store::SetList& loadedSets(store::Catalogue& cat)
{
    store::SetList& sets = cat.Sets();
    sets.Load();
    if (!sets.Damage().empty())
        throw Failure{sets.Damage()};
    return sets;
}

const store::SongSet& existingSet(store::SetList& sets, const std::string& typed)
{
    const store::SongSet* set = sets.Find(setName(typed));
    if (!set)
        throw Failure{"нет сборника " + quoted(typed) + "."};
    return *set;
}

std::string songLine(const store::SetSong& s) { return toUtf8(s.group + " - " + s.title); }

// The catalogue held for a change, as import holds it.
store::CatalogueLock holdCatalogue(const std::string& named, const std::string& dir)
{
    store::CatalogueLock lock(dir);
    if (lock.State() == store::FolderHold::HeldByOther)
        throw Failure{"каталог " + quoted(named) + " открыт программой Strumbook; закройте её и повторите."};
    if (!lock.Held())
        throw Failure{"не удаётся захватить каталог " + quoted(named) + ": " + lock.Error()};
    return lock;
}

int setCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const std::string action = args.size() > 1 ? args[1] : "";
    Arguments a = parse(args, 2, {"--group", "--song", "--format", "--out", "--diagrams"});
    if (action == "list") {
        const std::string named = setCatalogue(a.positional, 0, "list: лишний аргумент");
        std::unique_ptr<store::Catalogue> cat = openCatalogue(catalogueFolder(named));
        store::SetList& sets = loadedSets(*cat);
        for (const std::string& name : sets.Names())
            out << toUtf8(name) << " — песен: " << sets.Find(name)->songs.size() << '\n';
        return kSuccess;
    }
    if (action == "show") {
        const std::string named = setCatalogue(a.positional, 1, "show: нужно НАЗВАНИЕ сборника");
        std::unique_ptr<store::Catalogue> cat = openCatalogue(catalogueFolder(named));
        const store::SongSet& set = existingSet(loadedSets(*cat), a.positional[0]);
        for (size_t i = 0; i < set.songs.size(); ++i)
            out << i + 1 << ". " << songLine(set.songs[i]) << '\n';
        if (set.songs.empty())
            err << "В сборнике нет песен.\n";
        return kSuccess;
    }
    if (action == "add" || action == "remove") {
        const bool adding = action == "add";
        const std::string named = adding ? setCatalogue(a.positional, 1, "add: нужно НАЗВАНИЕ сборника")
                                         : setCatalogue(a.positional, 2, "remove: нужны НАЗВАНИЕ и ПОЗИЦИЯ");
        const std::optional<std::string> group = a.option("--group");
        const std::optional<std::string> title = a.option("--song");
        if (adding && (!group || !title))
            throw WrongUse{"set add: нужны --group и --song"};
        size_t position = 0;
        if (!adding) {
            const std::string& p = a.positional[1];
            const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), position);
            if (ec != std::errc() || end != p.data() + p.size() || position == 0)
                throw WrongUse{"set remove: ПОЗИЦИЯ — номер песни в сборнике, начиная с 1"};
        }
        const std::string dir = catalogueFolder(named);
        const store::CatalogueLock lock = holdCatalogue(named, dir);
        std::unique_ptr<store::Catalogue> cat = openCatalogue(dir);
        store::SetList& sets = loadedSets(*cat);
        const std::string name = setName(a.positional[0]);
        std::string done;
        if (adding) {
            std::vector<std::string> groups;
            for (cat->ClientDataSet1.First(); !cat->ClientDataSet1.Eof(); cat->ClientDataSet1.Next())
                groups.push_back(cat->ClientDataSet1.FieldByName("Groop").AsString());
            const std::optional<std::string> storedGroup = findName(groups, fromUtf8(*group));
            if (!storedGroup)
                throw Failure{"в каталоге нет группы " + quoted(*group) + "."};
            std::vector<std::string> titles;
            for (const song::Song& s : exchange::GroupSongs(cat->ClientDataSet2, *storedGroup))
                titles.push_back(s.title);
            const std::optional<std::string> storedTitle = findName(titles, fromUtf8(*title));
            if (!storedTitle)
                throw Failure{"в группе " + quoted(toUtf8(*storedGroup)) + " нет песни " + quoted(*title) + "."};
            const store::SetSong song{*storedGroup, *storedTitle};
            if (!sets.Find(name)) {
                if (const std::string problem = sets.Create(name); !problem.empty())
                    throw Failure{problem};
                out << "Создан сборник " << quoted(toUtf8(sets.Find(name)->name)) << ".\n";
            }
            const store::SongSet& set = *sets.Find(name);
            if (set.name == store::RecentName())
                throw Failure{"в сборник " + quoted(toUtf8(set.name)) + " песни добавляет только программа."};
            const bool added = set.name == store::FavouritesName() ? sets.AddFavourite(song) : sets.Add(name, song);
            if (!added)
                throw Failure{"песня " + quoted(songLine(song)) + " уже в избранном."};
            done = "В сборник " + quoted(toUtf8(set.name)) + " добавлена песня " + quoted(songLine(song)) +
                   ": песен в нём " + std::to_string(set.songs.size()) + ".";
        } else {
            const store::SongSet& set = existingSet(sets, a.positional[0]);
            if (set.name == store::RecentName())
                throw Failure{"сборник " + quoted(toUtf8(set.name)) + " ведёт сама программа."};
            if (position > set.songs.size())
                throw Failure{"в сборнике " + quoted(toUtf8(set.name)) + " нет песни под номером " +
                              std::to_string(position) + ": песен в нём " + std::to_string(set.songs.size()) + "."};
            const std::string line = songLine(set.songs[position - 1]);
            sets.Remove(name, position - 1);
            done = "Из сборника " + quoted(toUtf8(set.name)) + " убрана песня " + quoted(line) + ".";
        }
        exporting([&] { sets.Save(); });
        out << done << '\n';
        return kSuccess;
    }
    if (action == "export") {
        const std::string named = setCatalogue(a.positional, 1, "export: нужно НАЗВАНИЕ сборника");
        const std::optional<std::string> format = a.option("--format");
        const std::optional<std::string> target = a.option("--out");
        if (!format || !target)
            throw WrongUse{"set export: нужны --format и --out"};
        if (*format != "txt" && *format != "chordpro" && *format != "pdf")
            throw WrongUse{"set export: --format бывает txt, chordpro или pdf"};
        const std::string diagrams = a.option("--diagrams").value_or("yes");
        if (diagrams != "yes" && diagrams != "no")
            throw WrongUse{"set export: --diagrams бывает yes или no"};
        std::unique_ptr<store::Catalogue> cat = openCatalogue(catalogueFolder(named));
        const store::SongSet& set = existingSet(loadedSets(*cat), a.positional[0]);
        int missing = 0;
        const std::vector<song::Song> songs = exchange::SetSongs(cat->ClientDataSet2, set.songs, &missing);
        if (missing > 0)
            err << "Песен сборника нет в каталоге: " << missing << ".\n";
        if (*format == "pdf") {
            const std::unique_ptr<QGuiApplication> app = guiApplication();
            exporting([&] { paint::WriteSongbookPdf(*target, set.name, songs, diagrams == "yes"); });
            out << "Записан песенник " << quoted(*target) << ": песен " << songs.size() << ".\n";
        } else if (*format == "txt") {
            exporting([&] { store::WriteFileAtomically(*target, exchange::SetTextFileBytes(set.name, songs)); });
            out << "Записан файл " << quoted(*target) << ": песен " << songs.size() << ".\n";
        } else {
            std::error_code ec;
            fs::create_directories(*target, ec);
            if (!fs::is_directory(*target, ec))
                throw Failure{"не удалось создать папку " + quoted(*target) + "."};
            exporting([&] { exchange::ExportSetFolder(*target, songs, exchange::SongFormat::ChordPro); });
            out << "Записано файлов: " << songs.size() << " в папку " << quoted(*target) << ".\n";
        }
        return kSuccess;
    }
    throw WrongUse{action.empty() ? "set: нужно действие list, show, add, remove или export"
                                  : "set: неизвестное действие " + action};
}

} // namespace

std::string UsageText()
{
    return "Использование:\n"
           "  strumbook-cli import [КАТАЛОГ] ФАЙЛ|ПАПКА... [--group ГРУППА]\n"
           "  strumbook-cli export [КАТАЛОГ] --group ГРУППА [--song НАЗВАНИЕ] --format txt|chordpro|pdf --out ПУТЬ\n"
           "                       [--diagrams yes|no]\n"
           "  strumbook-cli search [КАТАЛОГ] СЛОВА...\n"
           "  strumbook-cli transpose ШАГИ\n"
           "  strumbook-cli set list [КАТАЛОГ]\n"
           "  strumbook-cli set show [КАТАЛОГ] СБОРНИК\n"
           "  strumbook-cli set add [КАТАЛОГ] СБОРНИК --group ГРУППА --song НАЗВАНИЕ\n"
           "  strumbook-cli set remove [КАТАЛОГ] СБОРНИК ПОЗИЦИЯ\n"
           "  strumbook-cli set export [КАТАЛОГ] СБОРНИК --format txt|chordpro|pdf --out ПУТЬ [--diagrams yes|no]\n"
           "  strumbook-cli --help\n"
           "\n"
           "КАТАЛОГ — папка с файлами каталога Groop.xml, Soong.xml и AlboomList.xml. Без него команда\n"
           "работает с каталогом программы: в папке $STRUMBOOK_HOME, а если она не задана, в ~/Strumbook.\n"
           "Первый аргумент search — КАТАЛОГ, если это папка, а import — если в этой папке есть файл каталога.\n"
           "\n"
           "import     добавляет песни из текстовых файлов (.txt) и файлов ChordPro (.cho, .chopro, .crd, .pro),\n"
           "           из папки — все такие файлы в ней, без вложенных папок. Песни добавляются по правилам\n"
           "           установки обновления; файлу, в котором группа не указана, её даёт --group.\n"
           "           Каталог, открытый программой Strumbook, не изменяется.\n"
           "export     пишет песни группы (с --song — одну песню) как текст UTF-8 (txt), ChordPro (chordpro)\n"
           "           или песенник PDF (pdf). Для txt и chordpro без --song ПУТЬ — папка, по файлу на песню.\n"
           "           В песеннике после каждой песни — аппликатуры её аккордов (--diagrams no — без них).\n"
           "search     находит песни, в названии, группе или тексте которых есть все СЛОВА.\n"
           "transpose  переносит аккорды текста со стандартного ввода на ШАГИ полутонов (например, 2 или -3)\n"
           "           и пишет текст в стандартный вывод; кодировка UTF-8.\n"
           "set        сборники: list — все с числом песен, show — песни сборника по порядку, add — песня\n"
           "           в конец сборника (нет такого — он создаётся), remove — песня с номером ПОЗИЦИЯ (с 1),\n"
           "           export — сборник по порядку: песенник PDF с его названием, папка ChordPro с файлами,\n"
           "           пронумерованными по порядку, или один текстовый файл (txt). Каталог, открытый\n"
           "           программой Strumbook, не изменяется.\n"
           "\n"
           "Коды выхода: 0 — успех, 1 — ошибка (причина в стандартном потоке ошибок), 2 — неверный вызов.\n";
}

int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    try {
        if (args.empty())
            throw WrongUse{"не указана команда"};
        const std::string& command = args[0];
        if (command == "--help" || command == "-h" || command == "help") {
            out << UsageText();
            return kSuccess;
        }
        if (command == "import")
            return import(args, out, err);
        if (command == "export")
            return exportSongs(args, out);
        if (command == "search")
            return searchSongs(args, out, err);
        if (command == "transpose")
            return transpose(args, in, out);
        if (command == "set")
            return setCommand(args, out, err);
        throw WrongUse{"неизвестная команда " + command};
    } catch (const WrongUse& e) {
        err << kProgram << ": " << e.message << ".\nСправка: " << kProgram << " --help\n";
        return kWrongUse;
    } catch (const Failure& e) {
        err << kProgram << ": " << e.message << '\n';
        return kFailure;
    } catch (const store::EngineError& e) {
        err << kProgram << ": " << e.what() << '\n';
        return kFailure;
    }
}

} // namespace cli
