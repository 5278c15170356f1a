#include "store/catalogue_start.h"

#include "store/journal.h"

namespace store {

StartResult OpenForStart(Catalogue& c)
{
    StartResult r;
    try {
        c.OpenGroups();
        c.OpenAlbums();
        c.OpenSongs();
        // What an unclean end left in the journal, onto the tables; the link writes the files.
        r.replayed = ReplayJournal(c);
        r.songCount = c.ClientDataSet2.RecordCount();
        r.opened = true;
        c.LinkTables();
        try {
            c.StartJournal();
        } catch (const EngineError&) {
            // A folder that takes no new file still works; its changes wait for the end as ever.
        }
    } catch (...) {
        r.failure = std::current_exception();
    }
    return r;
}

} // namespace store
