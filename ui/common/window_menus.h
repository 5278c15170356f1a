#pragma once
// The menu bar of a window of its own (the playing view, the sets window): named menus and items
// whose handlers show an engine error in a box over the window.

#include <QKeySequence>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QVBoxLayout;
class QWidget;

namespace ui {

class Prompts;

class WindowMenus {
public:
    // Puts a menu bar named MainMenu1 at the top of `layout`.
    WindowMenus(QWidget* window, QVBoxLayout* layout, Prompts& prompts);
    QMenuBar* bar() const { return bar_; }
    QMenu* menu(const char* name, const QString& caption) const;
    QAction* item(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                  std::function<void()> run) const;

private:
    QWidget* window_;
    Prompts& prompts_;
    QMenuBar* bar_;
};

} // namespace ui
