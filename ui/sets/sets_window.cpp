/*
 * Runs the sets window: the left list holds the set names and the right list the chosen set's
 * songs, redrawn from the catalogue's set list after every change. fillSets reloads the names and
 * calls showSet, which lists the songs and then calls updateItems to enable the commands that fit
 * the chosen set and song. Every edit (new, rename, delete, move, drag, remove) changes the set
 * list first and then redraws from it, so the lists never hold state of their own. The `filling_`
 * flag tells the list signals to ignore the row changes and moves that the redraws themselves
 * cause.
 */
#include "ui/sets/sets_window.h"

#include "exchange/set_export.h"
#include "paint/songbook_pdf.h"
#include "song/record.h"
#include "store/catalogue.h"
#include "store/datapacket.h"
#include "ui/common/cp1251.h"
#include "ui/common/fonts.h"
#include "ui/common/main_list.h"
#include "ui/common/menu_command.h"
#include "ui/common/prompts.h"
#include "ui/common/save_file.h"
#include "ui/common/window_menus.h"
#include "ui/maintenance/window_parts.h"
#include "ui/sets/set_commands.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

namespace ui {

namespace {

// Messages from the set list come as UTF-8, unlike set and song names, which are 1251 and go
// through ToQ.
QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

TSetsForm::TSetsForm(store::Catalogue& catalogue, Prompts& prompts, MainList& list, QWidget* parent)
    : QDialog(parent), catalogue_(catalogue), prompts_(prompts), list_(list)
{
    setObjectName(QStringLiteral("FormSets"));
    setWindowTitle(QStringLiteral("Сборники"));
    buildWindow();
}

void TSetsForm::buildWindow()
{
    resize(640, 440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    // WindowMenus builds the bar and its menus; the two lambdas below only shorten the calls to
    // it.
    const WindowMenus menus(this, layout, prompts_);
    MainMenu1 = menus.bar();
    auto menu = [&menus](const char* name, const QString& caption) { return menus.menu(name, caption); };
    auto item = [&menus](QMenu* m, const char* name, const QString& caption, const QKeySequence& key,
                         std::function<void()> run) { return menus.item(m, name, caption, key, std::move(run)); };
    QMenu* setMenu = menu("SetMenu1", QStringLiteral("Сборник"));
    NewSet1 = item(setMenu, "NewSet1", QStringLiteral("Новый..."), QKeySequence(Qt::Key_Insert), [this] { newSet(); });
    RenameSet1 = item(setMenu, "RenameSet1", QStringLiteral("Переименовать..."), QKeySequence(Qt::Key_F2),
                      [this] { renameSet(); });
    DeleteSet1 = item(setMenu, "DeleteSet1", QStringLiteral("Удалить"), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                      [this] { deleteSet(); });
    setMenu->addSeparator();
    ExportSet1 = item(setMenu, "ExportSet1", QStringLiteral("Экспорт..."), QKeySequence(Qt::CTRL | Qt::Key_S),
                      [this] { exportSet(); });
    setMenu->addSeparator();
    Close1 = item(setMenu, "Close1", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape), [this] { reject(); });

    QMenu* songMenu = menu("SongMenu1", QStringLiteral("Песня"));
    SongUp1 = item(songMenu, "SongUp1", QStringLiteral("Выше"), QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { moveSong(-1); });
    SongDown1 = item(songMenu, "SongDown1", QStringLiteral("Ниже"), QKeySequence(Qt::CTRL | Qt::Key_Down),
                     [this] { moveSong(1); });
    RemoveSong1 = item(songMenu, "RemoveSong1", QStringLiteral("Убрать из сборника"), QKeySequence(Qt::Key_Delete),
                       [this] { removeSong(); });
    songMenu->addSeparator();
    OpenText1 = item(songMenu, "OpenText1", QStringLiteral("Текст"), QKeySequence(Qt::Key_Return), [this] { openText(); });
    // Return and the keypad's Enter both open the text.
    OpenText1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    PlaySet1 = item(songMenu, "PlaySet1", QStringLiteral("Исполнение"), QKeySequence(Qt::Key_F5), [this] { playSet(); });

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* setsCaption = new QLabel(QStringLiteral("&Сборники"), this);
    SetsBox = new QListWidget(this);
    SetsBox->setObjectName(QStringLiteral("SetsBox"));
    // The captions' & letters move the focus to their lists.
    setsCaption->setBuddy(SetsBox);
    left->addWidget(setsCaption);
    left->addWidget(SetsBox);
    auto* right = new QVBoxLayout;
    auto* songsCaption = new QLabel(QStringLiteral("&Песни"), this);
    SongsBox = new QListWidget(this);
    SongsBox->setObjectName(QStringLiteral("SongsBox"));
    SongsBox->setDragDropMode(QAbstractItemView::InternalMove);
    SongsBox->setDefaultDropAction(Qt::MoveAction);
    songsCaption->setBuddy(SongsBox);
    LostLabel = new QLabel(this);
    LostLabel->setObjectName(QStringLiteral("LostLabel"));
    LostLabel->setWordWrap(true);
    LostLabel->hide();
    right->addWidget(songsCaption);
    right->addWidget(SongsBox);
    right->addWidget(LostLabel);
    // The songs column gets twice the width of the sets column.
    lists->addLayout(left, 1);
    lists->addLayout(right, 2);
    layout->addLayout(lists);

    // Clearing and refilling the list fires currentRowChanged, so showSet runs only on a choice
    // made while no fill is in progress.
    connect(SetsBox, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_)
            RunShowingEngineErrors(prompts_, this, [this] { showSet(); });
    });
    connect(SongsBox, &QListWidget::currentRowChanged, this, [this] { updateItems(); });
    connect(SongsBox, &QListWidget::itemDoubleClicked, this,
            [this] { RunShowingEngineErrors(prompts_, this, [this] { openText(); }); });
    // rowsMoved gives the destination as an index counted before the row left. Moving row 1 down
    // to just above row 4 reports row 4, and the row then sits at 3, hence the minus one when
    // moving down.
    connect(SongsBox->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                if (!filling_)
                    songDragged(start, row > start ? row - 1 : row);
            });
}

