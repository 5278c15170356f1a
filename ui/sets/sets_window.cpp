#include "ui/sets/sets_window.h"

#include "exchange/set_export.h"
#include "paint/songbook_pdf.h"
#include "song/record.h"
#include "store/datapacket.h"
#include "ui/common/cp1251.h"
#include "ui/common/fonts.h"
#include "ui/common/menu_command.h"
#include "ui/common/window_menus.h"
#include "ui/common/prompts.h"
#include "ui/common/save_file.h"
#include "ui/main/main_window.h"
#include "ui/maintenance/window_parts.h"
#include "ui/play/play_window.h"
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

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

TSetsForm& SetsWindow(TForm1& form1)
{
    if (auto* w = form1.findChild<TSetsForm*>(QStringLiteral("FormSets")))
        return *w;
    return *new TSetsForm(form1, &form1);
}

TSetsForm::TSetsForm(TForm1& form1, QWidget* parent) : QDialog(parent), form1_(form1)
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
    const WindowMenus menus(this, layout, form1_.prompts());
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
    OpenText1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    PlaySet1 = item(songMenu, "PlaySet1", QStringLiteral("Исполнение"), QKeySequence(Qt::Key_F5), [this] { playSet(); });

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* setsCaption = new QLabel(QStringLiteral("&Сборники"), this);
    SetsBox = new QListWidget(this);
    SetsBox->setObjectName(QStringLiteral("SetsBox"));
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
    lists->addLayout(left, 1);
    lists->addLayout(right, 2);
    layout->addLayout(lists);

    connect(SetsBox, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_)
            RunShowingEngineErrors(form1_.prompts(), this, [this] { showSet(); });
    });
    connect(SongsBox, &QListWidget::currentRowChanged, this, [this] { updateItems(); });
    connect(SongsBox, &QListWidget::itemDoubleClicked, this,
            [this] { RunShowingEngineErrors(form1_.prompts(), this, [this] { openText(); }); });
    connect(SongsBox->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int row) {
                if (!filling_)
                    songDragged(start, row > start ? row - 1 : row);
            });
}

void TSetsForm::Open(const std::string& name)
{
    ReportDamagedSets(form1_, this);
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
    return row >= 0 && row < static_cast<int>(names_.size()) ? names_[static_cast<size_t>(row)] : std::string();
}

void TSetsForm::fillSets(const std::string& choose)
{
    names_ = form1_.Sets().Names();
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
    shown_.clear();
    showSet();
}

void TSetsForm::showSet()
{
    const std::string name = CurrentSet();
    const store::SongSet* set = name.empty() ? nullptr : form1_.Sets().Find(name);
    const int keepRow = name == shown_ ? SongsBox->currentRow() : 0;
    if (name != shown_) {
        const int lost = form1_.Sets().TakeLost(name);
        LostLabel->setText(QStringLiteral("Песен, удалённых из каталога с прошлого показа сборника: %1").arg(lost));
        LostLabel->setVisible(lost > 0);
    }
    shown_ = name;
    filling_ = true;
    SongsBox->clear();
    if (set)
        for (const store::SetSong& s : set->songs)
            SongsBox->addItem(ToQ(s.group + " - " + s.title));
    SongsBox->setCurrentRow(std::min(keepRow, SongsBox->count() - 1));
    filling_ = false;
    updateItems();
}

bool TSetsForm::editableSet() const
{
    const std::string name = CurrentSet();
    return !name.empty() && name != store::FavouritesName() && name != store::RecentName();
}

bool TSetsForm::songsEditable() const { return !CurrentSet().empty() && CurrentSet() != store::RecentName(); }

