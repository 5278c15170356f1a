#include "cli/cli.h"

#include "exchange/export.h"
#include "exchange/songbook.h"
#include "exchange/import.h"
#include "exchange/set_export.h"
#include "exchange/transpose.h"
#include "paint/fonts.h"
#include "paint/songbook_pdf.h"
#include "search/search.h"
#include "store/catalogue.h"
#include "store/catalogue_lock.h"
#include "song/codepage.h"
#include "song/cp1251_fit.h"
#include "edit/catalogue_edit.h"
#include "song/record.h"
#include "store/datapacket.h"
#include "store/journal.h"

#include <QGuiApplication>

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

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

// Catalogue data as the terminal may show it: a control character (C0, DEL, C1) is written as
// \x1B, never raw, so no name can drive the terminal. Line breaks stay when `keepLines`.
std::string printable(const std::string& utf8, bool keepLines = false)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        const bool c1 = c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80
                        && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
        if ((c < 0x20 && !(keepLines && c == '\n')) || c == 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (c1) {
            const auto code = static_cast<unsigned char>(utf8[++i]);
            out += "\\u00";
            out += hex[code >> 4];
            out += hex[code & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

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
    try {
        cat->OpenGroups();
        cat->OpenAlbums();
        cat->OpenSongs();
    } catch (const store::EngineError& e) {
        throw Failure{"Не удалось открыть каталог: " + printable(e.what())};
    }
    return cat;
}

// Leaves the files as they are: the tables, closed later, no longer know them.
void abandon(store::Catalogue& cat)
{
    for (store::TClientDataSet* t : {&cat.ClientDataSet1, &cat.ClientDataSet2, &cat.ClientDataSet3})
        t->SetFileName("");
}

// Writes the catalogue's changed files together; none changes when one cannot be written.
void saveCatalogue(store::Catalogue& cat)
{
    try {
        cat.CloseTables();
    } catch (const store::FileWriteError& e) {
        abandon(cat);
        throw Failure{e.UserText() + " Каталог не изменён."};
    } catch (const store::EngineError& e) {
        abandon(cat);
        throw Failure{"Не удалось сохранить каталог: " + printable(e.what()) + " Каталог не изменён."};
    }
}

// The folder held for a command that writes: refused while the program or another writer has it.
// What an interrupted save left is cleared, as the program's start does: nobody else writes here now.
std::unique_ptr<store::CatalogueLock> lockCatalogue(const std::string& named, const std::string& dir)
{
    auto lock = std::make_unique<store::CatalogueLock>(dir, store::Holder::Import);
    if (lock->State() == store::FolderHold::HeldByOther) {
        if (store::CatalogueHolder(dir) == store::Holder::Import)
            throw Failure{"каталог " + quoted(named) + " занят: в него уже идёт импорт; дождитесь его конца и повторите."};
        throw Failure{"каталог " + quoted(named) + " открыт программой Strumbook; закройте её и повторите."};
    }
    if (!lock->Held())
        throw Failure{"не удаётся захватить каталог " + quoted(named) + ": " + lock->Error()};
    store::RemoveLeftoverTemporaries(*lock);
    return lock;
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
    const std::unique_ptr<store::CatalogueLock> lock = lockCatalogue(named, dir);
    std::unique_ptr<store::Catalogue> cat = openCatalogue(dir);
    // Changes a crashed program journalled go in first, as its next start would put them.
    if (const store::JournalReplay replay = store::ReplayJournal(*cat, edit::ReplayCommand); !replay.message.empty())
        err << replay.message << '\n';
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
    exchange::ImportReport report;
    try {
        report = exchange::ImportFiles(*cat, a.positional, options);
    } catch (...) {
        abandon(*cat); // half an import is never written
        throw;
    }
    saveCatalogue(*cat);
    store::RemoveJournal(dir);

    out << exchange::ImportCountsText(report) << '\n';
    if (const std::string notes = exchange::ImportNotesText(report); !notes.empty())
        out << printable(notes, true) << '\n';
    if (report.refused.empty())
        return kSuccess;
    err << printable(exchange::ImportRefusedText(report), true) << '\n';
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

// The songs one after another on standard output: ChordPro files parted by {new_song}, texts by
// an empty line.
void writeToOutput(std::ostream& out, const std::vector<song::Song>& songs, exchange::SongFormat form)
{
    for (size_t i = 0; i < songs.size(); ++i) {
        if (i > 0)
            out << (form == exchange::SongFormat::ChordPro ? "{new_song}\n" : "\r\n");
        out << exchange::SongFileBytes(songs[i], form);
    }
    out << std::flush;
}

// Names of every group of the catalogue, as stored.
std::vector<std::string> groupNames(store::Catalogue& cat)
{
    std::vector<std::string> names;
    store::TClientDataSet& g = cat.ClientDataSet1;
    for (g.First(); !g.Eof(); g.Next())
        names.push_back(g.FieldByName("Groop").AsString());
    return names;
}

// The catalogue's group of that name, as stored or as the dialogs store it.
std::string storedGroup(store::Catalogue& cat, const std::string& typed)
{
    const std::optional<std::string> stored = findName(groupNames(cat), fromUtf8(typed));
    if (!stored)
        throw Failure{"в каталоге нет группы " + quoted(typed) + "."};
    return *stored;
}

int exportSongs(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    Arguments a = parse(args, 1, {"--group", "--song", "--format", "--out", "--diagrams"});
    if (a.positional.size() > 1)
        throw WrongUse{"export: лишний аргумент " + a.positional[1]};
    const std::optional<std::string> group = a.option("--group");
    const std::optional<std::string> format = a.option("--format");
    const std::optional<std::string> target = a.option("--out");
    if (!group || !format || !target)
        throw WrongUse{"export: нужны --group, --format и --out"};
    if (*format != "txt" && *format != "chordpro" && *format != "openlyrics" && *format != "pdf")
        throw WrongUse{"export: --format бывает txt, chordpro, openlyrics или pdf"};
    if (*format == "openlyrics" && *target == "-" && !a.option("--song"))
        throw WrongUse{"export: в стандартный вывод OpenLyrics пишет одну песню: нужен --song"};
    const std::string diagrams = a.option("--diagrams").value_or("yes");
    if (diagrams != "yes" && diagrams != "no")
        throw WrongUse{"export: --diagrams бывает yes или no"};

    const std::string named = takeCatalogue(a.positional, [](const std::string&) { return true; });
    std::unique_ptr<store::Catalogue> cat = openCatalogue(catalogueFolder(named));
    const std::string stored = storedGroup(*cat, *group);
    std::vector<song::Song> songs = exchange::GroupSongs(cat->ClientDataSet2, stored);
    if (const std::optional<std::string> song = a.option("--song")) {
        std::vector<std::string> titles;
        for (const song::Song& s : songs)
            titles.push_back(s.title);
        const std::optional<std::string> title = findName(titles, fromUtf8(*song));
        if (!title)
            throw Failure{"в группе " + quoted(printable(toUtf8(stored))) + " нет песни " + quoted(*song) + "."};
        std::erase_if(songs, [&](const song::Song& s) { return s.title != *title; });
        songs.resize(1);
    }

    if (*format == "pdf")
        exchange::InListOrder(songs);
    // "-" is standard output, as for most tools; no report goes there then.
    const bool toOutput = *target == "-";
    if (*format == "pdf" && toOutput) {
        const std::unique_ptr<QGuiApplication> app = guiApplication();
        const QByteArray pdf = paint::SongbookPdf(stored, songs, diagrams == "yes");
        out.write(pdf.constData(), pdf.size());
        out << std::flush;
        return kSuccess;
    }
    if (*format == "pdf") {
        const std::unique_ptr<QGuiApplication> app = guiApplication();
        exporting([&] { paint::WriteSongbookPdf(*target, stored, songs, diagrams == "yes"); });
        out << "Записан песенник " << quoted(*target) << ": песен " << songs.size() << ".\n";
        return kSuccess;
    }
    const exchange::SongFormat form = *format == "txt"          ? exchange::SongFormat::Text
                                      : *format == "openlyrics" ? exchange::SongFormat::OpenLyrics
                                                                : exchange::SongFormat::ChordPro;
    if (toOutput) {
        writeToOutput(out, songs, form);
        return kSuccess;
    }
    if (a.option("--song")) {
        exporting([&] { exchange::ExportSong(*target, songs.front(), form); });
        out << "Записан файл " << quoted(*target) << ".\n";
        return kSuccess;
    }
    std::error_code ec;
    fs::create_directories(*target, ec);
    if (!fs::is_directory(fs::symlink_status(*target, ec)))
        throw Failure{fs::is_symlink(fs::symlink_status(*target, ec))
                          ? "папка " + quoted(*target) + " — символическая ссылка; укажите саму папку."
                          : "не удалось создать папку " + quoted(*target) + "."};
    std::vector<std::string> failed;
    exporting([&] { failed = exchange::ExportSongs(*target, songs, form); });
    out << "Записано файлов: " << songs.size() - failed.size() << " в папку " << quoted(*target) << ".\n";
    if (failed.empty())
        return kSuccess;
    err << printable(exchange::ExportFailuresText(failed), true) << '\n';
    return kFailure;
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
        out << printable(toUtf8(search::HitText(hit))) << '\n';
    if (hits.empty()) {
        err << "Ничего не найдено.\n";
        return kFailure; // as grep: a script can tell
    }
    return kSuccess;
}

int init(const std::vector<std::string>& args, std::ostream& out)
{
    const Arguments a = parse(args, 1, {});
    if (a.positional.size() != 1)
        throw WrongUse{"init: нужна одна ПАПКА"};
    const std::string path = a.positional[0];
    std::error_code ec;
    fs::create_directories(path, ec);
    if (!fs::is_directory(path, ec))
        throw Failure{"не удалось создать папку " + quoted(path) + "."};
    std::string dir = path;
    if (dir.back() != '/')
        dir += '/';
    for (const char* name : {store::kGroupsFile, store::kSongsFile, store::kAlbumsFile})
        if (fs::exists(fs::symlink_status(dir + name, ec)))
            throw Failure{"в папке " + quoted(path) + " уже есть каталог: файл " + name + "."};
    store::CatalogueLock lock(dir);
    if (!lock.Held())
        throw Failure{"не удаётся захватить папку " + quoted(path) + ": " + lock.Error()};
    // Opening a table whose file is missing writes it empty.
    std::unique_ptr<store::Catalogue> cat = openCatalogue(dir);
    cat->CloseTables();
    out << "Создан пустой каталог в папке " << quoted(path) << ".\n";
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

// A catalogue named by the first of `count` + 1 positional arguments, else the program's own.
std::string catalogueFor(std::vector<std::string>& positional, size_t count, const std::string& usage)
{
    if (positional.size() == count + 1)
        return takeCatalogue(positional, [](const std::string&) { return true; });
    if (positional.size() != count)
        throw WrongUse{usage};
    return programFolder();
}

// Runs one change over the locked catalogue and saves it; `change` returns the line to print.
int changeCatalogue(const std::string& named, std::ostream& out,
                    const std::function<std::string(store::Catalogue&)>& change)
{
    const std::string dir = catalogueFolder(named);
    const std::unique_ptr<store::CatalogueLock> lock = lockCatalogue(named, dir);
    std::unique_ptr<store::Catalogue> cat = openCatalogue(dir);
    const std::string done = change(*cat);
    saveCatalogue(*cat);
    out << done << '\n';
    return kSuccess;
}

std::string n(int value) { return std::to_string(value); }

int groupCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    Arguments a = parse(args, 2, {});
    const std::string verb = args.size() > 1 ? args[1] : "";
    if (verb == "rename") {
        const std::string named = catalogueFor(a.positional, 2, "group rename: нужны ГРУППА и НОВОЕ_НАЗВАНИЕ");
        return changeCatalogue(named, out, [&](store::Catalogue& cat) {
            const std::string group = storedGroup(cat, a.positional[0]);
            const song::Cp1251Fit fit = song::FitToCp1251(a.positional[1]);
            if (!fit.lacking.empty()) {
                std::string lacking, lookAlikes;
                for (size_t i = 0; i < fit.lacking.size(); ++i) {
                    lacking += (i ? ", " : "") + fit.lacking[i];
                    lookAlikes += (i ? ", " : "") + fit.lookAlikes[i];
                }
                err << "Символы «" << lacking << "» заменены похожими (" << lookAlikes << ").\n";
            }
            const edit::RenameResult r = edit::RenameGroup(cat, group, fit.bytes);
            if (r.refusal == edit::Refusal::EmptyName)
                throw Failure{"пустое название группы."};
            if (r.refusal == edit::Refusal::NameTaken)
                throw Failure{"группа " + quoted(toUtf8(r.to)) + " уже есть."};
            return "Группа " + quoted(toUtf8(group)) + " переименована в " + quoted(toUtf8(r.to)) + ": песен " +
                   n(r.songs) + ", альбомов " + n(r.albums) + ".";
        });
    }
    if (verb == "delete") {
        const std::string named = catalogueFor(a.positional, 1, "group delete: нужна ГРУППА");
        return changeCatalogue(named, out, [&](store::Catalogue& cat) {
            const edit::DeleteResult r = edit::DeleteGroup(cat, storedGroup(cat, a.positional[0]));
            return "Удалена группа " + quoted(toUtf8(r.group)) + ": песен " + n(static_cast<int>(r.titles.size())) +
                   ", альбомов " + n(r.albums) + ".";
        });
    }
    if (verb == "merge") {
        const std::string named = catalogueFor(a.positional, 2, "group merge: нужны ГРУППА и В_ГРУППУ");
        return changeCatalogue(named, out, [&](store::Catalogue& cat) {
            const std::string group = storedGroup(cat, a.positional[0]);
            const std::string into = storedGroup(cat, a.positional[1]);
            const edit::MergeResult r = edit::MergeGroups(cat, group, into);
            if (r.refusal == edit::Refusal::SameGroup)
                throw Failure{"группу нельзя объединить саму с собой."};
            int renamed = 0;
            for (const edit::MovedTitle& m : r.moved)
                renamed += m.from != m.to;
            return "Группа " + quoted(toUtf8(group)) + " объединена с " + quoted(toUtf8(into)) + ": перенесено песен " +
                   n(static_cast<int>(r.moved.size())) + " (с суффиксом версии " + n(renamed) +
                   "), пропущено совпадений " + n(static_cast<int>(r.dropped.size())) + ", перенесено альбомов " +
                   n(r.albumsMoved) + ".";
        });
    }
    throw WrongUse{"group: нужна команда rename, delete или merge"};
}

int songCommand(const std::vector<std::string>& args, std::ostream& out)
{
    Arguments a = parse(args, 2, {});
    if (args.size() < 2 || args[1] != "move")
        throw WrongUse{"song: нужна команда move"};
    const std::string named = catalogueFor(a.positional, 3, "song move: нужны ГРУППА, НАЗВАНИЕ и В_ГРУППУ");
    return changeCatalogue(named, out, [&](store::Catalogue& cat) {
        const std::string group = storedGroup(cat, a.positional[0]);
        const std::string into = storedGroup(cat, a.positional[2]);
        std::vector<std::string> titles;
        for (const song::Song& s : exchange::GroupSongs(cat.ClientDataSet2, group))
            titles.push_back(s.title);
        const std::optional<std::string> title = findName(titles, fromUtf8(a.positional[1]));
        if (!title)
            throw Failure{"в группе " + quoted(toUtf8(group)) + " нет песни " + quoted(std::as_const(a.positional[1])) + "."};
        const edit::MoveResult r = edit::MoveSong(cat, group, *title, into);
        if (r.refusal == edit::Refusal::TitleTaken)
            throw Failure{"в группе " + quoted(toUtf8(into)) + " уже есть песня " + quoted(toUtf8(*title)) + "."};
        if (r.refusal == edit::Refusal::SameGroup)
            throw Failure{"песня уже в группе " + quoted(toUtf8(into)) + "."};
        return "Песня " + quoted(toUtf8(*title)) + " перенесена из " + quoted(toUtf8(group)) + " в " +
               quoted(toUtf8(into)) + ".";
    });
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
        const std::unique_ptr<store::CatalogueLock> lock = lockCatalogue(named, dir);
        std::unique_ptr<store::Catalogue> cat = openCatalogue(dir);
        store::SetList& sets = loadedSets(*cat);
        const std::string name = setName(a.positional[0]);
        std::string done;
        if (adding) {
            const std::string inGroup = storedGroup(*cat, *group);
            std::vector<std::string> titles;
            for (const song::Song& s : exchange::GroupSongs(cat->ClientDataSet2, inGroup))
                titles.push_back(s.title);
            const std::optional<std::string> storedTitle = findName(titles, fromUtf8(*title));
            if (!storedTitle)
                throw Failure{"в группе " + quoted(toUtf8(inGroup)) + " нет песни " + quoted(*title) + "."};
            const store::SetSong song{inGroup, *storedTitle};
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
           "  strumbook-cli export [КАТАЛОГ] --group ГРУППА [--song НАЗВАНИЕ] --format txt|chordpro|openlyrics|pdf\n"
           "                       --out ПУТЬ [--diagrams yes|no]\n"
           "  strumbook-cli search [КАТАЛОГ] СЛОВА...\n"
           "  strumbook-cli transpose ШАГИ\n"
           "  strumbook-cli group rename [КАТАЛОГ] ГРУППА НОВОЕ_НАЗВАНИЕ\n"
           "  strumbook-cli group delete [КАТАЛОГ] ГРУППА\n"
           "  strumbook-cli group merge [КАТАЛОГ] ГРУППА В_ГРУППУ\n"
           "  strumbook-cli song move [КАТАЛОГ] ГРУППА НАЗВАНИЕ В_ГРУППУ\n"
           "  strumbook-cli init ПАПКА\n"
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
           "Команды group и song берут первый аргумент за КАТАЛОГ, если аргументов на один больше нужного.\n"
           "\n"
           "import     добавляет песни из текстовых файлов (.txt), файлов ChordPro (.cho, .chopro, .crd, .pro),\n"
           "           OpenLyrics и OpenSong (узнаются по содержимому), из папки — все такие файлы в ней, без\n"
           "           вложенных папок. Имя текстового файла «Группа - Название.txt» даёт группу и название.\n"
           "           Песни добавляются по правилам установки обновления; файлу, в котором группа не указана,\n"
           "           её даёт --group.\n"
           "           Каталог, открытый программой Strumbook, не изменяется.\n"
           "export     пишет песни группы (с --song — одну песню) как текст UTF-8 (txt), ChordPro (chordpro),\n"
           "           OpenLyrics (openlyrics) или песенник PDF (pdf). Для txt, chordpro и openlyrics без --song\n"
           "           ПУТЬ — папка, по файлу на песню; ПУТЬ «-» — стандартный вывод. В песеннике после каждой\n"
           "           песни — аппликатуры её аккордов (--diagrams no — без них).\n"
           "search     находит песни, в названии, группе или тексте которых есть все СЛОВА; если таких нет,\n"
           "           код выхода 1.\n"
           "transpose  переносит аккорды текста со стандартного ввода на ШАГИ полутонов (например, 2 или -3)\n"
           "           и пишет текст в стандартный вывод; кодировка UTF-8.\n"
           "group      переименовывает группу (новое название — заглавными буквами), удаляет её вместе с песнями\n"
           "           и альбомами или переносит её песни и альбомы в другую группу и удаляет опустевшую; занятое\n"
           "           там название песни получает суффикс \" VER.n\", совпадающая песня пропускается.\n"
           "song move  переносит песню в другую группу; занятое там название не допускается.\n"
           "           Эти команды, как и import, не изменяют каталог, открытый программой Strumbook.\n"
           "init       создаёт пустой каталог в ПАПКЕ (папка создаётся, если её нет).\n"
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
    // Past a file-size limit a write then fails with EFBIG, which the writer reports, instead of
    // the signal ending the process halfway.
    std::signal(SIGXFSZ, SIG_IGN);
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
            return exportSongs(args, out, err);
        if (command == "search")
            return searchSongs(args, out, err);
        if (command == "transpose")
            return transpose(args, in, out);
        if (command == "init")
            return init(args, out);
        if (command == "group")
            return groupCommand(args, out, err);
        if (command == "song")
            return songCommand(args, out);
        if (command == "set")
            return setCommand(args, out, err);
        throw WrongUse{"неизвестная команда " + command};
    } catch (const WrongUse& e) {
        err << kProgram << ": " << e.message << ".\nСправка: " << kProgram << " --help\n";
        return kWrongUse;
    } catch (const Failure& e) {
        err << kProgram << ": " << e.message << '\n';
        return kFailure;
    } catch (const store::FileWriteError& e) {
        err << kProgram << ": " << e.UserText() << '\n';
        return kFailure;
    } catch (const store::EngineError& e) {
        err << kProgram << ": Ошибка каталога: " << printable(e.what()) << '\n';
        return kFailure;
    }
}

} // namespace cli
