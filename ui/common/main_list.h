#pragma once
// What the windows beside the main one ask of the main list, so they are built over the catalogue,
// the prompts seam and this small interface instead of the whole main window: the group it lists,
// showing a song or the group level in it, its song count, and the playing view it owns.

#include "store/set_list.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace ui {

// The listed group at the group level.
inline const char* const kNoGroup = "no";

class MainList {
public:
    // The group whose songs the list shows, or kNoGroup at the group level.
    virtual const std::string& ListedGroup() const = 0;
    // True while the list shows a group's songs (the level Back leaves).
    virtual bool SongLevel() const = 0;
    // The group level from wherever the list stands: all groups, the song panel cleared.
    virtual void ShowGroupLevel() = 0;
    // Enters the song's group and selects the song; with `openText` also opens its text window.
    virtual void ShowFoundSong(const std::string& group, const std::string& title, bool openText) = 0;
    // A song `title` (1251) was posted into the listed group: the list shows it selected, the songs
    // table stands on it, and the count grows by one.
    virtual void SongAdded(const std::string& title) = 0;
    // Moves the songs table to the song the list has selected; false when none is or it is gone.
    virtual bool SearchSelectedTitle() = 0;
    // The song count the main window shows.
    virtual int SongCount() const = 0;
    virtual void SetSongCount(int count) = 0;
    // The playing view for the song `title` of the listed group, walking the list's songs; a text and
    // shift given stand in for the stored ones.
    virtual void ShowPlayView(const QString& title, const std::optional<std::string>& text = {},
                              std::optional<int> shift = {}) = 0;
    // The playing view walking a set from its song at `at`.
    virtual void PlaySet(const std::vector<store::SetSong>& songs, size_t at) = 0;
    // The window the list stands in: windows centre on it, repaint it and look up its options.
    virtual QWidget& ListWindow() = 0;

protected:
    ~MainList() = default;
};

} // namespace ui
