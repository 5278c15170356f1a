#include "ui/common/list_box.h"

#include <QAbstractListModel>
#include <QCollator>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <numeric>
#include <thread>
#include <vector>

namespace ui {

namespace {

QCollator makeCollator()
{
    // The common order of scripts (Latin before Cyrillic), each in its own alphabet, ё beside е.
    QCollator col(QLocale(QLocale::English, QLocale::UnitedStates));
    col.setCaseSensitivity(Qt::CaseInsensitive);
    return col;
}

const QCollator& collator()
{
    static const QCollator c = makeCollator();
    return c;
}

// Items [lo, hi) of `texts` in the list's order, as indices, with their collation keys (one key
// per item, not one collation per comparison).
struct SortedRun {
    std::vector<QCollatorSortKey> keys; // keys[i - lo] belongs to texts[i]
    std::vector<int> order;
};

SortedRun sortRun(const QCollator& col, const QStringList& texts, int lo, int hi)
{
    SortedRun run;
    run.keys.reserve(static_cast<size_t>(hi - lo));
    for (int i = lo; i < hi; ++i)
        run.keys.push_back(col.sortKey(texts[i]));
    run.order.resize(static_cast<size_t>(hi - lo));
    std::iota(run.order.begin(), run.order.end(), lo);
    std::sort(run.order.begin(), run.order.end(), [&](int a, int b) {
        const int c = run.keys[static_cast<size_t>(a - lo)].compare(run.keys[static_cast<size_t>(b - lo)]);
        if (c != 0)
            return c < 0;
        return texts[a] < texts[b]; // a stable tie-break for texts the collation finds equal
    });
    return run;
}

QStringList sorted(const QStringList& texts)
{
    const int n = static_cast<int>(texts.size());
    QStringList out;
    out.reserve(n);
    // A big list sorts its two halves at once on two cores, then merges them.
    if (n < 8192 || std::thread::hardware_concurrency() < 2) {
        for (int i : sortRun(collator(), texts, 0, n).order)
            out.append(texts[i]);
        return out;
    }
    const int half = n / 2;
    SortedRun upper;
    std::thread worker([&] { upper = sortRun(makeCollator(), texts, half, n); });
    const SortedRun lower = sortRun(collator(), texts, 0, half);
    worker.join();
    size_t a = 0, b = 0;
    while (a < lower.order.size() && b < upper.order.size()) {
        const int ia = lower.order[a], ib = upper.order[b];
        const int c = lower.keys[static_cast<size_t>(ia)].compare(upper.keys[static_cast<size_t>(ib - half)]);
        const bool takeUpper = c > 0 || (c == 0 && texts[ib] < texts[ia]);
        out.append(texts[takeUpper ? ib : ia]);
        (takeUpper ? b : a)++;
    }
    for (; a < lower.order.size(); ++a)
        out.append(texts[lower.order[a]]);
    for (; b < upper.order.size(); ++b)
        out.append(texts[upper.order[b]]);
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
    const int c = collator().compare(a, b);
    if (c != 0)
        return c < 0;
    return a < b; // a stable tie-break for texts the collation finds equal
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
