/*
 * Makes menu items, the tool buttons that run them, and centres a window the first time it is
 * shown. A button made here does not own its action. It triggers the menu item only while that
 * item is enabled, so disabling the item also silences its button.
 */
#include "ui/common/menu_command.h"

#include <QAction>
#include <QMenu>
#include <QScreen>
#include <QToolButton>

namespace ui {

QAction* MakeMenuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                      const QIcon& icon)
{
    QAction* a = menu->addAction(icon, caption);
    a->setObjectName(QString::fromLatin1(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // A window-wide shortcut works anywhere in the item's window, not only while the menu is
        // open.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    a->setIconVisibleInMenu(!icon.isNull());
    return a;
}

void CentreOnFirstShow(QWidget* window, bool& shownOnce)
{
    if (shownOnce)
        return;
    // The flag is set before the screen check, so a window that has no screen is not centred on a
    // later showing either.
    shownOnce = true;
    // Subtracting the window's own centre puts its middle on the middle of the screen's free area.
    if (QScreen* s = window->screen())
        window->move(s->availableGeometry().center() - window->rect().center());
}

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
    // The button takes no focus, so a click leaves the focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    // With the action as context object, the connection ends when the action is destroyed.
    QObject::connect(b, &QToolButton::clicked, menuItem, [menuItem] {
        if (menuItem->isEnabled())
            menuItem->trigger();
    });
    return b;
}

} // namespace ui
