#pragma once
// What the commands of strumbook-cli share: parsing arguments, finding, opening, locking and saving
// the catalogue, printing catalogue data safely, and the two ways a command fails. Each command lives
// in a file of its own (cli/import.cpp, cli/set.cpp ...), and cli/cli.cpp holds the help text and
// the table that runs them.
//
// Adding a command NAME:
//  1. write cli/NAME.cpp with `int nameCommand(args, in, out, err)` in namespace cli: `args[0]` is
//     the command's own name; throw WrongUse for a wrong call (exit code 2), Failure for a failure
//     (exit code 1), or return kSuccess / kFailure;
//  2. declare it below, with the others;
//  3. add its line to kCommands in cli/cli.cpp (an option such as "--version" is a name there too),
//     and its lines to UsageText there.
// The build picks up every .cpp file of cli/ by itself.

#include "cli/cli.h"

#include "song/record.h"
#include "store/catalogue.h"
#include "store/catalogue_lock.h"

#include <QGuiApplication>

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// The commands, one file each.
using Command = int(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
Command importCommand;
Command exportCommand;
Command searchCommand;
Command transposeCommand;
Command initCommand;
Command groupCommand;
Command songCommand;
Command setCommand;
Command showCommand;
Command chordCommand;
Command serveCommand;
Command versionCommand;

inline constexpr const char* kProgram = "strumbook-cli";

// A failure to report on the error stream with exit code 1.
struct Failure {
    std::string message;
};
// Wrong use: reported with a pointer to --help, exit code 2.
struct WrongUse {
    std::string message;
};

std::string quoted(const std::string& s);

// Catalogue data as the terminal may show it: a control character (C0, DEL, C1) is written as
// \x1B, never raw, so no name can drive the terminal. Line breaks stay when `keepLines`.
std::string printable(const std::string& utf8, bool keepLines = false);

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

// The arguments from `from` on; an option not in `known` is wrong use.
Arguments parse(const std::vector<std::string>& args, size_t from, std::initializer_list<const char*> known);

// The catalogue folder, ending with a separator, once its three files are seen there.
std::string catalogueFolder(const std::string& path);

// The program's own catalogue folder, without a trailing separator, by the rule the program follows
// (store/catalogue_home.h): beside strumbook-cli when it runs from a folder it can write, else
// $STRUMBOOK_HOME or ~/Strumbook.
std::string programFolder();

// The catalogue folder a command works over: the first positional argument when `named` takes it
// for one (it is then removed), else the program's own folder.
std::string takeCatalogue(std::vector<std::string>& positional, const std::function<bool(const std::string&)>& named);

// A catalogue named by the first of `count` + 1 positional arguments, else the program's own.
std::string catalogueFor(std::vector<std::string>& positional, size_t count, const std::string& usage);

bool isFolder(const std::string& path);

// The catalogue's tables, opened from their files and not linked: every record in view.
std::unique_ptr<store::Catalogue> openCatalogue(const std::string& dir);

// Leaves the files as they are: the tables, closed later, no longer know them.
void abandon(store::Catalogue& cat);

// Writes the catalogue's changed files together; none changes when one cannot be written.
void saveCatalogue(store::Catalogue& cat);

// The folder held for a command that writes (`command`, e.g. "strumbook-cli group rename", which
// another command refused meanwhile is told): refused while the program or another writer has it,
// naming which. What an interrupted save left is cleared, as the program's start does: nobody else
// writes here now.
std::unique_ptr<store::CatalogueLock> lockCatalogue(const std::string& named, const std::string& dir,
                                                    const std::string& command);

// A catalogue opened for a command that writes: held, and with the changes a crashed program
// journalled taken in first (a journal that cannot be taken in whole is set aside and said on `err`).
struct Writing {
    std::string dir;
    std::unique_ptr<store::CatalogueLock> lock;
    std::unique_ptr<store::Catalogue> cat;
};
Writing openForWriting(const std::string& named, const std::string& command, std::ostream& err);
// Writes the changed files together; the journal, whose changes they now hold, goes.
void saveWritten(Writing& writing);

// Runs one change over the catalogue opened for writing and saves it; `change` returns the line to print.
int changeCatalogue(const std::string& named, const std::string& command, std::ostream& out, std::ostream& err,
                    const std::function<std::string(store::Catalogue&)>& change);

// Command-line text is UTF-8, the catalogue's is 1251.
std::string fromUtf8(const std::string& s);
std::string toUtf8(const std::string& s);

// Runs the writing of exported files; a file that cannot be written fails the command with the
// writer's own text.
void exporting(const std::function<void()>& write);

// The toolkit's fonts need its GUI application object; without a screen it draws offscreen.
std::unique_ptr<QGuiApplication> guiApplication();

// A name as stored, or as the dialogs store it (upper-cased), whichever the catalogue has.
std::optional<std::string> findName(const std::vector<std::string>& names, const std::string& typed);

// Names of every group of the catalogue, as stored.
std::vector<std::string> groupNames(store::Catalogue& cat);

// The catalogue's group of that name, as stored or as the dialogs store it.
std::string storedGroup(store::Catalogue& cat, const std::string& typed);

} // namespace cli
