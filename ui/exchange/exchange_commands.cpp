/*
 * Adds the song import and group export items to the main menu and carries them out. Each item's
 * lambda holds a shared ExchangeContext and runs its command through run, so engine errors are
 * shown over the list window. Import unlinks the songs and albums tables for its duration and
 * relinks them whether it ends normally or by an engine error. The group exports follow the
 * song-level action's enabled state. They write the listed group either to one PDF songbook or to
 * one file per song.
 */
#include "ui/exchange/exchange_commands.h"

#include "exchange/export.h"
#include "exchange/import.h"
#include "exchange/songbook.h"
#include "paint/songbook_pdf.h"
#include "song/record.h"
#include "store/catalogue.h"
#include "ui/common/code_page_question.h"
#include "ui/common/cp1251.h"
#include "ui/common/main_list.h"
#include "ui/common/menu_command.h"
#include "ui/common/prompts.h"
#include "ui/common/save_file.h"
#include "ui/maintenance/window_parts.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QStandardPaths>

#include <memory>

namespace ui {

namespace {

const QString kImportCaption = QStringLiteral("Импорт песен");

// The song files the open dialog offers.
FileDialogSettings songFilesDialog(const store::Catalogue& catalogue)
{
    FileDialogSettings settings;
    // Extensions are joined with ';' into one filter entry: the text extension, then each ChordPro
    // extension, then *.xml. In the filter string, '|' separates a caption from its patterns.
    QString patterns = QStringLiteral("*") + QString::fromUtf8(song::kTextExtension);
    for (std::string_view extension : song::kChordProExtensions)
        patterns += QStringLiteral(";*") + QString::fromUtf8(extension);
    patterns += QStringLiteral(";*.xml"); // OpenLyrics and OpenSong
    settings.filter = QStringLiteral("Песни|") + patterns + QStringLiteral("|Все файлы|*");
    settings.initialDir = FromFileName(catalogue.AppDir);
    return settings;
}

void run(const ExchangeContext& c, void (*command)(const ExchangeContext&))
{
    // Every command's errors are shown over the main list's window.
    RunShowingEngineErrors(c.prompts, &c.list.ListWindow(), [&c, command] { command(c); });
}

void importFiles(const ExchangeContext& c)
{
    // A cancelled dialog gives no value and nothing is imported.
    if (const std::optional<QStringList> files = c.prompts.OpenFiles(&c.list.ListWindow(), songFilesDialog(c.catalogue)))
        ImportSongFiles(c, *files);
}

void importFolder(const ExchangeContext& c)
{
    // The chosen folder becomes the only path given to ImportSongFiles.
    if (const std::optional<QString> folder = c.prompts.ChooseFolder(
            &c.list.ListWindow(), QStringLiteral("Папка с песнями"), FromFileName(c.catalogue.AppDir)))
        ImportSongFiles(c, {*folder});
}

// Where the export dialogs start: the user's documents, not the program's folder.
QString documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

// The group's songs, the songs table put back on the song the list has selected.
std::vector<song::Song> currentGroupSongs(const ExchangeContext& c)
{
    // GroupSongs walks the songs table, so the list's selected title is searched for again
    // afterwards to put the cursor back.
    std::vector<song::Song> songs = exchange::GroupSongs(c.catalogue.ClientDataSet2, c.list.ListedGroup());
    c.list.SearchSelectedTitle();
    return songs;
}

} // namespace

void AddExchangeItems(store::Catalogue& catalogue, Prompts& prompts, MainList& list, QMenu* menu, QAction* songLevel)
{
    menu->addSeparator()->setObjectName(QStringLiteral("N16"));
    // Lives as long as the menu's items that use it.
    auto context = std::make_shared<const ExchangeContext>(ExchangeContext{catalogue, prompts, list});
    auto item = [context, menu](const char* name, const QString& caption, void (*command)(const ExchangeContext&)) {
        QAction* a = MakeMenuItem(menu, name, caption, {}, {});
        // The connection's context is the menu, so the lambda and its context copy are released
        // with the menu.
        QObject::connect(a, &QAction::triggered, menu, [context, command] { run(*context, command); });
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
        a->setEnabled(songLevel->isEnabled());
        QObject::connect(songLevel, &QAction::changed, a, [a, songLevel] { a->setEnabled(songLevel->isEnabled()); });
    }
}

void ImportSongFiles(const ExchangeContext& c, const QStringList& paths)
{
    std::vector<std::string> files;
    for (const QString& p : paths)
        files.push_back(ToFileName(p));
    exchange::ImportOptions options;
    // When a group is listed, imported songs go into that group as is. Otherwise askGroup prompts
    // for a group for the songs that name none, and a cancelled prompt gives nullopt.
    if (c.list.ListedGroup() != kNoGroup) {
        options.group = c.list.ListedGroup();
        options.groupAsIs = true;
    }
    options.askGroup = [&c]() -> std::optional<std::string> {
        const std::optional<QString> group
            = c.prompts.AskText(&c.list.ListWindow(), kImportCaption, QStringLiteral("Группа для песен, в которых она не указана:"));
        return group ? std::optional<std::string>(FromQ(*group)) : std::nullopt;
    };

    options.askReplace = [&c](const std::vector<std::string>& lacking, const std::vector<std::string>& lookAlikes) {
        return AskToReplace(c.prompts, &c.list.ListWindow(), lacking, lookAlikes);
    };

    // While importing, the songs and albums tables hold every record, as in the update installer.
    c.catalogue.UnlinkTables();
    exchange::ImportReport report;
    try {
        report = exchange::ImportFiles(c.catalogue, files, options);
    } catch (const store::EngineError&) {
        c.list.ShowGroupLevel();
        RestoreLink(c.catalogue, c.list.ListedGroup());
        throw;
    }
    // The count is read before RestoreLink, while the unlinked songs table still holds every
    // record.
    c.list.SetSongCount(c.catalogue.ClientDataSet2.RecordCount());
    c.list.ShowGroupLevel();
    RestoreLink(c.catalogue, c.list.ListedGroup());
    // A declined import shows no summary.
    if (!report.declined)
        c.prompts.Information(&c.list.ListWindow(), QString::fromUtf8(exchange::ImportReportText(report)));
}

void ExportGroupPdf(const ExchangeContext& c)
{
    // The command itself also checks the song level and the listed group, beyond the menu item
    // being disabled.
    if (!c.list.SongLevel() || c.list.ListedGroup() == kNoGroup)
        return;
    FileDialogSettings settings;
    settings.filter = QStringLiteral("Песенник PDF|*.pdf");
    settings.initialDir = documentsFolder();
    // The suggested file name is the group's file stem plus .pdf.
    settings.fileName = ToQ(song::FileStem(c.list.ListedGroup())) + QStringLiteral(".pdf");
    std::optional<QString> path = c.prompts.SaveFile(&c.list.ListWindow(), settings);
    if (!path || path->isEmpty())
        return;
    // The extension is checked without regard to case: "Book.PDF" is kept as it is, and "Book"
    // becomes "Book.pdf".
    if (!path->endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        *path += QStringLiteral(".pdf");
    std::vector<song::Song> songs = currentGroupSongs(c);
    exchange::InListOrder(songs);
    // The option is found by its object name; if the item is missing, diagrams are included.
    const QAction* option = c.list.ListWindow().findChild<QAction*>(QStringLiteral("SongbookDiagrams1"));
    const bool diagrams = !option || option->isChecked();
    // On failure, WriteShowingFailure has already shown the error, so no summary follows.
    if (!WriteShowingFailure(c.prompts, &c.list.ListWindow(),
                             [&] { paint::WriteSongbookPdf(ToFileName(*path), c.list.ListedGroup(), songs, diagrams); }))
        return;
    c.prompts.Information(&c.list.ListWindow(), QStringLiteral("Записан песенник «%1»: песен %2.")
                                            .arg(QDir::toNativeSeparators(*path))
                                            .arg(songs.size()));
}

namespace {

// The current group's songs, one file each, into a folder chosen in the dialog.
void exportGroupFiles(const ExchangeContext& c, const QString& caption, exchange::SongFormat format)
{
    if (!c.list.SongLevel() || c.list.ListedGroup() == kNoGroup)
        return;
    const std::optional<QString> folder = c.prompts.ChooseFolder(&c.list.ListWindow(), caption, documentsFolder());
    if (!folder)
        return;
    const std::vector<song::Song> songs = currentGroupSongs(c);
    std::vector<std::string> failed;
    if (!WriteShowingFailure(c.prompts, &c.list.ListWindow(), [&] {
            failed = exchange::ExportSongs(ToFileName(*folder), songs, format);
        }))
        return;
    // The count written is the songs minus the failures: with 12 songs and 2 failed, 10 are
    // reported, and the 2 failed ones are then listed in an error.
    c.prompts.Information(&c.list.ListWindow(), QStringLiteral("Записано файлов: %1 в папку «%2».")
                                            .arg(songs.size() - failed.size())
                                            .arg(QDir::toNativeSeparators(*folder)));
    if (!failed.empty())
        c.prompts.Error(&c.list.ListWindow(), QString::fromStdString(exchange::ExportFailuresText(failed)));
}

} // namespace

void ExportGroupChordPro(const ExchangeContext& c)
{
    exportGroupFiles(c, QStringLiteral("Папка для файлов ChordPro"), exchange::SongFormat::ChordPro);
}

void ExportGroupOpenLyrics(const ExchangeContext& c)
{
    exportGroupFiles(c, QStringLiteral("Папка для файлов OpenLyrics"), exchange::SongFormat::OpenLyrics);
}

} // namespace ui
