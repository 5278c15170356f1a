// The song text window's export: what the window shows, as a UTF-8 text, ChordPro or OpenLyrics file.

#include "ui/text/text_window.h"

#include "exchange/export.h"
#include "song/record.h"
#include "store/catalogue.h"
#include "ui/common/cp1251.h"
#include "ui/common/main_list.h"
#include "ui/common/prompts.h"
#include "ui/common/save_file.h"
#include "ui/text/memo_lines.h"

#include <QPlainTextEdit>

namespace ui {

void TForm2::Export1Click()
{
    FileDialogSettings settings;
    settings.filter = QStringLiteral("ChordPro|*.cho|Текст UTF-8|*.txt|OpenLyrics|*.xml");
    settings.initialDir = QString::fromStdString(catalogue_.AppDir);
    settings.fileName = SongFileStem(list_.ListedGroup(), windowTitle()) + QString::fromUtf8(song::kChordProExtension);
    const std::optional<QString> chosen = prompts().SaveFile(this, settings);
    if (!chosen || chosen->isEmpty())
        return;
    // The name says the form; a name without a known extension gets ".cho".
    QString path = *chosen;
    const bool text = song::ExtensionOf(path.toStdString()) == song::kTextExtension;
    const bool openLyrics = song::ExtensionOf(path.toStdString()) == exchange::FormatExtension(exchange::SongFormat::OpenLyrics);
    if (!text && !openLyrics && !song::IsChordProName(path.toStdString()))
        path += QString::fromUtf8(song::kChordProExtension);

    // The text as shown: a transposition and edits not yet applied included.
    store::TClientDataSet& songs = catalogue_.ClientDataSet2;
    song::Song song = store::SongFields(songs).Read(songs);
    song.group = list_.ListedGroup();
    song.title = FromQ(windowTitle());
    song.text = FromQ(MemoText(*Memo1));
    const exchange::SongFormat format = text         ? exchange::SongFormat::Text
                                        : openLyrics ? exchange::SongFormat::OpenLyrics
                                                     : exchange::SongFormat::ChordPro;
    WriteShowingFailure(prompts(), this, [&] { exchange::ExportSong(path.toStdString(), song, format); });
}

} // namespace ui
