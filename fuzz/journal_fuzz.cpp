// The journal read back at start on any bytes, as a damaged disk could leave it: replay never
// crashes, never reads outside the file, and a journal that does not match the catalogue's files
// changes no table.

#include "store/catalogue.h"
#include "store/journal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One catalogue folder per process, in memory where the system has a folder for that.
const std::string& folder()
{
    // Never destroyed: the exit handler below still needs it.
    static const std::string& dir = *new std::string([] {
        std::string d = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/strumbook-fuzz-journal-"
                        + std::to_string(::getpid()) + "/";
        ::mkdir(d.c_str(), 0700);
        store::Catalogue c; // creates the three files empty
        c.AppDir = d;
        c.OpenGroups();
        c.OpenAlbums();
        c.OpenSongs();
        std::atexit([] {
            for (const char* name : {store::kGroupsFile, store::kSongsFile, store::kAlbumsFile, store::kJournalFile})
                ::unlink((folder() + name).c_str());
            ::rmdir(folder().c_str());
        });
        return d;
    }());
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& dir = folder();
    const std::string path = dir + store::kJournalFile;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();

    store::Catalogue c;
    c.AppDir = dir;
    c.OpenGroups();
    c.OpenAlbums();
    c.OpenSongs();
    try {
        store::ReplayJournal(c);
    } catch (const store::EngineError&) {
    }
    // Its marks name files of another folder: nothing may have changed.
    for (const store::TClientDataSet* t : {&c.ClientDataSet1, &c.ClientDataSet2, &c.ClientDataSet3})
        if (t->HoldsChanges() || t->AllRecordCount() != 0)
            std::abort();
    return 0;
}
