/*
 * Lays out labelled panels in a row, in a bar 19 pixels high with a stretch after them.
 */
#include "ui/common/status_bar.h"

#include <QHBoxLayout>

namespace ui {

TStatusBar::TStatusBar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    layout->addStretch(1);
    setFixedHeight(19);
}

QLabel* TStatusBar::AddPanel(int width, Qt::Alignment alignment, bool bevel, const QString& text)
{
    auto* panel = new QLabel(text, this);
    panel->setFixedWidth(width);
    panel->setAlignment(alignment | Qt::AlignVCenter);
    panel->setFrameStyle(bevel ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
    panel->setObjectName(QStringLiteral("Panel%1").arg(panels_.size()));
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    // Inserting before the last layout item keeps the constructor's stretch at the far right.
    // Panels therefore sit left-aligned in the order added, named Panel0, Panel1 and so on.
    layout->insertWidget(layout->count() - 1, panel);
    panels_.push_back(panel);
    return panel;
}

} // namespace ui
