// strumbook-cli init: a new empty catalogue, in a folder named or the program's own.
#include "cli/command.h"

#include <filesystem>
#include <ostream>

namespace fs = std::filesystem;

namespace cli {

int initCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream&)
{
    const Arguments a = parse(args, 1, {});
    if (a.positional.size() > 1)
        throw WrongUse{"init: нужна одна ПАПКА"};
    // Without one, the program's own folder, as before its first start.
    const std::string path = a.positional.empty() ? programFolder() : a.positional[0];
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

} // namespace cli
