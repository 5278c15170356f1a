// The shared part of the commands: see cli/command.h.
#include "cli/command.h"

#include "edit/catalogue_edit.h"
#include "paint/fonts.h"
#include "song/codepage.h"
#include "store/catalogue_home.h"
#include "store/datapacket.h"
#include "store/journal.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace cli {

// What stands in quotes is often the catalogue's own data: it is printed as search prints it.
std::string quoted(const std::string& s) { return "«" + printable(s) + "»"; }

std::string printable(const std::string& utf8, bool keepLines)
{
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // The second byte is only read when it exists, so a lone C2 at the end is copied as it is.
        const bool c1 = c == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80
                        && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
        if ((c < 0x20 && !(keepLines && c == '\n')) || c == 0x7F) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else if (c1) {
            // Consumes the second byte of the pair so the loop does not copy it again.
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

// Splits args from index `from` on. Anything not starting with "--" is positional, including "-".
// An option is either "--name=value" or "--name" followed by the next argument, even if that
// argument starts with "--". Keys keep their dashes, and a repeated option keeps its last value.
// For example, {"export","--group","A","--out=x"} from 1 gives --group=A and --out=x.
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
        // An unknown option, or a bare "--", is a wrong use rather than a positional argument.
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

namespace {

// Before the program's first start its folder has no catalogue yet: how to make one.
std::string hintFor(const std::string& path)
{
    // The hint is only added for the program's own folder. If that folder cannot be found either,
    // the Failure is swallowed and no hint is added.
    try {
        if (path == programFolder())
            return " Создайте каталог командой strumbook-cli init или запустите Strumbook один раз.";
    } catch (const Failure&) {
    }
    return {};
}

} // namespace

// Returns `path` with a trailing '/' ("songs" gives "songs/") once the folder and all three
// catalogue files exist. Filesystem errors are taken through error_code, so an unreadable path
// counts as missing and raises Failure instead of a filesystem exception.
std::string catalogueFolder(const std::string& path)
{
    std::string dir = path;
    if (dir.empty())
        dir = ".";
    if (dir.back() != '/')
        dir += '/';
    std::error_code ec;
    if (!fs::is_directory(path, ec))
        throw Failure{"нет папки " + quoted(path) + "." + hintFor(path)};
    for (const char* name : {store::kGroupsFile, store::kSongsFile, store::kAlbumsFile})
        if (!fs::exists(dir + name, ec))
            throw Failure{"в папке " + quoted(path) + " нет каталога: не найден файл " + name + "." + hintFor(path)};
    return dir;
}

// Asks the store where the program's catalogue lives, from the running executable's folder, and
// throws that choice's error when no folder was chosen. The last character is dropped unless the
// folder is one character long, so catalogueFolder can add the '/' back.
std::string programFolder()
{
    const store::CatalogueHome home =
        store::ChooseCatalogueHome(store::CatalogueHomeFactsFor(store::RunningExecutableDir()));
    if (home.dir.empty())
        throw Failure{home.error};
    std::string dir = home.dir;
    if (dir.size() > 1)
        dir.pop_back();
    return dir;
}

// If `named` accepts the first positional argument, it is removed from `positional` and returned;
// callers then read the remaining arguments from the shortened vector. Otherwise the program
// folder is used.
std::string takeCatalogue(std::vector<std::string>& positional, const std::function<bool(const std::string&)>& named)
{
    if (!positional.empty() && named(positional.front())) {
        std::string dir = positional.front();
        positional.erase(positional.begin());
        return dir;
    }
    return programFolder();
}

// Decides by count alone. With exactly `count` arguments the program folder is used. With one
// more, the first is taken as the catalogue; for example, "group rename DIR A B" has 3 arguments
// against 2. Any other count throws WrongUse with `usage`.
std::string catalogueFor(std::vector<std::string>& positional, size_t count, const std::string& usage)
{
    if (positional.size() == count + 1)
        return takeCatalogue(positional, [](const std::string&) { return true; });
    if (positional.size() != count)
        throw WrongUse{usage};
    return programFolder();
}

bool isFolder(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// AppDir must be set before opening. Groups, albums and songs are opened in that order, and engine
// errors become a Failure whose text goes through printable.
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

// Clears the file names of the three data sets. saveCatalogue calls it after a failed close,
// before reporting that the catalogue was not changed.
void abandon(store::Catalogue& cat)
{
    for (store::TClientDataSet* t : {&cat.ClientDataSet1, &cat.ClientDataSet2, &cat.ClientDataSet3})
        t->SetFileName("");
}

// CloseTables is where the tables are written. Either failure abandons the tables first and then
// reports the catalogue as unchanged.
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

// Takes the catalogue as an Import holder under the command's name. When another holder has it,
// the message depends on who: another import (no command name, or "strumbook-cli import"), another
// command with its process id, or any other holder kind, which is reported as the Strumbook
// program. Leftover temporary files are only removed once the lock is held.
std::unique_ptr<store::CatalogueLock> lockCatalogue(const std::string& named, const std::string& dir,
                                                    const std::string& command)
{
    auto lock = std::make_unique<store::CatalogueLock>(dir, store::Holder::Import, command);
    if (lock->State() == store::FolderHold::HeldByOther) {
        const store::HolderInfo holder = store::CatalogueHolderInfo(dir);
        if (holder.kind == store::Holder::Import && (holder.command.empty() || holder.command == "strumbook-cli import"))
            throw Failure{"каталог " + quoted(named) + " занят: в него уже идёт импорт; дождитесь его конца и повторите."};
        if (holder.kind == store::Holder::Import)
            throw Failure{"каталог " + quoted(named) + " занят: в него пишет команда " + printable(holder.command)
                          + " (процесс " + std::to_string(holder.pid) + "); дождитесь её конца и повторите."};
        throw Failure{"каталог " + quoted(named) + " открыт программой Strumbook; закройте её и повторите."};
    }
    if (!lock->Held())
        throw Failure{"не удаётся захватить каталог " + quoted(named) + ": " + lock->Error()};
    store::RemoveLeftoverTemporaries(*lock);
    return lock;
}

// The order is fixed: check the folder, take the lock, then open, so nothing is read while another
// writer may hold it. Then the journal is replayed, and its message goes to `err`.
Writing openForWriting(const std::string& named, const std::string& command, std::ostream& err)
{
    Writing w;
    w.dir = catalogueFolder(named);
    w.lock = lockCatalogue(named, w.dir, command);
    w.cat = openCatalogue(w.dir);
    // Changes a crashed program journalled go in first, as its next start would put them.
    const store::JournalReplay replay = store::ReplayJournal(*w.cat, edit::ReplayCommand);
    if (!replay.message.empty())
        err << replay.message << '\n';
    return w;
}

// The journal is only removed after a successful save. If saving throws, the journal stays for the
// next replay.
void saveWritten(Writing& w)
{
    saveCatalogue(*w.cat);
    store::RemoveJournal(w.dir);
}

// Runs `change` on a catalogue opened for writing and saves it. The text `change` returns is
// printed on `out` only after the save succeeded. If `change` or the save throws, nothing is
// printed.
int changeCatalogue(const std::string& named, const std::string& command, std::ostream& out, std::ostream& err,
                    const std::function<std::string(store::Catalogue&)>& change)
{
    Writing w = openForWriting(named, command, err);
    const std::string done = change(*w.cat);
    saveWritten(w);
    out << done << '\n';
    return kSuccess;
}

// The catalogue stores text in code page 1251; commands convert typed UTF-8 with fromUtf8 before
// comparing, and stored text with toUtf8 before printing.
std::string fromUtf8(const std::string& s) { return song::Utf8ToCp1251(s); }
std::string toUtf8(const std::string& s) { return song::Cp1251ToUtf8(s); }

// Only write errors are turned into Failure, carrying their user text; other exceptions from
// `write` pass through.
void exporting(const std::function<void()>& write)
{
    try {
        write();
    } catch (const store::FileWriteError& e) {
        throw Failure{e.UserText()};
    }
}

// Returns nullptr when an application already exists, otherwise a new one the caller must keep
// alive while drawing. An unset QT_QPA_PLATFORM is set to offscreen so that no display is needed.
// argc and argv are static because QGuiApplication requires them to stay valid for its lifetime.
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

// Tries the name as typed, then its UpperText form, and returns the stored spelling of the first
// exact match. For example, "beatles" finds a stored "BEATLES".
std::optional<std::string> findName(const std::vector<std::string>& names, const std::string& typed)
{
    for (const std::string& candidate : {typed, song::UpperText(typed)})
        for (const std::string& n : names)
            if (n == candidate)
                return n;
    return std::nullopt;
}

// Walks ClientDataSet1's "Groop" field from First to Eof, leaving that table's cursor at its end.
std::vector<std::string> groupNames(store::Catalogue& cat)
{
    std::vector<std::string> names;
    store::TClientDataSet& g = cat.ClientDataSet1;
    for (g.First(); !g.Eof(); g.Next())
        names.push_back(g.FieldByName("Groop").AsString());
    return names;
}

// The typed UTF-8 name is converted before the search, so the result is in the catalogue's
// encoding, while the error message quotes the name as typed.
std::string storedGroup(store::Catalogue& cat, const std::string& typed)
{
    const std::optional<std::string> stored = findName(groupNames(cat), fromUtf8(typed));
    if (!stored)
        throw Failure{"в каталоге нет группы " + quoted(typed) + "."};
    return *stored;
}

} // namespace cli
