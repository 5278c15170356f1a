#pragma once
// A tool bar button that runs a menu item's command.

#include <QIcon>
#include <QString>

class QAction;
class QToolButton;
class QWidget;

namespace ui {

// A flat 39 x 38 button showing a 32 x 32 picture and a hint; a click runs `menuItem`, but only
// while that item is enabled.
QToolButton* MakeMenuToolButton(QWidget* parent, const char* name, const QString& hint, const QIcon& icon,
                                QAction* menuItem);

} // namespace ui
