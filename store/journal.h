#pragma once
// The catalogue's journal: between the moments the files are written, every applied change (a
// record posted or deleted, an install or import as a whole, a group command, a change to the sets
// or to a song's play settings) is appended to a file beside them and flushed to disk, so that a
// crash, a kill or a power cut loses nothing. At the next start, after an end that was not clean,
// the changes are replayed onto the tables and side files as their files hold them. The journal is
// the program's own file and nothing else reads it.

#include "store/dataset.h"
#include "store/side_file.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace store {

struct Catalogue;

inline constexpr const char* kJournalFile = "Strumbook.journal";

// A group command as the journal keeps it: a few bytes in place of every record it changes.
struct JournalCommand {
    char kind = 0;
    std::vector<std::string> args; // 1251 bytes
    bool completed = true;         // false: it stopped part way with an error, and does so again at replay
};

// Makes a journalled command again at replay, through the same function that made it; false when
// the catalogue refuses it (the journal then does not fit the files).
using CommandReplay = std::function<bool(Catalogue&, const JournalCommand&)>;

// A running journal over a catalogue's three open tables and its two side files, which equal their
// files when it starts.
class Journal : public RecordObserver, public SideObserver {
public:
    // Replaces any journal in the catalogue's folder by a fresh one and watches the tables and side
    // files. Never throws: when the file cannot be made, Problem() says why, the changes wait in
    // memory, and the next change tries again.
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

    // Why changes made are not on disk now (UTF-8, a Russian sentence with the system's reason), or
    // empty when every change so far is safe from a crash.
    const std::string& Problem() const { return problem_; }
    bool Failed() const { return !problem_.empty(); }
    // Called whenever Problem() changes, on the thread that made the change.
    void SetProblemListener(std::function<void()> listener) { problemListener_ = std::move(listener); }

    void Added(const TClientDataSet& table, const std::vector<std::string>& values) override;
    void Replaced(const TClientDataSet& table, size_t position, const std::vector<std::string>& values) override;
    void Removed(const TClientDataSet& table, size_t position) override;
    void MatchFile(const TClientDataSet& table) override;
    void SideChanged(int side, std::string op) override;
    void SideSaved(int side) override;

private:
    friend class JournalledCommand;
    int tableOf(const TClientDataSet& table) const;
    void changed();
    void commit();
    bool flush();
    bool create();
    void markSide(int side);
    // Stop and start watching the tables and side files (while a command runs, and at the end).
    void detach();
    void attach();
    void setProblem(std::string problem);

    Catalogue& catalogue_;
    std::array<TClientDataSet*, 3> tables_{};
    std::array<std::string, kSides> sidePaths_;
    std::string path_;
    std::string appDir_;
    int fd_ = -1;
    int depth_ = 0;
    int muted_ = 0;       // inside a journalled command: its own changes are not written
    bool removed_ = false;
    long long good_ = 0;  // bytes of whole entries in the file
    std::string pending_; // operations of the change being made
    std::string unwritten_; // whole entries not yet on disk (after a failure: kept to try again)
    bool holdsChange_ = false;
    std::string problem_;
    std::function<void()> problemListener_;
    std::array<std::optional<FileIdentity>, 3> marked_{}; // last file each table was said to equal
};

// What replaying a journal came to.
struct JournalReplay {
    int applied = 0;      // entries whose changes are now in the tables
    std::string setAside; // the journal could not be applied whole: where it was moved (else empty)
    std::string message;  // what to tell the user about it (UTF-8, Russian), else empty
};

// Replays the journal an unclean end left in the catalogue's folder onto its three open tables and
// side files: for each whose file is still the one the journal last saw, the changes made after it,
// in order; a torn last entry is ignored, group commands are made again through `commands`. All or
// nothing: a journal that cannot be applied whole leaves the tables and side files as their files
// have them, and is renamed aside with the date. Only a regular file is read. The journal itself
// stays until a new one replaces it or RemoveJournal.
JournalReplay ReplayJournal(Catalogue& catalogue, const CommandReplay& commands);

// Removes the journal of the catalogue in `appDir` (ending with a separator), if it is a regular file.
void RemoveJournal(const std::string& appDir);

// Applies `change` to the catalogue as one journalled change: one entry, made durable once the
// change is complete; without a running journal it just runs. For commands that change many
// records (install, import).
class JournalledChange {
public:
    explicit JournalledChange(Catalogue& catalogue);
    ~JournalledChange();
    JournalledChange(const JournalledChange&) = delete;
    JournalledChange& operator=(const JournalledChange&) = delete;

private:
    Journal* journal_;
};

// A group command journalled as itself: while it lives, the records and side files it changes are
// not journalled one by one; at its end the command is, unless Cancel said it changed nothing.
// Replay makes it again through the CommandReplay given there.
class JournalledCommand {
public:
    JournalledCommand(Catalogue& catalogue, JournalCommand command);
    ~JournalledCommand();
    JournalledCommand(const JournalledCommand&) = delete;
    JournalledCommand& operator=(const JournalledCommand&) = delete;
    // Nothing was changed: nothing is journalled.
    void Cancel() { cancelled_ = true; }

private:
    Journal* journal_;
    JournalCommand command_;
    int exceptions_;
    bool cancelled_ = false;
};

} // namespace store
