#pragma once
// Installing an update file into the catalogue.

#include "maintenance/progress.h"
#include "store/catalogue.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace maint {

// The texts stored under a title (the title with a suffix), in table order; null for none.
using TextsUnder = std::function<const std::vector<const std::string*>*(const std::string& suffix)>;

// The suffix a song with `text` takes under the installer's rule: the scan with suffix s meets, in
// table order, the texts stored under the title + s; an equal text makes the song a duplicate
// (nothing), the first other text restarts the scan with " VER." + the next n. "" when free.
std::optional<std::string> VersionSuffix(const TextsUnder& textsUnder, const std::string& text);

// VersionSuffix for many songs in a row, each at a cost of its own instead of one that grows with
// the songs already under its title: a title's taken suffixes are walked once, and the first text
// under each is remembered. Those first texts decide: the rule's scan is a duplicate exactly when
// one of them equals the song's, and otherwise ends at the first suffix no song holds.
class VersionSuffixes {
public:
    // A text stored under `title` (its suffix included), after the texts added before it, as
    // table order has them. The text must stay in place while this lives.
    void Add(std::string title, const std::string* text);
    // As VersionSuffix over the texts added so far, for a song of `title` with `text`.
    std::optional<std::string> Choose(const std::string& title, const std::string& text);
    // How many titles have been looked up, in all (for tests of the cost).
    size_t Lookups() const { return lookups_; }

private:
    struct Chain {
        int taken = 0; // the suffixes "", " VER.1" .. " VER.taken-1" hold texts
        std::unordered_set<std::string_view> firsts; // the first text under each
    };
    std::unordered_map<std::string, std::vector<const std::string*>> texts_;
    std::unordered_map<std::string, Chain> chains_;
    size_t lookups_ = 0;
};

// The installer's rules for one song at a time, shared by the update installer and the import of
// song files: a missing group and album are added, a present song (group and title joined, and
// text, equal) is skipped, a title present with another text gets the suffix " VER." + n. The
// catalogue's songs and albums tables must be unlinked; its keys are read once, on construction,
// and only this object may add records while it lives. Gauge 2 shows the table last searched.
class SongInstaller {
public:
    explicit SongInstaller(store::Catalogue& catalogue, const Progress& progress = {});

    // Installs `song` and returns true, or returns false when it is a present song. With
    // `addAlbum` false the album step is left out (a song that names no album of its own).
    // Engine errors propagate; records posted before stay posted.
    bool Install(const song::Song& song, bool addAlbum = true);

private:

    store::Catalogue& catalogue_;
    Progress progress_;
    std::unordered_set<std::string> groupNames_;
    std::unordered_set<std::string> albumKeys_;
    // Texts of the catalogue's songs by their joined Groop+Soong key, in table order. The pointers
    // refer to the engine's stored values, which stay in place while records are only added.
    VersionSuffixes songKeys_;
    store::SongFields fields_;
};

// Counts of one install run.
struct InstallResult {
    bool noFile = false; // no accepted file: the window warns NoFileChosenText() before the report
    int installed = 0;
    int skipped = 0;
};

// Installs every record of `update` (open on the accepted file `fileName`, the installer's edit
// text) into the catalogue, whose songs and albums tables must be unlinked: a missing group and a
// missing album are added, a present song (group and title joined, and text, equal) is skipped,
// a title present with another text gets the suffix " VER." + n. An empty `fileName`, or one that
// no longer exists, installs nothing and sets noFile. Gauge 1 counts update records, gauge 2 the
// catalogue table last searched. Engine errors propagate; records posted before stay posted.
InstallResult InstallUpdate(store::Catalogue& catalogue, store::TClientDataSet& update,
                            const std::string& fileName, const Progress& progress = {});

// "Установлено: X записей из Y. пропущено совпадений Z." with Y = Gauge1's MaxValue (1251 text).
std::string InstallReport(const InstallResult& result, int gauge1Max);

} // namespace maint
