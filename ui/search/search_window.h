#pragma once
// The search window: a query edit, the songs found as one types, and how many there are.
// Room ui/search/: works over the catalogue's songs and the search/ index; it only reports the song
// chosen, and the main window shows it.

#include "search/kept.h"
#include "search/search.h"
#include "store/catalogue.h"

#include <QAbstractListModel>
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QListView;
class TXPEdit;
class TXPLabel;

namespace ui {

class BackgroundSearch;

// The results as a list model: one line per song, built only for the rows on screen.
class SearchResults : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void Set(std::vector<search::Hit> hits);
    void Append(std::vector<search::Hit> hits);
    const search::Hit& At(int row) const { return hits_.at(static_cast<size_t>(row)); }
    int Count() const { return static_cast<int>(hits_.size()); }

private:
    std::vector<search::Hit> hits_;
};

class TSearchForm : public QDialog {
    Q_OBJECT
public:
    // Created once over the main window, whose songs table it searches.
    // The window reads the catalogue's songs table and nothing else of the main window.
    // `kept` is the songs table's index kept between showings, shared with whoever prepares it
    // (the main window, after loading); without one the window keeps its own.
    explicit TSearchForm(const store::Catalogue& catalogue, QWidget* parent = nullptr,
                         std::shared_ptr<search::KeptIndex> kept = nullptr);
    ~TSearchForm() override;

    // The song chosen when the window closed with Enter or a double click.
    struct Choice {
        std::string group;
        std::string title;
        bool openText = false;
    };
    const Choice& Chosen() const { return chosen_; }

    TXPEdit* XPEdit1 = nullptr;   // the query
    QListView* ListBox1 = nullptr; // the songs found
    TXPLabel* Label1 = nullptr;    // how many were found
    SearchResults* Results = nullptr;

    // The songs' index kept between showings.
    search::KeptIndex& Kept() { return *kept_; }

    // True while the current query is still being searched (titles and groups, or lyrics).
    bool Searching() const { return titlesPending_ || lyricsPending_; }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    // Searches for the query in the edit on the worker: titles and groups, then lyrics.
    void runQuery();
    // A phase's results, shown when they belong to the query in the edit.
    void found(unsigned generation, bool titles, std::vector<search::Hit> hits);
    void updateCount();
    // Closes the window taking the main window to the row's song (or the first one).
    void choose(int row, bool openText);

    const store::Catalogue& catalogue_;
    std::unique_ptr<BackgroundSearch> worker_;
    std::shared_ptr<search::KeptIndex> kept_;
    // The songs table's ChangeCount at this showing; while the window is up the tables stay so.
    uint64_t change_ = 0;
    bool shown_ = false;
    unsigned generation_ = 0;
    bool titlesPending_ = false;
    bool lyricsPending_ = false;
    bool lyricsSearched_ = false;
    bool chooseWhenFound_ = false;
    int chooseRow_ = 0;
    bool chooseOpensText_ = false;
    bool shownOnce_ = false;
    Choice chosen_;
};

} // namespace ui
