#pragma once
// A catalogue folder opened for a benchmark as the main window opens it: its three tables,
// linked. On failure the engine's message goes to stderr after the program's name.

#include "store/catalogue.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline bool OpenBenchCatalogue(store::Catalogue& c, std::string folder, const char* program)
{
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    c.AppDir = folder;
    try {
        c.OpenGroups();
        c.OpenAlbums();
        c.OpenSongs();
        c.LinkTables();
    } catch (const store::EngineError& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return false;
    }
    return true;
}

// A copy of a catalogue folder's files in a new folder under the temporary one, removed with this,
// for a benchmark that changes the songs: its input stays as it was. Declare it before the
// catalogue opened on it, so that the catalogue closes (and writes) first.
class CatalogueCopy {
public:
    explicit CatalogueCopy(const std::string& folder, const char* program)
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "strumbook-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "%s: no temporary folder for the catalogue's copy\n", program);
            return;
        }
        path_ = pattern + "/";
        std::error_code error;
        for (const char* name : {"Groop.xml", "Soong.xml", "AlboomList.xml", "PlaySettings.xml", "SetList.xml"}) {
            const fs::path from = fs::path(folder) / name;
            if (fs::exists(from) && !fs::copy_file(from, fs::path(path_) / name, error)) {
                std::fprintf(stderr, "%s: %s not copied: %s\n", program, name, error.message().c_str());
                fs::remove_all(path_, error);
                path_.clear();
                return;
            }
        }
    }
    ~CatalogueCopy()
    {
        std::error_code error;
        if (!path_.empty())
            std::filesystem::remove_all(path_, error);
    }
    CatalogueCopy(const CatalogueCopy&) = delete;
    CatalogueCopy& operator=(const CatalogueCopy&) = delete;
    // The copy's folder with its slash; empty when it could not be made.
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
