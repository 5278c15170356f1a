#pragma once
// A sorted list box: items keep the main list's order (order/, the program's one collation)
// whatever the order they are added in.
// One item or none is selected; the current row is always the selected one, so no row looks
// current while nothing is selected.

#include <QListView>

#include <array>
#include <QStringList>

namespace ui {

class TListBox : public QListView {
    Q_OBJECT
public:
    explicit TListBox(QWidget* parent = nullptr);
    ~TListBox() override;

    // Empties the list; no item is selected afterwards.
    void Clear();
    // Adds an item at its alphabetical place (at the end of a pending batch while updating).
    void Add(const QString& text);
    // Replaces every item by `texts`, sorted; no item is selected and the list shows its top.
    void Assign(const QStringList& texts);
    // As Assign, for texts already in the list's order (as order::ListOrder gives them).
    void AssignSorted(QStringList sortedTexts);
    // Suspends repainting and collects added items until EndUpdate sorts them in at once.
    void BeginUpdate();
    void EndUpdate();
    int Count() const;
    QString Item(int index) const;
    QStringList Items() const;
    // The selected item's index, or -1.
    int ItemIndex() const;
    // Selects the item and shows it; -1 selects none.
    void SetItemIndex(int index);
    void DeleteItem(int index);
    // Removes one item whose text is exactly `text`; false when there is none.
    bool Remove(const QString& text);
    // Height of every row in pixels; 0 leaves it to the font.
    void SetItemHeight(int pixels);
    int ItemHeight() const;
    // Changes with every change of the items, so whoever filled the list can tell it is untouched.
    quint64 Revision() const;
    // The list's order: order::ListLess of the texts' 1251 bytes (case-insensitive, Latin before
    // Cyrillic, ё beside е); texts alike in the code page, which lacks some of their characters,
    // by their characters' codes.
    static bool Less(const QString& a, const QString& b);

signals:
    // A click on an item, or a selection change made with the keys or by dragging.
    void Click();
    // A double click on the list.
    void DblClick();
    // Enter, Esc or Backspace received while the list has the focus (as a character code: 13, 27, 8).
    void KeyPress(int character);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    class Model;
    // Selects `row` from a user's key or mouse and tells the window when the selection moved.
    void selectByUser(int row, bool always);
    int rowsPerPage() const;
    // The items of `texts` in the list's order. The last few big lists sorted are remembered with
    // their input, so going back to the group list or into the same group again sorts nothing.
    QStringList sortedItems(const QStringList& texts);

    Model* model_;
    int updating_ = 0;
    QStringList pending_;
    bool dragging_ = false;
    struct Sorted {
        QStringList input, output;
    };
    std::array<Sorted, 2> remembered_; // most recently used first
};

} // namespace ui
