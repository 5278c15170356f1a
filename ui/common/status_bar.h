#pragma once
// A status bar of fixed-width text panels.

#include <QLabel>
#include <QWidget>

#include <vector>

namespace ui {

class TStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TStatusBar(QWidget* parent = nullptr);
    // Adds a panel of the given width; `bevel` draws the sunken panel edge.
    QLabel* AddPanel(int width, Qt::Alignment alignment, bool bevel, const QString& text = {});
    QLabel* Panel(int index) const { return panels_.at(static_cast<size_t>(index)); }
    int PanelCount() const { return static_cast<int>(panels_.size()); }

private:
    std::vector<QLabel*> panels_;
};

} // namespace ui
