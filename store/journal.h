#pragma once
// The catalogue's journal: between the moments the three files are written, every applied change
// (a record posted or deleted, an install or import as a whole) is appended to a file beside them
// and flushed to disk, so that a crash, a kill or a power cut loses nothing. At the next start,
// after an end that was not clean, the changes are replayed onto the tables as their files hold
// them. The journal is the program's own file and nothing else reads it.

#include "store/dataset.h"

#include <array>
#include <optional>
#include <string>

namespace store {

struct Catalogue;

inline constexpr const char* kJournalFile = "Strumbook.journal";

// A running journal over a catalogue's three open tables, which equal their files when it starts.
class Journal : public RecordObserver {
public:
    // Replaces any journal in the catalogue's folder by a fresh one and watches the tables.
    // Throws FileWriteError when the journal cannot be made.
    explicit Journal(Catalogue& catalogue);
    // Stops watching; the file stays (a clean end calls Remove first).
    ~Journal() override;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Changes until the matching EndChange make one entry, written when the outermost ends.
    void BeginChange();
    void EndChange();
    // The catalogue's files hold every change: the journal goes.
    void Remove();
    // A write to the journal failed: changes since are not safe from a crash (the files are
    // written as ever at their moments).
    bool Failed() const { return failed_; }

    void Added(const TClientDataSet& table, const std::vector<std::string>& values) override;
    void Replaced(const TClientDataSet& table, size_t position, const std::vector<std::string>& values) override;
    void Removed(const TClientDataSet& table, size_t position) override;
    void MatchFile(const TClientDataSet& table) override;

private:
    int tableOf(const TClientDataSet& table) const;
    void changed();
    void commit();

    std::array<TClientDataSet*, 3> tables_{};
    std::string path_;
    int fd_ = -1;
    int depth_ = 0;
    bool failed_ = false;
    long long good_ = 0;  // bytes of whole entries in the file
    std::string pending_; // operations of the change being made
    bool holdsChange_ = false;
    std::array<std::optional<FileIdentity>, 3> marked_{}; // last file each table was said to equal
};

// Replays the journal an unclean end left in the catalogue's folder onto its three open, unlinked
// tables: for each table whose file is still the one the journal last saw, the changes made after
// it, in order; a torn last entry is ignored. Returns the number of entries applied (0 without a
// journal). The journal itself stays until a new one replaces it or RemoveJournal.
int ReplayJournal(Catalogue& catalogue);

// Removes the journal of the catalogue in `appDir` (ending with a separator), if any.
void RemoveJournal(const std::string& appDir);

// Applies `change` to the catalogue as one journalled change: one entry, made durable once the
// change is complete; without a running journal it just runs. For commands that change many
// records (install, import, group operations).
class JournalledChange {
public:
    explicit JournalledChange(Catalogue& catalogue);
    ~JournalledChange();
    JournalledChange(const JournalledChange&) = delete;
    JournalledChange& operator=(const JournalledChange&) = delete;

private:
    Journal* journal_;
};

} // namespace store
