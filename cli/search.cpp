// strumbook-cli search: songs holding every word.
#include "cli/command.h"

#include "search/search.h"

#include <ostream>

namespace cli {

int searchCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream& err)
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

} // namespace cli
