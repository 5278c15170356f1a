#pragma once
// Menu items, the tool buttons that run them, and the first placing of a window.

#include <QIcon>
#include <QKeySequence>
#include <QString>

class QAction;
class QMenu;
class QToolButton;
class QWidget;

namespace ui {

// Adds a menu item named `name` with its window-wide shortcut and picture; the caller connects it.
QAction* MakeMenuItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                      const QIcon& icon);

// Centres a window on its screen the first time it is shown; later showings keep where the user left it.
void CentreOnFirstShow(QWidget* window, bool& shownOnce);

// A flat 39 x 38 button showing a 32 x 32 picture and a hint; a click runs `menuItem`, but only
// while that item is enabled.
QToolButton* MakeMenuToolButton(QWidget* parent, const char* name, const QString& hint, const QIcon& icon,
                                QAction* menuItem);

} // namespace ui
