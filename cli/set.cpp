// strumbook-cli set: listing, showing, filling and exporting the sets.
#include "cli/command.h"

#include "exchange/export.h"
#include "exchange/set_export.h"
#include "paint/songbook_pdf.h"
#include "song/codepage.h"
#include "store/datapacket.h"
#include "store/set_list.h"

#include <charconv>
#include <filesystem>
#include <ostream>

namespace fs = std::filesystem;

namespace cli {

namespace {

// The catalogue folder of a set command: the positional argument before its `count` own ones when
// there is one more, else the program's own folder.
std::string setCatalogue(std::vector<std::string>& positional, size_t count, const char* usage)
{
    // The argument count must be `count` or `count`+1, e.g. for show: ["Songs"] uses the program's
    // folder, while ["/cat", "Songs"] takes /cat as the catalogue.
    if (positional.size() < count || positional.size() > count + 1)
        throw WrongUse{std::string("set ") + usage};
    // The lambda ignores the path and checks only the size, so the first argument is taken exactly
    // when there is one argument more than `count`.
    return takeCatalogue(positional, [&](const std::string&) { return positional.size() > count; });
}

// A set's name from the command line in 1251; one the code page cannot hold is refused.
std::string setName(const std::string& typed)
{
    int replaced = 0;
    // Any character that had to be replaced refuses the name, so a set is never stored under a
    // name that differs from the one typed.
    std::string name = song::Utf8ToCp1251(typed, &replaced);
    if (replaced > 0)
        throw Failure{store::kSetNameCodePage};
    return name;
}

// The set file is loaded on every call; a damaged file stops the command and is left exactly as it
// is.
store::SetList& loadedSets(store::Catalogue& cat)
{
    store::SetList& sets = cat.Sets();
    sets.Load();
    if (!sets.Damage().empty())
        throw Failure{"файл сборников " + quoted(sets.Path()) + " повреждён и оставлен как есть: " + printable(sets.Damage())};
    return sets;
}

// The lookup uses the 1251 form of the name, while the error quotes the name as typed.
const store::SongSet& existingSet(store::SetList& sets, const std::string& typed)
{
    const store::SongSet* set = sets.Find(setName(typed));
    if (!set)
        throw Failure{"нет сборника " + quoted(typed) + "."};
    return *set;
}

std::string songLine(const store::SetSong& s) { return toUtf8(s.group + " - " + s.title); }

} // namespace

int setCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream& err)
{
    const std::string action = args.size() > 1 ? args[1] : "";
    // A single option list serves every action, so an option such as --format is accepted by list
    // or add too, and simply not read there.
    Arguments a = parse(args, 2, {"--group", "--song", "--format", "--out", "--diagrams"});
    if (action == "list") {
        const std::string named = setCatalogue(a.positional, 0, "list: лишний аргумент");
        std::unique_ptr<store::Catalogue> cat = openCatalogue(catalogueFolder(named));
        store::SetList& sets = loadedSets(*cat);
        for (const std::string& name : sets.Names())
            out << printable(toUtf8(name)) << " — песен: " << sets.Find(name)->songs.size() << '\n';
        return kSuccess;
    }
    if (action == "show") {
        const std::string named = setCatalogue(a.positional, 1, "show: нужно НАЗВАНИЕ сборника");
        std::unique_ptr<store::Catalogue> cat = openCatalogue(catalogueFolder(named));
        const store::SongSet& set = existingSet(loadedSets(*cat), a.positional[0]);
        for (size_t i = 0; i < set.songs.size(); ++i)
            out << i + 1 << ". " << printable(songLine(set.songs[i])) << '\n';
        // An empty set prints nothing on out and a note on err, but still succeeds.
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
        // The position counts from 1: parsing into size_t rejects "-1", and 0 is refused, so
        // position - 1 below never wraps.
        size_t position = 0;
        if (!adding) {
            const std::string& p = a.positional[1];
            const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), position);
            if (ec != std::errc() || end != p.data() + p.size() || position == 0)
                throw WrongUse{"set remove: ПОЗИЦИЯ — номер песни в сборнике, начиная с 1"};
        }
        // The folder is locked only after every argument check, so a wrong call never takes the
        // lock or touches the journal.
        Writing w = openForWriting(named, std::string("strumbook-cli set ") + (adding ? "add" : "remove"), err);
        store::Catalogue* cat = w.cat.get();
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
            // add creates a set that does not exist yet; a non-empty result from Create is the
            // reason it refused, and is shown as the failure.
            if (!sets.Find(name)) {
                if (const std::string problem = sets.Create(name); !problem.empty())
                    throw Failure{problem};
                out << "Создан сборник " << quoted(toUtf8(sets.Find(name)->name)) << ".\n";
            }
            const store::SongSet& set = *sets.Find(name);
            // The recent set takes no additions from here; the favourites set goes through
            // AddFavourite instead of Add.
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
            // The position is checked against the set's current size, e.g. position 4 of a 3-song
            // set fails here.
            if (position > set.songs.size())
                throw Failure{"в сборнике " + quoted(toUtf8(set.name)) + " нет песни под номером " +
                              std::to_string(position) + ": песен в нём " + std::to_string(set.songs.size()) + "."};
            // The line is built before Remove, because `set` refers into `sets` and the entry is
            // gone once it has been removed.
            const std::string line = songLine(set.songs[position - 1]);
            sets.Remove(name, position - 1);
            done = "Из сборника " + quoted(toUtf8(set.name)) + " убрана песня " + quoted(line) + ".";
        }
        // The save also writes whatever a crashed program's journal brought in when the catalogue
        // was opened.
        saveWritten(w); // with whatever a crashed program's journal brought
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
        // SetSongs looks up each entry of the set in the catalogue; entries not found are counted
        // in `missing`, and the export goes on with the rest.
        const std::vector<song::Song> songs = exchange::SetSongs(cat->ClientDataSet2, set.songs, &missing);
        if (missing > 0)
            err << "Песен сборника нет в каталоге: " << missing << ".\n";
        if (*format == "pdf") {
            const std::unique_ptr<QGuiApplication> app = guiApplication();
            // Each song in the key and capo shapes it is played in.
            const std::vector<exchange::Played> played = exchange::PlayedAsKept(songs, cat->Play());
            exporting([&] { paint::WriteSongbookPdf(*target, set.name, songs, diagrams == "yes", played); });
            out << "Записан песенник " << quoted(*target) << ": песен " << songs.size() << ".\n";
        } else if (*format == "txt") {
            exporting([&] {
                // txt writes the whole set as one text file through WriteFileAtomically.
                store::WriteFileAtomically(*target, exchange::SetTextFileBytes(set.name, songs), store::LinkAtName::Replace);
            });
            out << "Записан файл " << quoted(*target) << ": песен " << songs.size() << ".\n";
        } else {
            // chordpro writes a folder: the create_directories error is not acted on, and
            // is_directory decides whether to go on.
            std::error_code ec;
            fs::create_directories(*target, ec);
            if (!fs::is_directory(*target, ec))
                throw Failure{"не удалось создать папку " + quoted(*target) + "."};
            exporting([&] { exchange::ExportSetFolder(*target, songs, exchange::SongFormat::ChordPro); });
            out << "Записано файлов: " << songs.size() << " в папку " << quoted(*target) << ".\n";
        }
        return kSuccess;
    }
    // A missing action and an unknown one get different messages.
    throw WrongUse{action.empty() ? "set: нужно действие list, show, add, remove или export"
                                  : "set: неизвестное действие " + action};
}

} // namespace cli