void TSetsForm::Open(const std::string& name)
{
    // Reports a damaged SetList.xml once, then fills the lists with the sets as they are (empty
    // while damaged).
    ReportDamagedSets(prompts_, catalogue_.Sets(), this);
    // With no name given, the set shown last time is chosen again; fillSets falls back to the
    // first set when the name is gone.
    fillSets(name.empty() ? shown_ : name);
    SetsBox->setFocus();
}

int TSetsForm::ShowSets(const std::string& name)
{
    Open(name);
    return exec();
}

std::string TSetsForm::CurrentSet() const
{
    const int row = SetsBox->currentRow();
    // A row of -1 (nothing chosen) or one past the names gives an empty name.
    return row >= 0 && row < static_cast<int>(names_.size()) ? names_[static_cast<size_t>(row)] : std::string();
}

void TSetsForm::fillSets(const std::string& choose)
{
    names_ = catalogue_.Sets().Names();
    // The flag stays up while the items are added and the row is set, so the row signal does not
    // show a half-filled list.
    filling_ = true;
    SetsBox->clear();
    int chosen = names_.empty() ? -1 : 0;
    for (size_t i = 0; i < names_.size(); ++i) {
        SetsBox->addItem(ToQ(names_[i]));
        if (names_[i] == choose)
            chosen = static_cast<int>(i);
    }
    SetsBox->setCurrentRow(chosen);
    filling_ = false;
    // Clearing `shown_` makes showSet treat the chosen set as new: it takes the lost count and
    // starts at the first song.
    shown_.clear();
    showSet();
}

void TSetsForm::showSet()
{
    const std::string name = CurrentSet();
    const store::SongSet* set = name.empty() ? nullptr : catalogue_.Sets().Find(name);
    // Redrawing the same set keeps the chosen song's row; a different set starts at row 0.
    const int keepRow = name == shown_ ? SongsBox->currentRow() : 0;
    if (name != shown_) {
        // The count of songs gone from the catalogue is taken only when the shown set changes, so
        // a redraw of the same set keeps the label as it was.
        const int lost = catalogue_.Sets().TakeLost(name);
        LostLabel->setText(QStringLiteral("Песен, удалённых из каталога с прошлого показа сборника: %1").arg(lost));
        LostLabel->setVisible(lost > 0);
    }
    shown_ = name;
    filling_ = true;
    SongsBox->clear();
    if (set)
        for (const store::SetSong& s : set->songs)
            SongsBox->addItem(ToQ(s.group + " - " + s.title));
    // On an empty set this sets row -1, so no song is chosen; past the end it chooses the last
    // song.
    SongsBox->setCurrentRow(std::min(keepRow, SongsBox->count() - 1));
    filling_ = false;
    updateItems();
}

