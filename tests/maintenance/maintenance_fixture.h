#pragma once
// A catalogue in a temporary folder, opened unlinked as the update windows hold it.

#include "common/catalogue_fixture.h"
#include "common/temp_dir.h"

#include <string>
#include <vector>

// Opens the catalogue files of `dir` into `cat`, linked as the main window holds them.
inline void OpenLinked(store::Catalogue& cat, const std::string& dir)
{
    cat.AppDir = dir;
    cat.OpenGroups();
    cat.OpenAlbums();
    cat.OpenSongs();
    cat.LinkTables();
}

struct CatalogueFolder {
    TempDir dir;
    store::Catalogue cat;

    CatalogueFolder(const std::vector<std::string>& groups, const std::vector<SongRow>& songs,
                    const std::vector<AlbumRow>& albums, bool linked = false)
    {
        WriteGroups(dir.file(store::kGroupsFile), groups);
        WriteSongs(dir.file(store::kSongsFile), songs);
        WriteAlbums(dir.file(store::kAlbumsFile), albums);
        cat.AppDir = dir.dir();
        cat.OpenGroups();
        cat.OpenAlbums();
        cat.OpenSongs();
        if (linked)
            cat.LinkTables();
        else
            cat.UnlinkTables();
    }

    // Closes the tables as a window's closing does and reads back the three files.
    void closeTables() { cat.CloseTables(); }
    std::vector<std::string> groups() const { return ReadRows(dir.file(store::kGroupsFile)); }
    std::vector<std::string> songs() const { return ReadRows(dir.file(store::kSongsFile)); }
    std::vector<std::string> albums() const { return ReadRows(dir.file(store::kAlbumsFile)); }
};

// UTF-8 text of a 1251 string, for readable assertions.
inline std::string u8(const std::string& bytes) { return song::Cp1251ToUtf8(bytes); }
