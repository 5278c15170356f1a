#pragma once
// Paints a group's songbook, laid out by the exchange room, into a PDF document.

#include "exchange/songbook.h"
#include "song/record.h"

#include <QByteArray>

#include <string>
#include <vector>

namespace paint {

// The songbook of `group` (1251 text) as PDF bytes: A4 with margins of 15 mm and more, the text
// window's monospaced font at 10 points, chord lines and titles bold, page numbers centred under
// every page. With `diagrams`, each song ends with its chords' diagrams. `played` prints songs in the key
// and capo shapes they are played in (exchange::LayOutSongbook). Needs the application object of the
// toolkit's GUI.
QByteArray SongbookPdf(const std::string& group, const std::vector<song::Song>& songs, bool diagrams = true,
                       const std::vector<exchange::Played>& played = {});

// The songbook written to `path` through the store's atomic writer. Throws store::FileWriteError.
void WriteSongbookPdf(const std::string& path, const std::string& group, const std::vector<song::Song>& songs,
                      bool diagrams = true, const std::vector<exchange::Played>& played = {});

} // namespace paint
