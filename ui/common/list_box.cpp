#include "ui/common/list_box.h"

#include <QCollator>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <numeric>

namespace ui {

namespace {

const QCollator& collator()
{
    static const QCollator c = [] {
        // The common order of scripts (Latin before Cyrillic), each in its own alphabet, ё beside е.
        QCollator col(QLocale(QLocale::English, QLocale::UnitedStates));
        col.setCaseSensitivity(Qt::CaseInsensitive);
        return col;
    }();
    return c;
}

} // namespace

TListBox::TListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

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
    clear();
    setCurrentRow(-1);
}

void TListBox::Add(const QString& text)
{
    if (updating_ > 0) {
        pending_.append(text);
        return;
    }
    int lo = 0;
    int hi = count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (Less(text, item(mid)->text()))
            hi = mid;
        else
            lo = mid + 1;
    }
    insertItem(lo, text);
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
        QStringList all = Items();
        all.append(pending_);
        pending_.clear();
        // Sort keys once per item, not once per comparison.
        std::vector<QCollatorSortKey> keys;
        keys.reserve(static_cast<size_t>(all.size()));
        for (const QString& s : all)
            keys.push_back(collator().sortKey(s));
        std::vector<int> order(static_cast<size_t>(all.size()));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = keys[static_cast<size_t>(a)].compare(keys[static_cast<size_t>(b)]);
            if (c != 0)
                return c < 0;
            return all[a] < all[b];
        });
        QStringList sorted;
        sorted.reserve(all.size());
        for (int i : order)
            sorted.append(all[i]);
        clear();
        addItems(sorted);
        setCurrentRow(-1);
    }
    setUpdatesEnabled(true);
}

QStringList TListBox::Items() const
{
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out.append(item(i)->text());
    return out;
}

int TListBox::ItemIndex() const
{
    const int row = currentRow();
    if (row < 0 || !item(row) || !item(row)->isSelected())
        return -1;
    return row;
}

void TListBox::SetItemIndex(int index)
{
    if (index < 0 || index >= count()) {
        setCurrentRow(-1);
        clearSelection();
        return;
    }
    setCurrentRow(index);
    item(index)->setSelected(true);
}

void TListBox::DeleteItem(int index)
{
    delete takeItem(index);
}

void TListBox::keyPressEvent(QKeyEvent* event)
{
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
    default:
        break;
    }
    const int before = ItemIndex();
    QListWidget::keyPressEvent(event);
    if (ItemIndex() != before && ItemIndex() >= 0)
        emit Click();
}

void TListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()))
        emit Click();
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DblClick();
}

} // namespace ui
