#pragma once
// The main window's commands for songs in and out: importing song files, and a group's songs out
// as a PDF songbook or as ChordPro or OpenLyrics files. Their items follow the "Обновление" menu's own.
// They work on the catalogue, the prompts and the main list (ui/common/main_list.h), never on the
// main window itself.

#include <QStringList>

class QAction;
class QMenu;

namespace store {
struct Catalogue;
}

namespace ui {

class MainList;
class Prompts;

// What the commands work on: the catalogue, the prompts seam, and the main list whose listed group
// they start from and which shows what they changed.
struct ExchangeContext {
    store::Catalogue& catalogue;
    Prompts& prompts;
    MainList& list;
};

// Appends the items to `menu`: "Импорт песен...", "Импорт песен из папки...", and, enabled while
// `songLevel` is (the main window's Back), "Экспорт группы в PDF...", "Экспорт группы в ChordPro..."
// and "Экспорт группы в OpenLyrics...".
void AddExchangeItems(store::Catalogue& catalogue, Prompts& prompts, MainList& list, QMenu* menu, QAction* songLevel);

// Imports the files and folders (the paths as the dialogs give them) with the catalogue unlinked
// while it works; a file naming no group takes the listed group, else the one asked for once. Ends at
// the group level with the count updated, the tables written, and the report in a box.
void ImportSongFiles(const ExchangeContext& c, const QStringList& paths);

// The listed group's songbook into a PDF file chosen in the save dialog.
void ExportGroupPdf(const ExchangeContext& c);

// The listed group's songs as ChordPro files, one per song, into a folder chosen in the dialog.
void ExportGroupChordPro(const ExchangeContext& c);
// The same as OpenLyrics files.
void ExportGroupOpenLyrics(const ExchangeContext& c);

} // namespace ui
