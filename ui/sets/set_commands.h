#pragma once
// Putting songs into sets from any window that shows one: "В сборник..." asks which set (the one
// added to last first, or a new one), "В избранное" adds to favourites.

#include "store/set_list.h"

#include <functional>
#include <optional>
#include <string>

class QString;

class QMenu;
class QWidget;

namespace ui {

class Prompts;

// The song a window's set items work on; an empty title when it has none.
using CurrentSong = std::function<store::SetSong()>;

// Appends "В сборник..." (Ctrl+B) and "В избранное" (Ctrl+Shift+B) to `menu`, over `window`.
void AddSongToSetItems(Prompts& prompts, store::SetList& sets, QMenu* menu, QWidget* window, CurrentSong song);

// Adds the song to a set chosen in a small list; a new set is named in a question first.
void AddToChosenSet(Prompts& prompts, store::SetList& sets, QWidget* window, const store::SetSong& song);
// Adds the song to favourites, saying so when it is there already.
void AddToFavourites(Prompts& prompts, store::SetList& sets, QWidget* window, const store::SetSong& song);

// A set's name as typed, in 1251; nothing (after saying why) when code page 1251 cannot hold it.
std::optional<std::string> TypedSetName(Prompts& prompts, QWidget* window, const QString& typed);

// Says once, over `window`, that SetList.xml is damaged; true while it is (the sets stay empty).
bool ReportDamagedSets(Prompts& prompts, store::SetList& sets, QWidget* window);

// Appends "В сборник..." and "В избранное" to `menu` under the object names given.
void AddSongToSetItems(Prompts& prompts, store::SetList& sets, QMenu* menu, QWidget* window, CurrentSong song,
                       const char* setName, const char* favouriteName);

} // namespace ui
