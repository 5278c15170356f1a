#include "store/catalogue_start.h"

namespace store {

StartResult OpenForStart(Catalogue& c)
{
    StartResult r;
    try {
        c.OpenGroups();
        c.OpenAlbums();
        c.OpenSongs();
        r.songCount = c.ClientDataSet2.RecordCount();
        r.opened = true;
        c.LinkTables();
    } catch (...) {
        r.failure = std::current_exception();
    }
    return r;
}

} // namespace store
