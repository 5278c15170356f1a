// strumbook-cli import: songs from files and folders into the catalogue.
#include "cli/command.h"

#include "exchange/import.h"
#include "store/datapacket.h"
#include "store/journal.h"

#include <filesystem>
#include <istream>
#include <iterator>
#include <ostream>

namespace fs = std::filesystem;

namespace cli {

int importCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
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
    Writing w = openForWriting(named, "strumbook-cli import", err);
    store::Catalogue* cat = w.cat.get();
    exchange::ImportOptions options;
    options.group = fromUtf8(a.option("--group").value_or(""));
    // "-": a song pasted into the standard input, read as the main window reads a pasted one.
    options.standardInput = [&in] { return std::string(std::istreambuf_iterator<char>(in), {}); };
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
    saveWritten(w);

    out << exchange::ImportCountsText(report) << '\n';
    if (const std::string notes = exchange::ImportNotesText(report); !notes.empty())
        out << printable(notes, true) << '\n';
    if (report.refused.empty())
        return kSuccess;
    err << printable(exchange::ImportRefusedText(report), true) << '\n';
    return kFailure;
}

} // namespace cli
