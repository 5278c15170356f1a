#pragma once
// An editable drop-down box whose list keeps alphabetical order however items are added.

#include <QComboBox>

namespace ui {

class TSortedComboBox : public QComboBox {
    Q_OBJECT
public:
    // Editable, adds nothing by itself on Enter, completes case-sensitively; adding items keeps the text.
    explicit TSortedComboBox(QWidget* parent = nullptr);

    // The list's texts in the order shown.
    QStringList Items() const;

protected:
    // Up and Down step from the item the text names; from a text that is no item, Down picks the
    // first item and Up the last. A pick by key is announced like a pick from the drop-down.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sortItems();
    bool sorting_ = false;
    QString keptText_;
};

} // namespace ui
