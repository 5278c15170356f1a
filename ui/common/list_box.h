#pragma once
// A sorted list box: items keep alphabetical order whatever the order they are added in.

#include <QListWidget>

#include <functional>

namespace ui {

class TListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TListBox(QWidget* parent = nullptr);

    // Empties the list; no item is selected afterwards.
    void Clear();
    // Adds an item at its alphabetical place (at the end of a pending batch while updating).
    void Add(const QString& text);
    // Suspends repainting and collects added items until EndUpdate sorts them in at once.
    void BeginUpdate();
    void EndUpdate();
    int Count() const { return count() + static_cast<int>(pending_.size()); }
    QString Item(int index) const { return item(index) ? item(index)->text() : QString(); }
    QStringList Items() const;
    // The selected item's index, or -1.
    int ItemIndex() const;
    void SetItemIndex(int index);
    void DeleteItem(int index);
    // Alphabetical order of the list: case-insensitive, Latin before Cyrillic, ё beside е.
    static bool Less(const QString& a, const QString& b);

signals:
    // A click on an item, or a selection change made with the keys.
    void Click();
    // A double click on the list.
    void DblClick();
    // Enter, Esc or Backspace received while the list has the focus (as a character code: 13, 27, 8).
    void KeyPress(int character);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int updating_ = 0;
    QStringList pending_;
};

} // namespace ui
