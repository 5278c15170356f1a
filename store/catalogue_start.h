#pragma once
// The table half of the program's start: open or create the three catalogue tables, count the
// songs, link the details to the groups. Runs on any one thread while nobody else touches them.

#include "store/catalogue.h"
#include "store/journal.h"

#include <exception>

namespace store {

// What opening the catalogue at start came to.
struct StartResult {
    bool opened = false;        // the three tables are open: the count is known
    int songCount = 0;          // songs of the whole catalogue, counted before the link
    int replayed = 0;           // journal entries an unclean end left, now in the tables and files
    std::string journalMessage; // a journal that could not be applied whole, set aside (UTF-8, Russian)
    std::exception_ptr failure; // what stopped the start (an EngineError, usually); null when nothing did
};

// Opens the groups, albums and songs tables in that order (each missing file created empty),
// replays the journal an unclean end left, counts every song, then links songs and albums to the
// groups (writing what the journal brought) and starts a fresh journal. Group commands in the
// journal are made again through `commands`. Never throws: a failure stops the sequence where it
// occurs and is handed back.
StartResult OpenForStart(Catalogue& catalogue, const CommandReplay& commands);

} // namespace store
