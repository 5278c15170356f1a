#include "ui/main/song_list.h"

#include "order/order.h"
#include "song/codepage.h"
#include "store/dataset.h"
#include "ui/common/cp1251.h"
#include "ui/common/list_box.h"

#include <vector>

namespace ui {

namespace {

// Past this many changed titles a whole fill is cheaper than moving rows one by one.
constexpr int kMostChanges = 256;

bool sameText(const std::string& bytes, const QString& text)
{
    if (static_cast<qsizetype>(bytes.size()) != text.size())
        return false;
    const QChar* q = text.constData();
    for (size_t i = 0; i < bytes.size(); ++i)
        if (q[i].unicode() != song::kCp1251ToUnicode[static_cast<unsigned char>(bytes[i])])
            return false;
    return true;
}

} // namespace

void SongListing::Fill(store::TClientDataSet& songs, TListBox* list, const std::string& group)
{
    const bool same = &songs == songs_ && group == group_;
    const bool shown = same && list == list_ && list->Revision() == revision_;
    const bool left = same && !list_ && !left_.isEmpty();
    QStringList added, removed;
    bool done = false;
    if ((shown || left) && changes(songs, added, removed)) {
        // Coming back: the list shows the group as it was left, then takes what changed since.
        if (left)
            list->AssignSorted(std::move(left_));
        done = true;
        for (const QString& t : removed)
            done = done && list->Remove(t); // else changed behind our back after all: fill it whole
        for (const QString& t : added)
            list->Add(t);
        list->SetItemIndex(-1);
        list->scrollToTop();
    }
    left_ = QStringList();
    if (!done)
        fillAll(songs, list);
    list_ = list;
    revision_ = list->Revision();
    songs_ = &songs;
    group_ = group;
}

bool SongListing::Removed(TListBox* list, const std::string& group, const QString& title)
{
    if (list != list_ || list->Revision() != revision_ || group != group_)
        return false;
    // The title search deletes the first song of that title in the table's order.
    const qsizetype at = titles_.indexOf(title);
    if (at < 0 || !list->Remove(title)) {
        forget();
        return false;
    }
    titles_.removeAt(at);
    list->SetItemIndex(-1);
    list->scrollToTop();
    revision_ = list->Revision();
    return true;
}

void SongListing::Leave()
{
    if (!list_)
        return; // left already: what it showed is still kept
    if (list_->Revision() == revision_) {
        left_ = list_->Items();
        list_ = nullptr;
    } else {
        forget();
    }
}

void SongListing::forget()
{
    list_ = nullptr;
    songs_ = nullptr;
    group_.clear();
    titles_ = QStringList();
    left_ = QStringList();
}

void SongListing::fillAll(store::TClientDataSet& songs, TListBox* list)
{
    titles_ = QStringList();
    const int count = songs.RecordCount();
    const size_t field = static_cast<size_t>(songs.FieldByName("Soong").Index());
    auto titleAt = [&](int i) -> std::string_view { return songs.ShownRecordValues(i)[field]; };
    // Sorted by the titles' own bytes: each title is made text once, only to be shown.
    const std::vector<int> byName = order::ListOrder(count, titleAt);
    QStringList titles(count), sorted(count);
    QString* inTable = titles.data();
    for (int i = 0; i < count; ++i)
        inTable[i] = ToQ(titleAt(i));
    QString* inOrder = sorted.data();
    for (int k = 0; k < count; ++k)
        inOrder[k] = inTable[byName[static_cast<size_t>(k)]];
    // Where a walk through the group leaves the table.
    if (count > 0) {
        songs.Last();
        songs.Next();
    }
    list->AssignSorted(std::move(sorted));
    titles_ = std::move(titles);
}

bool SongListing::changes(store::TClientDataSet& songs, QStringList& added, QStringList& removed)
{
    qsizetype j = 0;
    const int field = songs.FieldByName("Soong").Index();
    for (songs.First(); !songs.Eof(); songs.Next()) {
        const std::string& title = songs.Fields(field).AsString();
        if (j < titles_.size() && sameText(title, titles_.at(j))) {
            ++j;
            continue;
        }
        if (added.size() + removed.size() >= kMostChanges)
            return false;
        if (j + 1 < titles_.size() && sameText(title, titles_.at(j + 1))) {
            removed.append(titles_.takeAt(j));
            ++j;
            continue;
        }
        const QString text = ToQ(title);
        added.append(text);
        titles_.insert(j++, text);
    }
    if (titles_.size() - j + added.size() + removed.size() > kMostChanges)
        return false;
    while (titles_.size() > j)
        removed.append(titles_.takeLast());
    return true;
}

} // namespace ui
