// strumbook-cli group: renaming, deleting and merging groups.
#include "cli/command.h"

#include "edit/catalogue_edit.h"
#include "song/cp1251_fit.h"

#include <ostream>

namespace cli {

namespace {

std::string n(int value) { return std::to_string(value); }

} // namespace

int groupCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream& err)
{
    // Parsing starts at args[2], past "group" and the verb; the known list is empty, so any option
    // is wrong use.
    Arguments a = parse(args, 2, {});
    // A missing verb becomes the empty string and falls through to the WrongUse at the end.
    const std::string verb = args.size() > 1 ? args[1] : "";
    if (verb == "rename") {
        // Three positional arguments mean the first one names the catalogue; otherwise exactly two
        // are needed, and the program's own folder is used.
        const std::string named = catalogueFor(a.positional, 2, "group rename: нужны ГРУППА и НОВОЕ_НАЗВАНИЕ");
        // changeCatalogue opens the folder for writing, runs the lambda, saves the catalogue and
        // prints the line the lambda returns.
        return changeCatalogue(named, "strumbook-cli group rename", out, err, [&](store::Catalogue& cat) {
            const std::string group = storedGroup(cat, a.positional[0]);
            // lacking and lookAlikes run in parallel, so index i pairs each character that 1251
            // lacks with its substitute.
            const song::Cp1251Fit fit = song::FitToCp1251(a.positional[1]);
            if (!fit.lacking.empty()) {
                std::string lacking, lookAlikes;
                for (size_t i = 0; i < fit.lacking.size(); ++i) {
                    lacking += (i ? ", " : "") + fit.lacking[i];
                    lookAlikes += (i ? ", " : "") + fit.lookAlikes[i];
                }
                // This is only a warning on err: the rename goes ahead with the substituted bytes.
                err << "Символы «" << lacking << "» заменены похожими (" << lookAlikes << ").\n";
            }
            const edit::RenameResult r = edit::RenameGroup(cat, group, fit.bytes);
            if (r.refusal == edit::Refusal::EmptyName)
                throw Failure{"пустое название группы."};
            if (r.refusal == edit::Refusal::BadCharacters)
                throw Failure{"в названии группы есть недопустимые знаки."};
            // NameTaken quotes r.to, the name as the rename would have stored it, not the text
            // that was typed.
            if (r.refusal == edit::Refusal::NameTaken)
                throw Failure{"группа " + quoted(toUtf8(r.to)) + " уже есть."};
            return "Группа " + quoted(toUtf8(group)) + " переименована в " + quoted(toUtf8(r.to)) + ": песен " +
                   n(r.songs) + ", альбомов " + n(r.albums) + ".";
        });
    }
    if (verb == "delete") {
        const std::string named = catalogueFor(a.positional, 1, "group delete: нужна ГРУППА");
        return changeCatalogue(named, "strumbook-cli group delete", out, err, [&](store::Catalogue& cat) {
            // The group is resolved inside the lambda, against the catalogue opened for writing,
            // after a crashed program's journal has been taken in.
            const edit::DeleteResult r = edit::DeleteGroup(cat, storedGroup(cat, a.positional[0]));
            return "Удалена группа " + quoted(toUtf8(r.group)) + ": песен " + n(static_cast<int>(r.titles.size())) +
                   ", альбомов " + n(r.albums) + ".";
        });
    }
    if (verb == "merge") {
        const std::string named = catalogueFor(a.positional, 2, "group merge: нужны ГРУППА и В_ГРУППУ");
        return changeCatalogue(named, "strumbook-cli group merge", out, err, [&](store::Catalogue& cat) {
            const std::string group = storedGroup(cat, a.positional[0]);
            const std::string into = storedGroup(cat, a.positional[1]);
            const edit::MergeResult r = edit::MergeGroups(cat, group, into);
            if (r.refusal == edit::Refusal::SameGroup)
                throw Failure{"группу нельзя объединить саму с собой."};
            // A moved title whose stored name changed (from differs from to) got a version suffix;
            // these are counted for the report.
            int renamed = 0;
            for (const edit::MovedTitle& m : r.moved)
                renamed += m.from != m.to;
            return "Группа " + quoted(toUtf8(group)) + " объединена с " + quoted(toUtf8(into)) + ": перенесено песен " +
                   n(static_cast<int>(r.moved.size())) + " (с суффиксом версии " + n(renamed) +
                   "), пропущено совпадений " + n(static_cast<int>(r.dropped.size())) + ", перенесено альбомов " +
                   n(r.albumsMoved) + ".";
        });
    }
    // Both an empty verb and an unknown one end here.
    throw WrongUse{"group: нужна команда rename, delete или merge"};
}

} // namespace cli
