#include "ui/common/list_box.h"

#include "order/order.h"
#include "ui/common/cp1251.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

namespace {

// The texts in the list's order: sorted by their 1251 bytes with the core's one sorter, the
// order every list of the program shows.
QStringList sorted(const QStringList& texts)
{
    const int n = static_cast<int>(texts.size());
    std::string bytes;
    std::vector<size_t> at(static_cast<size_t>(n) + 1);
    qsizetype length = 0;
    for (const QString& t : texts)
        length += t.size();
    bytes.reserve(static_cast<size_t>(length));
    for (int i = 0; i < n; ++i) {
        at[static_cast<size_t>(i)] = bytes.size();
        AppendFromQ(texts[i], bytes);
    }
    at[static_cast<size_t>(n)] = bytes.size();
    const auto nameAt = [&](int i) {
        const size_t from = at[static_cast<size_t>(i)];
        return std::string_view(bytes).substr(from, at[static_cast<size_t>(i) + 1] - from);
    };
    std::vector<int> ranked = order::ListOrder(n, nameAt);
    // Texts of the same bytes differ only in characters the code page lacks: as Less orders them.
    for (size_t k = 0; k < ranked.size();) {
        size_t end = k + 1;
        while (end < ranked.size() && nameAt(ranked[end]) == nameAt(ranked[k]))
            ++end;
        if (end - k > 1)
            std::stable_sort(ranked.begin() + static_cast<long>(k), ranked.begin() + static_cast<long>(end),
                             [&](int a, int b) { return texts[a] < texts[b]; });
        k = end;
    }
    QStringList out;
    out.reserve(n);
    for (const int i : ranked)
        out.append(texts[i]);
    return out;
}

} // namespace

// The items as plain strings: no per-item objects, so a fill costs what the sort costs.
class TListBox::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    QStringList items;
    int itemHeight = 0;
    quint64 revision = 0;

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(items.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= items.size())
            return {};
        if (role == Qt::DisplayRole)
            return items.at(index.row());
        if (role == Qt::SizeHintRole && itemHeight > 0)
            return QSize(1, itemHeight);
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    }
    void reset(QStringList texts)
    {
        beginResetModel();
        items = std::move(texts);
        ++revision;
        endResetModel();
    }
    void insert(int row, const QString& text)
    {
        beginInsertRows({}, row, row);
        items.insert(row, text);
        ++revision;
        endInsertRows();
    }
    void remove(int row)
    {
        beginRemoveRows({}, row, row);
        items.removeAt(row);
        ++revision;
        endRemoveRows();
    }
    // The first row whose text does not sort before `text`.
    int lowerBound(const QString& text) const
    {
        return static_cast<int>(std::lower_bound(items.begin(), items.end(), text, &TListBox::Less) - items.begin());
    }
    int upperBound(const QString& text) const
    {
        return static_cast<int>(std::upper_bound(items.begin(), items.end(), text, &TListBox::Less) - items.begin());
    }
};

TListBox::TListBox(QWidget* parent) : QListView(parent), model_(new Model(this))
{
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

TListBox::~TListBox() = default;

bool TListBox::Less(const QString& a, const QString& b)
{
    const std::string ba = FromQ(a), bb = FromQ(b);
    if (ba != bb)
        return order::ListLess(ba, bb);
    return a < b; // alike in the code page, which lacks some of their characters
}

void TListBox::Clear()
{
    pending_.clear();
    model_->reset({});
    SetItemIndex(-1);
}

void TListBox::Add(const QString& text)
{
    if (updating_ > 0) {
        pending_.append(text);
        return;
    }
    model_->insert(model_->upperBound(text), text);
}

QStringList TListBox::sortedItems(const QStringList& texts)
{
    // Small lists sort faster than they compare; only big ones are worth remembering.
    constexpr qsizetype kWorthRemembering = 1024;
    if (texts.size() < kWorthRemembering)
        return sorted(texts);
    for (size_t i = 0; i < remembered_.size(); ++i) {
        if (remembered_[i].input == texts) {
            std::rotate(remembered_.begin(), remembered_.begin() + static_cast<long>(i),
                        remembered_.begin() + static_cast<long>(i) + 1);
            return remembered_.front().output;
        }
    }
    std::rotate(remembered_.rbegin(), remembered_.rbegin() + 1, remembered_.rend());
    remembered_.front() = Sorted{texts, sorted(texts)};
    return remembered_.front().output;
}

void TListBox::Assign(const QStringList& texts)
{
    pending_.clear();
    model_->reset(sortedItems(texts));
    SetItemIndex(-1);
    scrollToTop();
}

void TListBox::AssignSorted(QStringList sortedTexts)
{
    pending_.clear();
    model_->reset(std::move(sortedTexts));
    SetItemIndex(-1);
    scrollToTop();
}

void TListBox::BeginUpdate()
{
    if (updating_++ == 0)
        setUpdatesEnabled(false);
}

void TListBox::EndUpdate()
{
    if (updating_ == 0 || --updating_ > 0)
        return;
    if (!pending_.isEmpty()) {
        QStringList all = model_->items;
        all.append(pending_);
        pending_.clear();
        model_->reset(sortedItems(all));
        SetItemIndex(-1);
    }
    setUpdatesEnabled(true);
}

int TListBox::Count() const { return static_cast<int>(model_->items.size() + pending_.size()); }

QString TListBox::Item(int index) const
{
    return index >= 0 && index < model_->items.size() ? model_->items.at(index) : QString();
}

QStringList TListBox::Items() const { return model_->items; }

int TListBox::ItemIndex() const
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && selectionModel()->isSelected(current))
        return current.row();
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TListBox::SetItemIndex(int index)
{
    if (index < 0 || index >= model_->items.size()) {
        selectionModel()->clear(); // the selection and the current row both
        return;
    }
    selectionModel()->setCurrentIndex(model_->index(index), QItemSelectionModel::ClearAndSelect);
}

