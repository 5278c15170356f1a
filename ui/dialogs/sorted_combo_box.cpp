#include "ui/dialogs/sorted_combo_box.h"

#include "ui/common/list_box.h"

#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>

#include <algorithm>
#include <numeric>
#include <vector>

namespace ui {

namespace {
// Holds each item's place in the alphabetical order while the model sorts by it.
constexpr int kSortRole = Qt::UserRole + 71;
} // namespace

TSortedComboBox::TSortedComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    if (completer())
        completer()->setCaseSensitivity(Qt::CaseSensitive);
    // Adding an item, like on the system's combo box, leaves the edit text alone.
    connect(model(), &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        if (!sorting_)
            keptText_ = lineEdit()->text();
    });
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (sorting_)
            return;
        sortItems();
        if (lineEdit()->text() != keptText_)
            lineEdit()->setText(keptText_);
    });
}

QStringList TSortedComboBox::Items() const
{
    QStringList out;
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

void TSortedComboBox::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool up = event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp;
    const bool down = event->key() == Qt::Key_Down || event->key() == Qt::Key_PageDown;
    if (mods != Qt::NoModifier || (!up && !down) || count() == 0) {
        QComboBox::keyPressEvent(event);
        return;
    }
    event->accept();
    // The box's own index may still name an item whose text the user has since typed over.
    int from = currentIndex();
    if (from < 0 || itemText(from) != currentText())
        from = findText(currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    int to = from;
    if (down)
        to = from < count() - 1 ? from + 1 : from;
    else
        to = from < 0 ? count() - 1 : (from > 0 ? from - 1 : from);
    if (to < 0 || to == from)
        return;
    setCurrentIndex(to);
    if (currentText() != itemText(to))
        setEditText(itemText(to));
    emit activated(to);
    emit textActivated(itemText(to));
}

void TSortedComboBox::sortItems()
{
    auto* m = qobject_cast<QStandardItemModel*>(model());
    if (sorting_ || !m)
        return;
    const int n = count();
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return TListBox::Less(itemText(a), itemText(b)); });
    if (std::is_sorted(order.begin(), order.end()))
        return;
    sorting_ = true;
    {
        // The box would take a changed item as a new edit text; the ranks are not its business.
        const QSignalBlocker quiet(m);
        for (int rank = 0; rank < n; ++rank)
            m->item(order[static_cast<size_t>(rank)])->setData(rank, kSortRole);
    }
    m->setSortRole(kSortRole);
    m->sort(0);
    sorting_ = false;
}

} // namespace ui
