/*
 * Picks the catalogue folder and makes it exist. CatalogueHomeFactsFor gathers the executable's
 * folder, whether it can be written, and the two environment variables; ChooseCatalogueHome turns
 * those facts into one folder or an error; PrepareCatalogueHome then creates that folder when it
 * is missing. Every folder named ends with exactly one '/'.
 */
#include "store/catalogue_home.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace store {

namespace {

// Collapses a run of trailing slashes to one and adds one when none is there: "a//" becomes "a/",
// "a" becomes "a/", and "" becomes "/".
std::string withSeparator(std::string dir)
{
    while (dir.size() > 1 && dir.back() == '/' && dir[dir.size() - 2] == '/')
        dir.pop_back();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

std::string inGuillemets(const std::string& path)
{
    return "«" + path + "»";
}

std::string reason(const std::error_code& ec)
{
    if (ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted)
        return "нет прав на запись";
    if (ec == std::errc::read_only_file_system)
        return "диск только для чтения";
    if (ec == std::errc::no_space_on_device)
        return "нет места на диске";
    return ec.message();
}

} // namespace

bool IsSystemProgramDir(const std::string& dir)
{
    // Normalising first lets "/usr" match "/usr/", while "/usrx" does not.
    const std::string d = withSeparator(dir);
    for (const char* system : {"/usr/", "/bin/", "/sbin/"})
        if (d.starts_with(system))
            return true;
    return false;
}

CatalogueHome ChooseCatalogueHome(const CatalogueHomeFacts& facts)
{
    CatalogueHome chosen;
    // The order of preference: the portable folder, then $STRUMBOOK_HOME, then ~/Strumbook; the
    // error is set only when none applies.
    if (!facts.executableDir.empty() && facts.executableDirWritable && !IsSystemProgramDir(facts.executableDir)) {
        chosen.dir = withSeparator(facts.executableDir);
        chosen.portable = true;
    } else if (!facts.strumbookHome.empty()) {
        chosen.dir = withSeparator(facts.strumbookHome);
    } else if (!facts.home.empty()) {
        std::string home = facts.home;
        while (home.size() > 1 && home.back() == '/')
            home.pop_back();
        // A HOME of "/" keeps its slash through the loop, so it is emptied here, giving
        // "/Strumbook/" rather than "//Strumbook/".
        chosen.dir = withSeparator((home == "/" ? "" : home) + "/Strumbook");
    } else {
        chosen.error = "не задана папка каталога: нет переменных STRUMBOOK_HOME и HOME.";
    }
    return chosen;
}

CatalogueHomeFacts CatalogueHomeFactsFor(const std::string& executableDir)
{
    CatalogueHomeFacts facts;
    facts.executableDir = executableDir;
    facts.executableDirWritable = !executableDir.empty() && ::access(executableDir.c_str(), W_OK) == 0;
    if (const char* v = std::getenv("STRUMBOOK_HOME"); v && *v) {
        std::error_code ec;
        const fs::path absolute = fs::absolute(v, ec);
        // When the path cannot be made absolute, the variable is kept as given.
        facts.strumbookHome = ec ? std::string(v) : absolute.string();
    }
    if (const char* v = std::getenv("HOME"); v && *v)
        facts.home = v;
    return facts;
}

std::string RunningExecutableDir()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path())
        return {};
    return withSeparator(exe.parent_path().string());
}

std::string PrepareCatalogueHome(const CatalogueHome& home)
{
    if (home.dir.empty())
        return home.error;
    std::string path = home.dir;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::error_code ec;
    // The error_code overload does not throw: a missing path gives a status that is neither a
    // directory nor existing, and the code falls through to creation.
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status))
        return {};
    if (fs::exists(status))
        return "папка каталога " + inGuillemets(path) + " занята файлом с тем же именем.";
    // Creates any missing parents as well.
    fs::create_directories(path, ec);
    if (ec)
        return "не удалось создать папку каталога " + inGuillemets(path) + ": " + reason(ec) + ".";
    return {};
}

} // namespace store
