#pragma once
// The main list's song level: fills the list with a group's titles, and refills it touching only
// the songs that changed since, so one song's change costs one song, not the group.

#include <QStringList>

#include <string>

namespace store {
class TClientDataSet;
}

namespace ui {

class TListBox;

class SongListing {
public:
    // Shows in `list` the titles of `songs` from its first record to its end (the songs of
    // `group`), sorted, none selected, from the top.
    void Fill(store::TClientDataSet& songs, TListBox* list, const std::string& group);
    // After the song titled `title` was deleted from the group the list shows: takes that title
    // alone out of the list, as a fill would leave it; false when the list is not as the last fill
    // left it, and a fill is needed.
    bool Removed(TListBox* list, const std::string& group, const QString& title);
    // The list is about to show something else. What it showed of the group is kept, so that
    // coming back into the same group moves only the titles that changed meanwhile.
    void Leave();

private:
    void fillAll(store::TClientDataSet& songs, TListBox* list);
    // Walks the table beside titles_ (the table keeps its records' order), bringing titles_ up to
    // date and noting the titles added and removed; false when too much changed for a refill by
    // differences to pay.
    bool changes(store::TClientDataSet& songs, QStringList& added, QStringList& removed);
    void forget();

    // What the last fill showed: the list (null once it shows something else), its revision
    // afterwards, the table, the group, the titles in the table's order and, once left, the list's
    // items as it showed them.
    const TListBox* list_ = nullptr;
    quint64 revision_ = 0;
    const store::TClientDataSet* songs_ = nullptr;
    std::string group_;
    QStringList titles_;
    QStringList left_;
};

} // namespace ui
