// strumbook-cli song: moving a song to another group.
#include "cli/command.h"

#include "edit/catalogue_edit.h"
#include "exchange/export.h"

#include <ostream>
#include <utility>

namespace cli {

int songCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream& err)
{
    Arguments a = parse(args, 2, {});
    // The subcommand is read from args directly, and anything other than "move" is a usage error.
    if (args.size() < 2 || args[1] != "move")
        throw WrongUse{"song: нужна команда move"};
    // Exactly the source group, the song title and the target group are required, in that order.
    const std::string named = catalogueFor(a.positional, 3, "song move: нужны ГРУППА, НАЗВАНИЕ и В_ГРУППУ");
    // The lambda works on the opened catalogue. Its returned string is the success message, and
    // every refusal is thrown as Failure instead of returning.
    return changeCatalogue(named, "strumbook-cli song move", out, err, [&](store::Catalogue& cat) {
        const std::string group = storedGroup(cat, a.positional[0]);
        const std::string into = storedGroup(cat, a.positional[2]);
        std::vector<std::string> titles;
        for (const song::Song& s : exchange::GroupSongs(cat.ClientDataSet2, group))
            titles.push_back(s.title);
        // The typed title is matched only among songs of the source group, so the same title in
        // another group does not count.
        const std::optional<std::string> title = findName(titles, fromUtf8(a.positional[1]));
        if (!title)
            throw Failure{"в группе " + quoted(toUtf8(group)) + " нет песни " + quoted(std::as_const(a.positional[1])) + "."};
        const edit::MoveResult r = edit::MoveSong(cat, group, *title, into);
        // MoveSong reports two refusals: the target group already holds a song with this title, or
        // both group names resolve to the same stored group.
        if (r.refusal == edit::Refusal::TitleTaken)
            throw Failure{"в группе " + quoted(toUtf8(into)) + " уже есть песня " + quoted(toUtf8(*title)) + "."};
        if (r.refusal == edit::Refusal::SameGroup)
            throw Failure{"песня уже в группе " + quoted(toUtf8(into)) + "."};
        return "Песня " + quoted(toUtf8(*title)) + " перенесена из " + quoted(toUtf8(group)) + " в " +
               quoted(toUtf8(into)) + ".";
    });
}

} // namespace cli
