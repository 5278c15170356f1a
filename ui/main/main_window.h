#pragma once
// The main window: the catalogue browser with its menus, tool bar, song panel and song count.
// Room ui/main/: this window, which holds the catalogue, and its command files; it uses every other
// window room and hands the others the catalogue, the prompts and itself as their MainList.

#include "search/kept.h"
#include "store/catalogue.h"
#include "ui/common/main_list.h"
#include "ui/main/song_list.h"

#include <QMainWindow>
#include <QTimer>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <memory>
#include <thread>

namespace store {
struct StartResult;
}
namespace edit {
struct RenameResult;
}

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QToolBar;
class QToolButton;
class TXPLabel;

namespace ui {

class Prompts;
class TListBox;
class TStatusBar;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TForm8;
class TSearchForm;
class TPlayForm;
class PhonePages;
class TRenameGroupForm;

class TSetsForm;

inline const QString kMainCaption = QStringLiteral("Strumbook 1.4 Final");
// The status bar's word on what to do first, while the catalogue has no group.
inline const QString kEmptyCatalogueHint =
    QStringLiteral("Каталог пуст: Ctrl+N — новая группа, «Импорт песен...» — песни из файлов");

// The main window holds the catalogue; the other windows take the catalogue, the prompts and the
// main list (MainList) it offers, never the window itself, except its own dialogs and commands.
class TForm1 : public QMainWindow, public MainList {
    Q_OBJECT
    // First of the members: made before and gone after every part that reads it.
    std::unique_ptr<store::Catalogue> catalogue_ = std::make_unique<store::Catalogue>();

public:
    // Opens or creates the catalogue in `appDir` (ending with a separator) and fills the list.
    TForm1(Prompts& prompts, const std::string& appDir, QWidget* parent = nullptr);
    // When the catalogue is read: at once, as above, or later by LoadCatalogueInBackground.
    enum class Load { Now, InBackground };
    TForm1(Prompts& prompts, const std::string& appDir, Load load, QWidget* parent = nullptr);
    ~TForm1() override;

    // Reads the catalogue on a worker thread; the window thread takes the finished tables over,
    // fills the list and shows a pending main window. `beforeReading` runs first on the worker.
    void LoadCatalogueInBackground(std::function<void()> beforeReading = {});
    // True from LoadCatalogueInBackground until the window thread has taken the tables.
    bool CatalogueLoading() const { return loading_; }

    Prompts& prompts() const { return prompts_; }
    store::Catalogue& catalogue() const { return *catalogue_; }

    // The catalogue's parts under the names the main window's own parts use.
    store::TClientDataSet& ClientDataSet1 = catalogue_->ClientDataSet1; // groups
    store::TClientDataSet& ClientDataSet2 = catalogue_->ClientDataSet2; // songs
    store::TClientDataSet& ClientDataSet3 = catalogue_->ClientDataSet3; // albums
    store::TDataSource& DataSource1 = catalogue_->DataSource1;
    store::TDataSource& DataSource2 = catalogue_->DataSource2;
    store::TDataSource& DataSource3 = catalogue_->DataSource3;
    const std::string& AppDir = catalogue_->AppDir;
    store::PlaySettings& Play() { return catalogue_->Play(); }
    store::SetList& Sets() { return catalogue_->Sets(); }
    void LinkTables() { catalogue_->LinkTables(); }
    void UnlinkTables() { catalogue_->UnlinkTables(); }
    void CloseTables() { catalogue_->CloseTables(); }
    void LocateGroup(const std::string& name) { catalogue_->LocateGroup(name); }

    // The group whose songs the list shows, or "no" at the group level.
    std::string CurrentGroup;

    // Fills `list` with the Groop of every record of `table`; leaves the table on its first record.
    void GroupListRefill(store::TClientDataSet& table, TListBox* list);
    // Fills `list` with the titles of group `group`, positioning the groups table on it.
    void SongListRefill(store::TClientDataSet& groups, store::TClientDataSet& songs, TListBox* list,
                        const std::string& group);
    // Moves the songs table to the song titled `title`; false when the group's songs end first.
    bool TitleSearch(const QString& title);
    // The title search for the list's selected item; false when none is selected or it is not found.
    bool SearchSelectedTitle() override;
    // Closes the tables at program end, writing changed ones and reporting a failed write.
    void FormDestroy();

    // The count panel's number, read back from its text.
    int SongCount() const override;
    void SetSongCount(int count) override;
    // Sets the four song values of the panel to "----".
    void ClearSongInfo();
    // Back: to the group level, from the song level only, while the item is enabled.
    void N2Click();
    // The group level from wherever the list stands: all groups, level commands off, panel cleared.
    void ShowGroupLevel() override;

    // The other windows, set once by whoever creates them; a command whose window is missing does nothing.
    TForm2* Form2 = nullptr;
    TForm3* Form3 = nullptr;
    TForm4* Form4 = nullptr;
    TForm5* Form5 = nullptr;
    TForm6* Form6 = nullptr;
    TForm7* Form7 = nullptr;
    TForm8* Form8 = nullptr;
    // The song details dialog's album choices, filled when a group is entered.
    QComboBox* AlbumChoices = nullptr;

