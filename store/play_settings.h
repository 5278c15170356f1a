#pragma once
// How each song was last played: shift, capo, scroll speed and font size, kept beside the catalogue in
// PlaySettings.xml, a data-packet file like the other three. A song is named by its group and title.

#include "store/side_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace store {

inline constexpr const char* kPlaySettingsFile = "PlaySettings.xml";

// The limits of the values kept; a file's value out of them is brought within.
inline constexpr int kMinSpeed = 1, kMaxSpeed = 20, kDefaultSpeed = 4;
inline constexpr int kMinPlayFont = 8, kMaxPlayFont = 72, kDefaultPlayFont = 18;
inline constexpr int kMaxPlayCapo = 11;

struct PlayState {
    int shift = 0; // semitones, -11 to 11
    int capo = 0;
    int speed = kDefaultSpeed;
    int fontSize = kDefaultPlayFont; // points
    bool operator==(const PlayState&) const = default;
};

class PlaySettings {
public:
    // The file's full path; nothing is read until a song's settings are first needed.
    void SetPath(std::string path);
    // Tells `observer` (null: nobody) of every change from now on, as side `kPlaySide`.
    void SetObserver(SideObserver* observer) { observer_ = observer; }
    // Makes again a change that was told to the observer. Throws EngineError when `op` is none.
    void Replay(std::string_view op);
    const std::string& Path() const { return file_.Path(); }

    // Reads the file once. A missing file is an empty one; a damaged one keeps nothing, is never
    // written over, and Damage() holds the reader's error.
    void Load();
    const std::string& Damage() const { return file_.Damage(); }
    // True the first time it is asked after a damaged read, so that the windows report it once.
    bool TakeDamageReport()
    {
        Load();
        return file_.TakeDamageReport();
    }

    // The song's settings, or nothing for a song never played.
    std::optional<PlayState> Find(const std::string& group, const std::string& title);
    // Keeps the song's settings; a song with none and the defaults given gets no row.
    void Set(const std::string& group, const std::string& title, const PlayState& state);

    // The catalogue's changes that a song's settings follow.
    void RenameSong(const std::string& group, const std::string& oldTitle, const std::string& newTitle);
    void RenameGroup(const std::string& oldGroup, const std::string& newGroup);
    void MoveSong(const std::string& fromGroup, const std::string& title, const std::string& toGroup);
    void DropSong(const std::string& group, const std::string& title);
    void DropGroup(const std::string& group);
    // Songs of `fromGroup` gone to `toGroup`, each from its old title to its new one (a merge):
    // their settings follow them in one pass; rows left at the new names by songs no longer there go.
    void MoveSongs(const std::string& fromGroup, const std::string& toGroup,
                   const std::vector<std::pair<std::string, std::string>>& titles);

    bool HoldsChanges() const { return changed_; }
    // Writes the file atomically when it holds changes (never a damaged one). Throws FileWriteError.
    void Save();

private:
    using Row = SideFile::Row;
    Row* find(const std::string& group, const std::string& title);
    void erase(const std::string& group, const std::string& title);
    void tell(char op, std::initializer_list<std::string_view> args);

    SideFile file_;
    bool changed_ = false;
    SideObserver* observer_ = nullptr;
    // Where each song's row stands, built when first needed after the rows moved.
    std::unordered_map<std::string, size_t> index_;
    bool indexed_ = false;
};

} // namespace store
