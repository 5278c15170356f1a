// strumbook-cli --version: the program's version, as the package and the manual pages carry it.
#include "cli/command.h"

#include <ostream>

namespace cli {

int versionCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream&)
{
    if (args.size() != 1)
        throw WrongUse{"--version: лишние аргументы"};
    out << kProgram << ' ' << STRUMBOOK_VERSION << '\n';
    return kSuccess;
}

} // namespace cli