    TListBox* ListBox1 = nullptr;
    TStatusBar* StatusBar1 = nullptr;
    // A panel after the specified four: kEmptyCatalogueHint while there is no group, else empty.
    QLabel* EmptyHint = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    TXPLabel* XPLabel6 = nullptr;
    TXPLabel* XPLabel7 = nullptr;
    TXPLabel* XPLabel8 = nullptr;
    QAction* N2 = nullptr;  // Назад
    QAction* N4 = nullptr;  // Новая Запись
    QAction* N5 = nullptr;  // Править
    QAction* N6 = nullptr;  // Удалить
    QAction* N8 = nullptr;  // Выход
    QAction* N10 = nullptr; // О Программе
    QAction* N12 = nullptr; // Установить обновление из файла
    QAction* N13 = nullptr; // Создать обновление
    QAction* N14 = nullptr; // Реиндексация базы
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton2 = nullptr; // Добавить запись
    QToolButton* ToolButton3 = nullptr; // Редактировать
    QToolButton* ToolButton4 = nullptr; // Удалить
    QToolButton* ToolButton6 = nullptr; // Выход
    QToolButton* ToolButton8 = nullptr; // Назад

    // Menu commands; each acts only while its item is enabled.
    void N4Click();
    void N5Click();
    void N6Click();
    void N8Click();
    void N10Click();
    void N12Click();
    void N13Click();
    void N14Click();

    // Shows the song text window for the song the songs table stands on.
    void OpenSongTextFor(const QString& title);

    // "Найти..." (Ctrl+F): the search window, made at its first use; it goes to the song chosen.
    QAction* NFind = nullptr;
    TSearchForm* FormSearch = nullptr;
    void NFindClick();
    // Enters the song's group as a double click does and selects the song, the panel showing it;
    // with `openText` also opens its text window as a double click on it does.
    void ShowFoundSong(const std::string& group, const std::string& title, bool openText) override;

    // "Исполнение" (F5) at the song level: the playing view, made at its first use, for the selected song.
    QAction* NPlay = nullptr;
    TPlayForm* FormPlay = nullptr;
    void NPlayClick();
    // "Песни на телефонах..." (F8): the pages for phones, kept for the whole run; the playing view
    // leads them.
    QAction* NPhones = nullptr;
    PhonePages* Phones = nullptr;
    void NPhonesClick();
    // The playing view for the song `title` of the current group; a text and shift from the text window
    // stand in for the stored ones.
    void ShowPlayView(const QString& title, const std::optional<std::string>& text = {},
                      std::optional<int> shift = {}) override;
    void PlaySet(const std::vector<store::SetSong>& songs, size_t at) override;

    // The rest of what the other windows ask of the main list.
    const std::string& ListedGroup() const override { return CurrentGroup; }
    bool SongLevel() const override;
    void SongAdded(const std::string& title) override;
    QWidget& ListWindow() override { return *this; }
    // Mending what was typed wrong, after the other items of "Действие": at the group level
    // rename (F2), delete (Shift+Del) and merge the selected group; at the song level move the
    // selected song to another group.
    QAction* NRenameGroup = nullptr;
    QAction* NDeleteGroup = nullptr;
    QAction* NMergeGroups = nullptr;
    QAction* NMoveSong = nullptr;
    TRenameGroupForm* FormRenameGroup = nullptr; // made at its first use
    void NRenameGroupClick();
    void NDeleteGroupClick();
    void NMergeGroupsClick();
    void NMoveSongClick();
    // "Вставить песню" (Ctrl+Shift+V), at the song level: the clipboard's song (plain text or HTML)
    // as a new song of the group, through the song details dialog and the text window.
    QAction* NPasteSong = nullptr;
    void NPasteSongClick();
    // The list after a rename: every group, the renamed one selected.
    void GroupRenamed(const edit::RenameResult& result);

    void ListBox1Click();
    void ListBox1DblClick();
    void ListBox1KeyPress(int character);

    // The panel's four values: title, album, style, year.
    QStringList SongInfo() const;

    void setVisible(bool visible) override;

private:
    // The playing view, made once and leading the phone pages.
    TPlayForm* playForm();
    void FormCreate();
    void buildWindow();
    void setSongLevel(bool songLevel);
    void addGroupItems(QMenu* menu);
    // The group a group-level command works on: the selected one; nothing, after asking the user
    // to choose one, when none is selected or the command does not apply.
    std::optional<QString> commandGroup(const QAction* item);
    // The group list refilled with `group` selected.
    void showGroupSelected(const std::string& group);
    // Runs a handler, showing an engine error in an error box instead of letting it escape.
    void guarded(const std::function<void()>& handler);

    // The window half of the start: the count, the group list, and the message of a failure.
    void applyStart(const store::StartResult& result);
    // Says whether changes are safe from a crash: a box the first time they are not, and a mark
    // beside the status bar's panels until they are again.
    void showDurability();
    QLabel* durabilityMark_ = nullptr;
    bool durabilityWarned_ = false;
    void finishLoading();
    void waitForLoading();

    Prompts& prompts_;
    bool shownOnce_ = false;
    SongListing songListing_;
    bool loading_ = false;
    bool showWhenLoaded_ = false;
    std::thread loader_;
    std::unique_ptr<store::StartResult> loaded_;
    // The songs' search index, kept between showings of the search window and prepared off the
    // window's thread after the catalogue loads and whenever the songs have changed and then
    // stayed as they are for a moment.
    std::shared_ptr<search::KeptIndex> searchIndex_ = std::make_shared<search::KeptIndex>(ClientDataSet2);
    QTimer* searchIndexTimer_ = nullptr; // runs from a change until the songs are quiet
    std::atomic<bool> songsChangeTold_{false}; // a change is on its way to the window's thread
    void songsChanged();
};

// The main window's sets window, made when first needed.
TSetsForm& SetsWindow(TForm1& form1);

// Appends the main window's items at the end of its "Действие" menu: "Сборники..." (F7), then
// "В сборник..." and "В избранное", which work on the selected song.
void AddMainSetItems(TForm1& form1, QMenu* menu);

} // namespace ui