void TSetsForm::updateItems()
{
    const int row = SongsBox->currentRow();
    const bool song = row >= 0;
    RenameSet1->setEnabled(editableSet());
    DeleteSet1->setEnabled(editableSet());
    ExportSet1->setEnabled(SongsBox->count() > 0);
    SongUp1->setEnabled(songsEditable() && row > 0);
    SongDown1->setEnabled(songsEditable() && song && row + 1 < SongsBox->count());
    RemoveSong1->setEnabled(songsEditable() && song);
    OpenText1->setEnabled(song);
    PlaySet1->setEnabled(song);
    SongsBox->setDragDropMode(songsEditable() ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
}

void TSetsForm::newSet()
{
    if (ReportDamagedSets(form1_, this))
        return;
    nameSet(QStringLiteral("Новый сборник"), QStringLiteral("Название сборника:"),
            [this](const std::string& name) { return form1_.Sets().Create(name); });
}

void TSetsForm::renameSet()
{
    if (!editableSet())
        return;
    const std::string current = CurrentSet();
    nameSet(QStringLiteral("Переименовать сборник"), QStringLiteral("Новое название сборника «") + ToQ(current) + QStringLiteral("»:"),
            [this, current](const std::string& name) { return form1_.Sets().Rename(current, name); });
}

void TSetsForm::nameSet(const QString& caption, const QString& label, const std::function<std::string(const std::string&)>& apply)
{
    const std::optional<QString> typed = form1_.prompts().AskText(this, caption, label);
    if (!typed)
        return;
    const std::optional<std::string> name = TypedSetName(form1_, this, *typed);
    if (!name)
        return;
    if (const std::string problem = apply(*name); !problem.empty()) {
        form1_.prompts().Warning(this, fromUtf8(problem));
        return;
    }
    fillSets(form1_.Sets().Find(*name)->name);
}

void TSetsForm::deleteSet()
{
    if (!editableSet())
        return;
    const std::string name = CurrentSet();
    const size_t count = form1_.Sets().Find(name)->songs.size();
    if (!form1_.prompts().Confirm(this, QStringLiteral("Удалить сборник «%1»? Песен в нём: %2.").arg(ToQ(name)).arg(count)))
        return;
    const int row = SetsBox->currentRow();
    form1_.Sets().Delete(name);
    fillSets(names_[static_cast<size_t>(row - 1)]);
}

void TSetsForm::moveSong(int direction)
{
    const int row = SongsBox->currentRow();
    const int to = row + direction;
    if (!songsEditable() || row < 0 || to < 0 || to >= SongsBox->count())
        return;
    form1_.Sets().Move(CurrentSet(), static_cast<size_t>(row), static_cast<size_t>(to));
    showSet();
    SongsBox->setCurrentRow(to);
}

void TSetsForm::songDragged(int from, int to)
{
    // The list has moved its row already; the set follows, then the list is drawn from the set.
    form1_.Sets().Move(CurrentSet(), static_cast<size_t>(from), static_cast<size_t>(to));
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
    form1_.Sets().Remove(CurrentSet(), static_cast<size_t>(row));
    showSet();
}

void TSetsForm::openText()
{
    const int row = SongsBox->currentRow();
    const store::SongSet* set = form1_.Sets().Find(CurrentSet());
    if (!set || row < 0 || row >= static_cast<int>(set->songs.size()))
        return;
    const store::SetSong song = set->songs[static_cast<size_t>(row)];
    form1_.ShowFoundSong(song.group, song.title, true);
    showSet(); // the text window adds to the recent songs
}

void TSetsForm::playSet()
{
    const int row = SongsBox->currentRow();
    const store::SongSet* set = form1_.Sets().Find(CurrentSet());
    if (!set || row < 0 || row >= static_cast<int>(set->songs.size()))
        return;
    if (!form1_.FormPlay)
        form1_.FormPlay = new TPlayForm(form1_, &form1_);
    const std::vector<store::SetSong> songs = set->songs;
    form1_.FormPlay->PlaySet(songs, static_cast<size_t>(row));
    showSet();
}

void TSetsForm::exportSet()
{
    const store::SongSet* set = form1_.Sets().Find(CurrentSet());
    if (!set || set->songs.empty())
        return;
    const std::string name = set->name;
    const std::optional<int> form = form1_.prompts().ChooseFromList(
        this, QStringLiteral("Экспорт сборника"),
        {QStringLiteral("Песенник PDF..."), QStringLiteral("Файлы ChordPro в папку..."), QStringLiteral("Текстовый файл...")});
    if (!form)
        return;
    int missing = 0;
    const std::vector<song::Song> songs = exchange::SetSongs(form1_.ClientDataSet2, set->songs, &missing);
    if (*form == 1) {
        const std::optional<QString> folder = form1_.prompts().ChooseFolder(
            this, QStringLiteral("Папка для файлов ChordPro"), FromFileName(form1_.AppDir));
        if (!folder)
            return;
        if (!WriteShowingFailure(form1_.prompts(), this, [&] {
                exchange::ExportSetFolder(ToFileName(*folder), songs, exchange::SongFormat::ChordPro);
            }))
            return;
        form1_.prompts().Information(this, QStringLiteral("Записано файлов: %1 в папку «%2».")
                                               .arg(songs.size())
                                               .arg(QDir::toNativeSeparators(*folder)));
        return;
    }
    const bool pdf = *form == 0;
    FileDialogSettings settings;
    settings.filter = pdf ? QStringLiteral("Песенник PDF|*.pdf") : QStringLiteral("Текст|*.txt");
    settings.initialDir = FromFileName(form1_.AppDir);
    const QString extension = pdf ? QStringLiteral(".pdf") : QStringLiteral(".txt");
    settings.fileName = ToQ(song::FileStem(name)) + extension;
    std::optional<QString> path = form1_.prompts().SaveFile(this, settings);
    if (!path || path->isEmpty())
        return;
    if (!path->endsWith(extension, Qt::CaseInsensitive))
        *path += extension;
    const QAction* option = form1_.findChild<QAction*>(QStringLiteral("SongbookDiagrams1"));
    const bool diagrams = !option || option->isChecked();
    WriteShowingFailure(form1_.prompts(), this, [&] {
        if (pdf)
            paint::WriteSongbookPdf(ToFileName(*path), name, songs, diagrams,
                                    exchange::PlayedAsKept(songs, form1_.Play()));
        else
            store::WriteFileAtomically(ToFileName(*path), exchange::SetTextFileBytes(name, songs));
    });
    if (missing > 0)
        form1_.prompts().Warning(this, QStringLiteral("Песен сборника нет в каталоге: %1.").arg(missing));
}

} // namespace ui
