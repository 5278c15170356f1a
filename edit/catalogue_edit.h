#pragma once
// Changes to a catalogue's groups as a whole: rename, delete and merge a group, move a song to
// another group. Each is one call over the three tables in memory (linked or not); the files are
// written when the tables are next closed. Each returns what it changed, so that whatever keeps
// titles or group names elsewhere can follow.

#include "store/catalogue.h"
#include "store/journal.h"

#include <string>
#include <vector>

namespace edit {

// Why a change was refused; nothing is changed then.
enum class Refusal {
    None,
    NoGroup,    // the group (or the target group) is not in the catalogue
    EmptyName,  // a group name that is empty
    NameTaken,  // another group has that name
    SameGroup,  // merging or moving a group's records into itself
    NoSong,     // the group has no song of that title
    TitleTaken, // the target group has a song of that title
    BadCharacters, // a group name with a control character (a tab, a line break, ESC ...)
};

// How many songs and albums a group holds.
struct GroupSize {
    int songs = 0;
    int albums = 0;
};
GroupSize CountGroup(store::Catalogue& catalogue, const std::string& group);

struct RenameResult {
    Refusal refusal = Refusal::None;
    std::string from, to; // `to` as stored: spaces around it trimmed, upper-cased, cut to the field's width
    int songs = 0, albums = 0;
};
// Renames `group` to `newName` upper-cased as new group names are; its songs and albums follow.
RenameResult RenameGroup(store::Catalogue& catalogue, const std::string& group, const std::string& newName);

struct DeleteResult {
    Refusal refusal = Refusal::None;
    std::string group;
    std::vector<std::string> titles; // the songs removed
    int albums = 0;
};
// Removes `group` with its songs and albums.
DeleteResult DeleteGroup(store::Catalogue& catalogue, const std::string& group);

// A song that changed group: its title before and after (a suffix " VER.n" when it was taken).
struct MovedTitle {
    std::string from, to;
};
struct MergeResult {
    Refusal refusal = Refusal::None;
    std::string from, into;
    std::vector<MovedTitle> moved;
    std::vector<std::string> dropped; // songs the target already held with the same title and text
    int albumsMoved = 0;
    int albumsShared = 0; // albums both held, kept once (the target's)
};
// Moves every song and album of `group` into `into` and removes `group`. A title `into` already
// holds is kept under the update installer's rule: a song with the same text is dropped as a
// duplicate, another text gets " VER." + n with the first n free.
MergeResult MergeGroups(store::Catalogue& catalogue, const std::string& group, const std::string& into);

struct MoveResult {
    Refusal refusal = Refusal::None;
    std::string from, into, title;
    bool albumAdded = false; // the song's album was listed in `from` only and is now in `into` too
};
// Moves the song titled `title` of `group` into `into`; a title `into` holds is refused.
MoveResult MoveSong(store::Catalogue& catalogue, const std::string& group, const std::string& title,
                    const std::string& into);

// Makes a journalled group command again at a journal's replay (store::CommandReplay).
bool ReplayCommand(store::Catalogue& catalogue, const store::JournalCommand& command);

} // namespace edit
