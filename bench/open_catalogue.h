#pragma once
// A catalogue folder opened for a benchmark as the main window opens it: its three tables,
// linked. On failure the engine's message goes to stderr after the program's name.

#include "store/catalogue.h"

#include <cstdio>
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
