// strumbook-cli export: a group's songs, or one song, as files, to standard output or as a PDF songbook.
#include "cli/command.h"

#include "exchange/export.h"
#include "exchange/songbook.h"
#include "paint/songbook_pdf.h"
#include "store/datapacket.h"

#include <filesystem>
#include <ostream>

namespace fs = std::filesystem;

namespace cli {

namespace {

// The songs one after another on standard output: ChordPro files parted by {new_song}, texts by
// an empty line.
void writeToOutput(std::ostream& out, const std::vector<song::Song>& songs, exchange::SongFormat form)
{
    // A separator goes before every song but the first, so three songs come out as song,
    // separator, song, separator, song, with nothing after the last.
    for (size_t i = 0; i < songs.size(); ++i) {
        if (i > 0)
            out << (form == exchange::SongFormat::ChordPro ? "{new_song}\n" : "\r\n");
        out << exchange::SongFileBytes(songs[i], form);
    }
    // The flush makes sure all the bytes reach the stream before the command reports success.
    out << std::flush;
}

} // namespace

int exportCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream& err)
{
    // Parsing starts at args[1], past the command name; after the check below, at most one
    // positional argument is left, and it names the catalogue folder.
    Arguments a = parse(args, 1, {"--group", "--song", "--format", "--out", "--diagrams"});
    if (a.positional.size() > 1)
        throw WrongUse{"export: лишний аргумент " + a.positional[1]};
    const std::optional<std::string> group = a.option("--group");
    const std::optional<std::string> format = a.option("--format");
    const std::optional<std::string> target = a.option("--out");
    // --group is required even with --song, because the song is looked up only among that group's
    // songs.
    if (!group || !format || !target)
        throw WrongUse{"export: нужны --group, --format и --out"};
    if (*format != "txt" && *format != "chordpro" && *format != "openlyrics" && *format != "pdf")
        throw WrongUse{"export: --format бывает txt, chordpro, openlyrics или pdf"};
    // This is refused before any catalogue is opened: OpenLyrics to standard output needs --song.
    if (*format == "openlyrics" && *target == "-" && !a.option("--song"))
        throw WrongUse{"export: в стандартный вывод OpenLyrics пишет одну песню: нужен --song"};
    // --diagrams defaults to "yes", and only the two PDF paths pass it on.
    const std::string diagrams = a.option("--diagrams").value_or("yes");
    if (diagrams != "yes" && diagrams != "no")
        throw WrongUse{"export: --diagrams бывает yes или no"};

    // The predicate accepts any path, so the one positional argument left, if there is one, is
    // always taken as the catalogue folder.
    const std::string named = takeCatalogue(a.positional, [](const std::string&) { return true; });
    std::unique_ptr<store::Catalogue> cat = openCatalogue(catalogueFolder(named));
    // The typed group name is matched as stored or in its upper-cased form, so "beatles" also
    // finds a group stored as "BEATLES".
    const std::string stored = storedGroup(*cat, *group);
    std::vector<song::Song> songs = exchange::GroupSongs(cat->ClientDataSet2, stored);
    if (const std::optional<std::string> song = a.option("--song")) {
        std::vector<std::string> titles;
        for (const song::Song& s : songs)
            titles.push_back(s.title);
        // The typed title is turned into 1251 first, since the stored titles are compared in the
        // catalogue's code page.
        const std::optional<std::string> title = findName(titles, fromUtf8(*song));
        if (!title)
            throw Failure{"в группе " + quoted(printable(toUtf8(stored))) + " нет песни " + quoted(*song) + "."};
        // The title came from this same list, so at least one song survives the erase; resize(1)
        // then keeps only the first of several songs that share the title.
        std::erase_if(songs, [&](const song::Song& s) { return s.title != *title; });
        songs.resize(1);
    }

    // Only the PDF songbook is reordered by InListOrder; the file and stream exports keep the
    // order GroupSongs gave.
    if (*format == "pdf")
        exchange::InListOrder(songs);
    // "-" is standard output, as for most tools; no report goes there then.
    const bool toOutput = *target == "-";
    // `app` holds the GUI application object until the return, because SongbookPdf needs it while
    // it draws the fonts.
    if (*format == "pdf" && toOutput) {
        const std::unique_ptr<QGuiApplication> app = guiApplication();
        const QByteArray pdf = paint::SongbookPdf(stored, songs, diagrams == "yes");
        out.write(pdf.constData(), pdf.size());
        out << std::flush;
        return kSuccess;
    }
    if (*format == "pdf") {
        const std::unique_ptr<QGuiApplication> app = guiApplication();
        // `exporting` turns a write error into a Failure that carries the writer's own text.
        exporting([&] { paint::WriteSongbookPdf(*target, stored, songs, diagrams == "yes"); });
        out << "Записан песенник " << quoted(*target) << ": песен " << songs.size() << ".\n";
        return kSuccess;
    }
    // The checks above leave only txt, openlyrics or chordpro here, so the final branch is always
    // chordpro.
    const exchange::SongFormat form = *format == "txt"          ? exchange::SongFormat::Text
                                      : *format == "openlyrics" ? exchange::SongFormat::OpenLyrics
                                                                : exchange::SongFormat::ChordPro;
    if (toOutput) {
        writeToOutput(out, songs, form);
        return kSuccess;
    }
    // With --song the list holds exactly one song, so front() is valid, and the target is a single
    // file rather than a folder.
    if (a.option("--song")) {
        exporting([&] { exchange::ExportSong(*target, songs.front(), form); });
        out << "Записан файл " << quoted(*target) << ".\n";
        return kSuccess;
    }
    // The create_directories error is not acted on; symlink_status does not follow links, so a
    // target that is a symbolic link is refused instead of being written through.
    std::error_code ec;
    fs::create_directories(*target, ec);
    if (!fs::is_directory(fs::symlink_status(*target, ec)))
        throw Failure{fs::is_symlink(fs::symlink_status(*target, ec))
                          ? "папка " + quoted(*target) + " — символическая ссылка; укажите саму папку."
                          : "не удалось создать папку " + quoted(*target) + "."};
    std::vector<std::string> failed;
    exporting([&] { failed = exchange::ExportSongs(*target, songs, form); });
    // The count printed is the written files, e.g. 12 songs with 2 failures prints 10; the
    // failures then go to err, and the exit code is 1.
    out << "Записано файлов: " << songs.size() - failed.size() << " в папку " << quoted(*target) << ".\n";
    if (failed.empty())
        return kSuccess;
    // keepLines keeps one failure per line while any control characters in the names are still
    // escaped.
    err << printable(exchange::ExportFailuresText(failed), true) << '\n';
    return kFailure;
}

} // namespace cli
