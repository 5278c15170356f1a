#include "store/catalogue_start.h"

#include "store/journal.h"

namespace store {

StartResult OpenForStart(Catalogue& c, const CommandReplay& commands)
{
    StartResult r;
    try {
        c.OpenGroups();
        c.OpenAlbums();
        c.OpenSongs();
        // What an unclean end left in the journal, onto the tables; the link writes the files.
        const JournalReplay replay = ReplayJournal(c, commands);
        r.replayed = replay.applied;
        r.journalMessage = replay.message;
        r.songCount = c.ClientDataSet2.RecordCount();
        r.opened = true;
        c.LinkTables();
        c.StartJournal();
    } catch (...) {
        r.failure = std::current_exception();
    }
    return r;
}

} // namespace store
