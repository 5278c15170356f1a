#include "ui/exchange/exchange_commands.h"

#include "exchange/export.h"
#include "exchange/songbook.h"
#include "exchange/import.h"
#include "paint/songbook_pdf.h"
#include "song/record.h"
#include "ui/common/code_page_question.h"
#include "ui/common/cp1251.h"
#include "ui/common/menu_command.h"
#include "ui/common/prompts.h"
#include "ui/common/save_file.h"
#include "ui/main/main_window.h"
#include "ui/maintenance/window_parts.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QStandardPaths>

namespace ui {

namespace {

const QString kImportCaption = QStringLiteral("Импорт песен");

// The song files the open dialog offers.
FileDialogSettings songFilesDialog(const TForm1& form1)
{
    FileDialogSettings settings;
    QString patterns = QStringLiteral("*") + QString::fromUtf8(song::kTextExtension);
    for (std::string_view extension : song::kChordProExtensions)
        patterns += QStringLiteral(";*") + QString::fromUtf8(extension);
    patterns += QStringLiteral(";*.xml"); // OpenLyrics and OpenSong
    settings.filter = QStringLiteral("Песни|") + patterns + QStringLiteral("|Все файлы|*");
    settings.initialDir = FromFileName(form1.AppDir);
    return settings;
}

void run(TForm1& form1, void (*command)(TForm1&))
{
    RunShowingEngineErrors(form1.prompts(), &form1, [&form1, command] { command(form1); });
}

void importFiles(TForm1& form1)
{
    if (const std::optional<QStringList> files = form1.prompts().OpenFiles(&form1, songFilesDialog(form1)))
        ImportSongFiles(form1, *files);
}

void importFolder(TForm1& form1)
{
    if (const std::optional<QString> folder
        = form1.prompts().ChooseFolder(&form1, QStringLiteral("Папка с песнями"), FromFileName(form1.AppDir)))
        ImportSongFiles(form1, {*folder});
}

// Where the export dialogs start: the user's documents, not the program's folder.
QString documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

// The group's songs, the songs table put back on the song the list has selected.
std::vector<song::Song> currentGroupSongs(TForm1& form1)
{
    std::vector<song::Song> songs = exchange::GroupSongs(form1.ClientDataSet2, form1.CurrentGroup);
    form1.SearchSelectedTitle();
    return songs;
}

} // namespace

void AddExchangeItems(TForm1& form1, QMenu* menu)
{
    menu->addSeparator()->setObjectName(QStringLiteral("N16"));
    auto item = [&form1, menu](const char* name, const QString& caption, void (*command)(TForm1&)) {
        QAction* a = MakeMenuItem(menu, name, caption, {}, {});
        QObject::connect(a, &QAction::triggered, &form1, [&form1, command] { run(form1, command); });
        return a;
    };
    item("Import1", QStringLiteral("Импорт песен..."), &importFiles);
    item("ImportFolder1", QStringLiteral("Импорт песен из папки..."), &importFolder);
    QAction* pdf = item("ExportPdf1", QStringLiteral("Экспорт группы в PDF..."), &ExportGroupPdf);
    QAction* chordPro = item("ExportChordPro1", QStringLiteral("Экспорт группы в ChordPro..."), &ExportGroupChordPro);
    QAction* openLyrics
        = item("ExportOpenLyrics1", QStringLiteral("Экспорт группы в OpenLyrics..."), &ExportGroupOpenLyrics);
    // The songbook ends each song with its chord diagrams unless this is unchecked.
    QAction* diagrams = MakeMenuItem(menu, "SongbookDiagrams1", QStringLiteral("Аппликатуры в песеннике"), {}, {});
    diagrams->setCheckable(true);
    diagrams->setChecked(true);
    // The group exports belong to the song level, as Back does.
    for (QAction* a : {pdf, chordPro, openLyrics}) {
        a->setEnabled(form1.N2->isEnabled());
        QObject::connect(form1.N2, &QAction::changed, a, [a, &form1] { a->setEnabled(form1.N2->isEnabled()); });
    }
}

void ImportSongFiles(TForm1& form1, const QStringList& paths)
{
    std::vector<std::string> files;
    for (const QString& p : paths)
        files.push_back(ToFileName(p));
    exchange::ImportOptions options;
    if (form1.CurrentGroup != kNoGroup) {
        options.group = form1.CurrentGroup;
        options.groupAsIs = true;
    }
    options.askGroup = [&form1]() -> std::optional<std::string> {
        const std::optional<QString> group
            = form1.prompts().AskText(&form1, kImportCaption, QStringLiteral("Группа для песен, в которых она не указана:"));
        return group ? std::optional<std::string>(FromQ(*group)) : std::nullopt;
    };

    options.askReplace = [&form1](const std::vector<std::string>& lacking, const std::vector<std::string>& lookAlikes) {
        return AskToReplace(form1.prompts(), &form1, lacking, lookAlikes);
    };

    // While importing, the songs and albums tables hold every record, as in the update installer.
    form1.UnlinkTables();
    exchange::ImportReport report;
    try {
        report = exchange::ImportFiles(form1, files, options);
    } catch (const store::EngineError&) {
        form1.ShowGroupLevel();
        RestoreLink(form1);
        throw;
    }
    form1.SetSongCount(form1.ClientDataSet2.RecordCount());
    form1.ShowGroupLevel();
    RestoreLink(form1);
    if (!report.declined)
        form1.prompts().Information(&form1, QString::fromUtf8(exchange::ImportReportText(report)));
}

void ExportGroupPdf(TForm1& form1)
{
    if (!form1.N2->isEnabled() || form1.CurrentGroup == kNoGroup)
        return;
    FileDialogSettings settings;
    settings.filter = QStringLiteral("Песенник PDF|*.pdf");
    settings.initialDir = documentsFolder();
    settings.fileName = ToQ(song::FileStem(form1.CurrentGroup)) + QStringLiteral(".pdf");
    std::optional<QString> path = form1.prompts().SaveFile(&form1, settings);
    if (!path || path->isEmpty())
        return;
    if (!path->endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        *path += QStringLiteral(".pdf");
    std::vector<song::Song> songs = currentGroupSongs(form1);
    exchange::InListOrder(songs);
    const QAction* option = form1.findChild<QAction*>(QStringLiteral("SongbookDiagrams1"));
    const bool diagrams = !option || option->isChecked();
    if (!WriteShowingFailure(form1.prompts(), &form1,
                             [&] { paint::WriteSongbookPdf(ToFileName(*path), form1.CurrentGroup, songs, diagrams); }))
        return;
    form1.prompts().Information(&form1, QStringLiteral("Записан песенник «%1»: песен %2.")
                                            .arg(QDir::toNativeSeparators(*path))
                                            .arg(songs.size()));
}

namespace {

// The current group's songs, one file each, into a folder chosen in the dialog.
void exportGroupFiles(TForm1& form1, const QString& caption, exchange::SongFormat format)
{
    if (!form1.N2->isEnabled() || form1.CurrentGroup == kNoGroup)
        return;
    const std::optional<QString> folder = form1.prompts().ChooseFolder(&form1, caption, documentsFolder());
    if (!folder)
        return;
    const std::vector<song::Song> songs = currentGroupSongs(form1);
    std::vector<std::string> failed;
    if (!WriteShowingFailure(form1.prompts(), &form1, [&] {
            failed = exchange::ExportSongs(ToFileName(*folder), songs, format);
        }))
        return;
    form1.prompts().Information(&form1, QStringLiteral("Записано файлов: %1 в папку «%2».")
                                            .arg(songs.size() - failed.size())
                                            .arg(QDir::toNativeSeparators(*folder)));
    if (!failed.empty())
        form1.prompts().Error(&form1, QString::fromStdString(exchange::ExportFailuresText(failed)));
}

} // namespace

void ExportGroupChordPro(TForm1& form1)
{
    exportGroupFiles(form1, QStringLiteral("Папка для файлов ChordPro"), exchange::SongFormat::ChordPro);
}

void ExportGroupOpenLyrics(TForm1& form1)
{
    exportGroupFiles(form1, QStringLiteral("Папка для файлов OpenLyrics"), exchange::SongFormat::OpenLyrics);
}

} // namespace ui
