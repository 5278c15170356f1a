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

class TForm1;

// The song a window's set items work on; an empty title when it has none.
using CurrentSong = std::function<store::SetSong()>;

// Appends "В сборник..." (Ctrl+B) and "В избранное" (Ctrl+Shift+B) to `menu`, over `window`.
void AddSongToSetItems(TForm1& form1, QMenu* menu, QWidget* window, CurrentSong song);

// Adds the song to a set chosen in a small list; a new set is named in a question first.
void AddToChosenSet(TForm1& form1, QWidget* window, const store::SetSong& song);
// Adds the song to favourites, saying so when it is there already.
void AddToFavourites(TForm1& form1, QWidget* window, const store::SetSong& song);

// A set's name as typed, in 1251; nothing (after saying why) when code page 1251 cannot hold it.
std::optional<std::string> TypedSetName(TForm1& form1, QWidget* window, const QString& typed);

// Says once, over `window`, that SetList.xml is damaged; true while it is (the sets stay empty).
bool ReportDamagedSets(TForm1& form1, QWidget* window);

// Appends the main window's items at the end of its "Действие" menu: "Сборники..." (F7) and the two
// above, which work on the selected song.
void AddMainSetItems(TForm1& form1, QMenu* menu);

} // namespace ui
