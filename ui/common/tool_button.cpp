/*
 * Builds an icon-only, auto-raised tool button that never takes focus and forwards its clicks to a
 * menu action.
 */
#include "ui/common/tool_button.h"

#include <QAction>
#include <QToolButton>

namespace ui {

QToolButton* MakeMenuToolButton(QWidget* parent, const char* name, const QString& hint, const QIcon& icon,
                                QAction* menuItem)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(icon);
    b->setIconSize(QSize(32, 32));
    b->setFixedSize(39, 38);
    b->setAutoRaise(true);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setFocusPolicy(Qt::NoFocus);
    // The button stays enabled, so each click checks the action first; with menuItem as context,
    // the connection ends when the action is destroyed.
    QObject::connect(b, &QToolButton::clicked, menuItem, [menuItem] {
        if (menuItem->isEnabled())
            menuItem->trigger();
    });
    return b;
}

} // namespace ui