void TListBox::DeleteItem(int index)
{
    if (index < 0 || index >= model_->items.size())
        return;
    const bool wasSelected = ItemIndex() == index;
    model_->remove(index);
    // The toolkit would make a neighbour current; a list box selects nothing in its place.
    if (wasSelected || ItemIndex() < 0)
        SetItemIndex(-1);
}

bool TListBox::Remove(const QString& text)
{
    const int row = model_->lowerBound(text);
    if (row >= model_->items.size() || model_->items.at(row) != text)
        return false;
    DeleteItem(row);
    return true;
}

void TListBox::SetItemHeight(int pixels)
{
    if (pixels == model_->itemHeight)
        return;
    model_->itemHeight = pixels;
    // Uniform rows cache their size: relayout all of them.
    model_->reset(model_->items);
}

int TListBox::ItemHeight() const { return model_->itemHeight; }

quint64 TListBox::Revision() const { return model_->revision; }

int TListBox::rowsPerPage() const
{
    const int row = sizeHintForRow(0);
    return row > 0 ? std::max(1, viewport()->height() / row) : 1;
}

void TListBox::selectByUser(int row, bool always)
{
    if (row < 0 || row >= model_->items.size())
        return;
    const bool moved = row != ItemIndex();
    if (moved)
        SetItemIndex(row);
    if (moved || always)
        emit Click();
}

void TListBox::keyPressEvent(QKeyEvent* event)
{
    const int count = Count();
    const int current = ItemIndex();
    const int last = count - 1;
    const int page = std::max(rowsPerPage() - 1, 1);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit KeyPress(13);
        return;
    case Qt::Key_Escape:
        emit KeyPress(27);
        event->accept();
        return;
    case Qt::Key_Backspace:
        emit KeyPress(8);
        return;
    case Qt::Key_Down:
    case Qt::Key_Right:
        selectByUser(current < 0 ? 0 : std::min(current + 1, last), false);
        break;
    case Qt::Key_Up:
    case Qt::Key_Left:
        selectByUser(current < 0 ? 0 : std::max(current - 1, 0), false);
        break;
    case Qt::Key_Home:
        selectByUser(0, false);
        break;
    case Qt::Key_End:
        selectByUser(last, false);
        break;
    case Qt::Key_PageDown:
        // With nothing selected the caret stands on the first item, so a page down ends the page.
        selectByUser(std::min(std::max(current, 0) + page, last), false);
        break;
    case Qt::Key_PageUp:
        selectByUser(std::max(current - page, 0), false);
        break;
    case Qt::Key_Space:
    case Qt::Key_Select:
        break; // a list box of one selection has nothing to toggle
    default:
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
            event->ignore();
            return;
        }
        // Typing a title's first letters finds it.
        QListView::keyPressEvent(event);
        if (ItemIndex() < 0)
            SetItemIndex(-1);
        else if (ItemIndex() != current)
            emit Click();
        return;
    }
    event->accept();
}

void TListBox::mousePressEvent(QMouseEvent* event)
{
    // Only the left button selects, as in a list box; a press beside the items changes nothing.
    if (event->button() == Qt::LeftButton) {
        dragging_ = true;
        selectByUser(indexAt(event->position().toPoint()).row(), true);
    }
    event->accept();
}

void TListBox::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging with the left button carries the selection, and the window follows it.
    if (dragging_ && (event->buttons() & Qt::LeftButton))
        selectByUser(indexAt(event->position().toPoint()).row(), false);
    event->accept();
}

void TListBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragging_ = false;
    event->accept();
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    // The second press of a double click selects like the first.
    selectByUser(indexAt(event->position().toPoint()).row(), false);
    dragging_ = true;
    emit DblClick();
    event->accept();
}

void TListBox::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // The toolkit makes the first row current on focus; a list box without a selection has none.
    if (ItemIndex() < 0 && currentIndex().isValid())
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

} // namespace ui
