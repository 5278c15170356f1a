#pragma once
// Writing chosen songs of the catalogue into an update file.

#include "maintenance/progress.h"
#include "store/dataset.h"

#include <string>
#include <vector>

namespace maint {

// A song's entry in the builder's lists: Groop, "-", Soong, without spaces.
std::string SongEntry(const std::string& group, const std::string& title);

// The entry of every record of the songs table, first to last (the catalogue list's content).
std::vector<std::string> SongEntries(store::TClientDataSet& songs);

// What a write came to, and what the window shows and does next.
struct WriteResult {
    enum class Kind {
        NoFileChosen, // warn `message`, keep the window open
        NewFile,      // no message; close the window
        ExistingFile, // inform `message`; close the window
    };
    Kind kind = Kind::NoFileChosen;
    int written = 0; // W: records added to an existing file
    int entries = 0; // N: entries in the update list when the write started
    std::string message;
};

// Writes the update list's entries, first to last, into the update file `fileName` (the edit's
// text). A new file gets the first matching song of each entry (entries compared by UpperText)
// with every value but Text upper-cased; an existing file gets, as they are, the songs of the
// entries it lacks, and the report "Сохранено: W из N записей.". An entry that names no song is
// skipped (counted in N, not in W). `songs` must hold every song (unlinked). Handled entries are
// removed from `updateList`, so it is empty afterwards, or holds the unhandled ones after an
// EngineError. The update table is left at rest (closed, no fields, no file) in every case, and
// is never saved to any file but `fileName`. Gauge 1 counts entries, gauge 2 the song search.
WriteResult WriteUpdate(store::TClientDataSet& songs, store::TClientDataSet& update,
                        const std::string& fileName, std::vector<std::string>& updateList,
                        const Progress& progress = {});

} // namespace maint
