#include "ui/main/song_list.h"

#include "store/codepage.h"
#include "store/dataset.h"
#include "ui/common/cp1251.h"
#include "ui/common/list_box.h"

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
        if (q[i].unicode() != store::kCp1251ToUnicode[static_cast<unsigned char>(bytes[i])])
            return false;
    return true;
}

} // namespace

void SongListing::Fill(store::TClientDataSet& songs, TListBox* list, const std::string& group)
{
    const bool untouched = list == list_ && list->Revision() == revision_ && &songs == songs_ && group == group_;
    if (!untouched || !refillChanges(songs, list))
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
        Forget();
        return false;
    }
    titles_.removeAt(at);
    list->SetItemIndex(-1);
    list->scrollToTop();
    revision_ = list->Revision();
    return true;
}

void SongListing::Forget()
{
    list_ = nullptr;
    songs_ = nullptr;
    group_.clear();
    titles_ = QStringList();
}

void SongListing::fillAll(store::TClientDataSet& songs, TListBox* list)
{
    titles_ = QStringList();
    QStringList titles;
    titles.reserve(songs.RecordCount());
    const int field = songs.FieldByName("Soong").Index();
    for (songs.First(); !songs.Eof(); songs.Next())
        titles.append(ToQ(songs.Fields(field).AsString()));
    list->Assign(titles);
    titles_ = std::move(titles);
}

bool SongListing::refillChanges(store::TClientDataSet& songs, TListBox* list)
{
    // The table keeps its records' order from one fill to the next: walk it beside the titles of
    // the last fill and note what was inserted and what is gone.
    QStringList added, removed;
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
    for (const QString& t : removed)
        if (!list->Remove(t))
            return false; // the list was changed behind our back after all: fill it whole
    for (const QString& t : added)
        list->Add(t);
    list->SetItemIndex(-1);
    list->scrollToTop();
    return true;
}

} // namespace ui
