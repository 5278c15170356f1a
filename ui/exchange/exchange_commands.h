#pragma once
// The main window's commands for songs in and out: importing song files, and a group's songs out
// as a PDF songbook or as ChordPro or OpenLyrics files. Their items follow the "Обновление" menu's own.

#include <QStringList>

class QMenu;

namespace ui {

class TForm1;

// Appends the items to `menu`: "Импорт песен...", "Импорт песен из папки...", and, enabled at the
// song level only, "Экспорт группы в PDF...", "Экспорт группы в ChordPro..." and "Экспорт группы в
// OpenLyrics...".
void AddExchangeItems(TForm1& form1, QMenu* menu);

// Imports the files and folders (the paths as the dialogs give them) with the catalogue unlinked
// while it works; a file naming no group takes CurrentGroup, else the one asked for once. Ends at
// the group level with the count updated, the tables written, and the report in a box.
void ImportSongFiles(TForm1& form1, const QStringList& paths);

// The current group's songbook into a PDF file chosen in the save dialog.
void ExportGroupPdf(TForm1& form1);

// The current group's songs as ChordPro files, one per song, into a folder chosen in the dialog.
void ExportGroupChordPro(TForm1& form1);
// The same as OpenLyrics files.
void ExportGroupOpenLyrics(TForm1& form1);

} // namespace ui
