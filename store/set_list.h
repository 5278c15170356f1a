#pragma once
// Sets for an evening: named, ordered lists of songs from any groups, with the built-in favourites
// and the songs opened last, kept beside the catalogue in SetList.xml. A song is named by its group
// and title (1251 bytes); messages are UTF-8 text for the windows and the command line.

#include "store/side_file.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace store {

inline constexpr const char* kSetListFile = "SetList.xml";
inline constexpr size_t kMaxSetName = 100;
inline constexpr size_t kRecentSongs = 30;

// The built-in lists' names in 1251: favourites can only gain and lose songs, the recent songs
// are kept by the program alone.
std::string FavouritesName();
std::string RecentName();

// What a name that cannot be stored in code page 1251 is told.
inline constexpr const char* kSetNameCodePage = "В названии сборника есть знаки, которых нет в кодировке Windows-1251.";

struct SetSong {
    std::string group;
    std::string title;
    bool operator==(const SetSong&) const = default;
};

struct SongSet {
    std::string name;
    std::vector<SetSong> songs;
    int lost = 0; // songs deleted from the catalogue since the set was last shown
};

class SetList {
public:
    // The file's full path; nothing is read until the sets are first needed.
    void SetPath(std::string path);
    const std::string& Path() const { return file_.Path(); }
    // Tells `observer` (null: nobody) of every change from now on, as side `kSetsSide`.
    void SetObserver(SideObserver* observer) { observer_ = observer; }
    // Makes again a change that was told to the observer. Throws EngineError when `op` is none or
    // does not fit the sets as they are.
    void Replay(std::string_view op);

    // Reads the file once: a missing file holds no sets; a damaged one holds none, is never
    // written over, and Damage() holds the reader's error.
    void Load();
    const std::string& Damage() const { return file_.Damage(); }
    bool TakeDamageReport()
    {
        Load();
        return file_.TakeDamageReport();
    }

    // Every list's name: favourites, the recent songs, then the sets in the order made.
    std::vector<std::string> Names();
    // The set of that name, letter case ignored; null when there is none.
    const SongSet* Find(const std::string& name);
    // The sets a song can be added to (the recent list aside), the one added to last first.
    std::vector<std::string> Targets();

    // Why `name` cannot name a new set (or `current` renamed), or empty when it can.
    std::string NameProblem(const std::string& name, const std::string& current = {});
    // Makes an empty set; returns NameProblem's text when it cannot.
    std::string Create(const std::string& name);
    // Renames a set made by the user; returns why not, or empty.
    std::string Rename(const std::string& name, const std::string& newName);
    // Deletes a set made by the user; false when there is none.
    bool Delete(const std::string& name);

    // Adds the song at the set's end (a song may stand in a set twice); false when the set is
    // missing or is the recent list.
    bool Add(const std::string& name, const SetSong& song);
    // Adds the song to favourites unless it is there already; false when it was.
    bool AddFavourite(const SetSong& song);
    // Removes the song at `index` (from 0).
    bool Remove(const std::string& name, size_t index);
    // Moves the song at `from` to stand at `to`.
    bool Move(const std::string& name, size_t from, size_t to);
    // The song was opened: it heads the recent list, which keeps the last kRecentSongs.
    void Opened(const SetSong& song);
    // How many songs the set lost since it was last asked, counting from now anew.
    int TakeLost(const std::string& name);

    // The catalogue's changes that sets follow.
    void RenameSong(const std::string& group, const std::string& oldTitle, const std::string& newTitle);
    void RenameGroup(const std::string& oldGroup, const std::string& newGroup);
    void MoveSong(const std::string& fromGroup, const std::string& title, const std::string& toGroup);
    void DropSong(const std::string& group, const std::string& title);
    void DropGroup(const std::string& group);
    // Songs of `fromGroup` gone to `toGroup`, each from its old title to its new one (a merge):
    // their places follow them in one pass.
    void MoveSongs(const std::string& fromGroup, const std::string& toGroup,
                   const std::vector<std::pair<std::string, std::string>>& titles);

    bool HoldsChanges() const { return changed_; }
    // Writes the file atomically when it holds changes (never a damaged one). Throws FileWriteError.
    void Save();

private:
    SongSet* find(const std::string& name);
    bool editable(const SongSet* set) const;
    template <class Drop> bool dropSongs(Drop drop);
    template <class Follow> bool followSongs(Follow follow);
    void tell(char op, std::initializer_list<std::string_view> args);

    SideFile file_;
    std::vector<SongSet> sets_; // favourites and recent first, always there once loaded
    std::string lastUsed_;
    bool loaded_ = false;
    bool changed_ = false;
    SideObserver* observer_ = nullptr;
    // Where each set stands, by its name upper-cased; built again when the sets moved.
    std::unordered_map<std::string, size_t> index_;
    bool indexed_ = false;
};

} // namespace store
