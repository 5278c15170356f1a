#pragma once
// The sets window: the sets on the left, the chosen set's songs on the right in set order, and
// every command on a key.
// Room ui/sets/: this window and the items that add to sets; they take the catalogue (its sets and
// songs), the prompts and, to show or play a song, the main list (ui/common/main_list.h).

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QListWidget;
class QMenuBar;

namespace store {
struct Catalogue;
}

namespace ui {

class MainList;
class Prompts;

class TSetsForm : public QDialog {
    Q_OBJECT
public:
    // Made once over the catalogue, whose sets and songs it works on, and the main list, which shows
    // and plays the songs chosen.
    TSetsForm(store::Catalogue& catalogue, Prompts& prompts, MainList& list, QWidget* parent = nullptr);

    // Fills the lists and chooses the set `name` (1251), else the one chosen before, else the first.
    void Open(const std::string& name = {});
    // Open, then shown modally.
    int ShowSets(const std::string& name = {});
    // The chosen set's name (1251), empty when none is.
    std::string CurrentSet() const;

    QMenuBar* MainMenu1 = nullptr;
    QListWidget* SetsBox = nullptr;
    QListWidget* SongsBox = nullptr;
    QLabel* LostLabel = nullptr;
    QAction* NewSet1 = nullptr;
    QAction* RenameSet1 = nullptr;
    QAction* DeleteSet1 = nullptr;
    QAction* ExportSet1 = nullptr;
    QAction* Close1 = nullptr;
    QAction* SongUp1 = nullptr;
    QAction* SongDown1 = nullptr;
    QAction* RemoveSong1 = nullptr;
    QAction* OpenText1 = nullptr;
    QAction* PlaySet1 = nullptr;

private:
    void buildWindow();
    void fillSets(const std::string& choose);
    void showSet();
    void newSet();
    void renameSet();
    // Asks for a name and gives it to `apply`, which says what is wrong with it, if anything.
    void nameSet(const QString& caption, const QString& label, const std::function<std::string(const std::string&)>& apply);
    void deleteSet();
    void exportSet();
    void moveSong(int direction);
    void songDragged(int from, int to);
    void removeSong();
    void openText();
    void playSet();
    void updateItems();
    bool editableSet() const;
    bool songsEditable() const;

    store::Catalogue& catalogue_;
    Prompts& prompts_;
    MainList& list_;
    std::vector<std::string> names_;
    std::string shown_; // the set whose songs are listed
    bool filling_ = false;
};

} // namespace ui