bool TSetsForm::editableSet() const
{
    const std::string name = CurrentSet();
    // Favourites and the recent songs are kept by the set list itself and cannot be renamed or
    // deleted.
    return !name.empty() && name != store::FavouritesName() && name != store::RecentName();
}

// The recent songs cannot be reordered or trimmed here; favourites can.
bool TSetsForm::songsEditable() const { return !CurrentSet().empty() && CurrentSet() != store::RecentName(); }

void TSetsForm::updateItems()
{
    const int row = SongsBox->currentRow();
    const bool song = row >= 0;
    RenameSet1->setEnabled(editableSet());
    DeleteSet1->setEnabled(editableSet());
    // Export is on whenever the shown set has any songs, even a fixed set.
    ExportSet1->setEnabled(SongsBox->count() > 0);
    SongUp1->setEnabled(songsEditable() && row > 0);
    SongDown1->setEnabled(songsEditable() && song && row + 1 < SongsBox->count());
    RemoveSong1->setEnabled(songsEditable() && song);
    OpenText1->setEnabled(song);
    PlaySet1->setEnabled(song);
    // Drag and drop follows the same rule as the move and remove items.
    SongsBox->setDragDropMode(songsEditable() ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
}

void TSetsForm::newSet()
{
    // No new set is made while SetList.xml is damaged; the report is shown once only.
    if (ReportDamagedSets(prompts_, catalogue_.Sets(), this))
        return;
    nameSet(QStringLiteral("Новый сборник"), QStringLiteral("Название сборника:"),
            [this](const std::string& name) { return catalogue_.Sets().Create(name); });
}

void TSetsForm::renameSet()
{
    if (!editableSet())
        return;
    const std::string current = CurrentSet();
    nameSet(QStringLiteral("Переименовать сборник"), QStringLiteral("Новое название сборника «") + ToQ(current) + QStringLiteral("»:"),
            [this, current](const std::string& name) { return catalogue_.Sets().Rename(current, name); });
}

void TSetsForm::nameSet(const QString& caption, const QString& label, const std::function<std::string(const std::string&)>& apply)
{
    const std::optional<QString> typed = prompts_.AskText(this, caption, label);
    // Cancelling the question, or a name that 1251 cannot hold, ends here with nothing changed.
    if (!typed)
        return;
    const std::optional<std::string> name = TypedSetName(prompts_, this, *typed);
    if (!name)
        return;
    // `apply` returns an empty string on success and a UTF-8 description of the problem otherwise.
    if (const std::string problem = apply(*name); !problem.empty()) {
        prompts_.Warning(this, fromUtf8(problem));
        return;
    }
    // Refills the names and chooses the set just made or renamed, using the name that Find gives
    // back for it.
    fillSets(catalogue_.Sets().Find(*name)->name);
}

void TSetsForm::deleteSet()
{
    if (!editableSet())
        return;
    const std::string name = CurrentSet();
    const size_t count = catalogue_.Sets().Find(name)->songs.size();
    // The question says how many songs the set holds before it is deleted.
    if (!prompts_.Confirm(this, QStringLiteral("Удалить сборник «%1»? Песен в нём: %2.").arg(ToQ(name)).arg(count)))
        return;
    const int row = SetsBox->currentRow();
    catalogue_.Sets().Delete(name);
    fillSets(names_[static_cast<size_t>(row - 1)]);
}

void TSetsForm::moveSong(int direction)
{
    const int row = SongsBox->currentRow();
    const int to = row + direction;
    if (!songsEditable() || row < 0 || to < 0 || to >= SongsBox->count())
        return;
    // Moves in the set list first; the list is then redrawn from the set and the moved song chosen
    // at its new row.
    catalogue_.Sets().Move(CurrentSet(), static_cast<size_t>(row), static_cast<size_t>(to));
    showSet();
    SongsBox->setCurrentRow(to);
}

void TSetsForm::songDragged(int from, int to)
{
    // The list has moved its row already; the set follows, then the list is drawn from the set.
    catalogue_.Sets().Move(CurrentSet(), static_cast<size_t>(from), static_cast<size_t>(to));
    // Queued, so the redraw, which clears the list, runs after the model has finished its own move
    // signal.
    QMetaObject::invokeMethod(
        this,
        [this, to] {
            showSet();
            SongsBox->setCurrentRow(to);
        },
        Qt::QueuedConnection);
}

void TSetsForm::removeSong()
{
    const int row = SongsBox->currentRow();
    if (!songsEditable() || row < 0)
        return;
    // showSet keeps the row, so the song that took the removed one's place, or the last song,
    // becomes the chosen one.
    catalogue_.Sets().Remove(CurrentSet(), static_cast<size_t>(row));
    showSet();
}

void TSetsForm::openText()
{
    const int row = SongsBox->currentRow();
    const store::SongSet* set = catalogue_.Sets().Find(CurrentSet());
    if (!set || row < 0 || row >= static_cast<int>(set->songs.size()))
        return;
    // The song is copied before the call, since showing the text changes the set list.
    const store::SetSong song = set->songs[static_cast<size_t>(row)];
    list_.ShowFoundSong(song.group, song.title, true);
    showSet(); // the text window adds to the recent songs
}

void TSetsForm::playSet()
{
    const int row = SongsBox->currentRow();
    const store::SongSet* set = catalogue_.Sets().Find(CurrentSet());
    if (!set || row < 0 || row >= static_cast<int>(set->songs.size()))
        return;
    // The whole set is handed over from the chosen song's row on, taken as a copy before playing
    // changes the sets.
    const std::vector<store::SetSong> songs = set->songs;
    list_.PlaySet(songs, static_cast<size_t>(row));
    showSet();
}

void TSetsForm::exportSet()
{
    const store::SongSet* set = catalogue_.Sets().Find(CurrentSet());
    if (!set || set->songs.empty())
        return;
    // The name is kept because the prompts below come before the songs are written.
    const std::string name = set->name;
    const std::optional<int> form = prompts_.ChooseFromList(
        this, QStringLiteral("Экспорт сборника"),
        {QStringLiteral("Песенник PDF..."), QStringLiteral("Файлы ChordPro в папку..."), QStringLiteral("Текстовый файл...")});
    if (!form)
        return;
    int missing = 0;
    // Gathers the set's songs from the songs table; `missing` counts the set songs that the
    // catalogue no longer has.
    const std::vector<song::Song> songs = exchange::SetSongs(catalogue_.ClientDataSet2, set->songs, &missing);
    if (*form == 1) {
        const std::optional<QString> folder = prompts_.ChooseFolder(
            this, QStringLiteral("Папка для файлов ChordPro"), FromFileName(catalogue_.AppDir));
        if (!folder)
            return;
        // On failure WriteShowingFailure has already said why, so nothing more is reported.
        if (!WriteShowingFailure(prompts_, this, [&] {
                exchange::ExportSetFolder(ToFileName(*folder), songs, exchange::SongFormat::ChordPro);
            }))
            return;
        prompts_.Information(this, QStringLiteral("Записано файлов: %1 в папку «%2».")
                                               .arg(songs.size())
                                               .arg(QDir::toNativeSeparators(*folder)));
        return;
    }
    const bool pdf = *form == 0;
    FileDialogSettings settings;
    settings.filter = pdf ? QStringLiteral("Песенник PDF|*.pdf") : QStringLiteral("Текст|*.txt");
    settings.initialDir = FromFileName(catalogue_.AppDir);
    const QString extension = pdf ? QStringLiteral(".pdf") : QStringLiteral(".txt");
    settings.fileName = ToQ(song::FileStem(name)) + extension;
    std::optional<QString> path = prompts_.SaveFile(this, settings);
    if (!path || path->isEmpty())
        return;
    // The extension is added only when it is absent in any letter case, so "set.PDF" is kept as
    // typed.
    if (!path->endsWith(extension, Qt::CaseInsensitive))
        *path += extension;
    // The diagrams come from the main list's SongbookDiagrams1 item; when that item is absent, the
    // songbook gets diagrams.
    const QAction* option = list_.ListWindow().findChild<QAction*>(QStringLiteral("SongbookDiagrams1"));
    const bool diagrams = !option || option->isChecked();
    WriteShowingFailure(prompts_, this, [&] {
        if (pdf)
            paint::WriteSongbookPdf(ToFileName(*path), name, songs, diagrams,
                                    exchange::PlayedAsKept(songs, catalogue_.Play()));
        else
            store::WriteFileAtomically(ToFileName(*path), exchange::SetTextFileBytes(name, songs));
    });
    // Reached only on the PDF and text paths; the folder path has returned already.
    if (missing > 0)
        prompts_.Warning(this, QStringLiteral("Песен сборника нет в каталоге: %1.").arg(missing));
}

} // namespace ui
