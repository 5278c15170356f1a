/*
 * Builds a window's menu bar and its items; every item's handler runs through
 * RunShowingEngineErrors with the window and prompts given at construction.
 */
#include "ui/common/window_menus.h"

#include "ui/common/menu_command.h"
#include "ui/common/prompts.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

namespace ui {

WindowMenus::WindowMenus(QWidget* window, QVBoxLayout* layout, Prompts& prompts)
    : window_(window), prompts_(prompts), bar_(new QMenuBar(window))
{
    bar_->setObjectName(QStringLiteral("MainMenu1"));
    layout->setMenuBar(bar_);
}

QMenu* WindowMenus::menu(const char* name, const QString& caption) const
{
    QMenu* m = bar_->addMenu(caption);
    m->setObjectName(QString::fromLatin1(name));
    return m;
}

QAction* WindowMenus::item(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                           std::function<void()> run) const
{
    QAction* a = MakeMenuItem(menu, name, caption, key, {});
    // Locals are captured instead of this, so the handlers do not depend on the WindowMenus
    // object; prompts is held by reference and must outlive the window, whose destruction ends the
    // connection.
    QWidget* window = window_;
    Prompts& prompts = prompts_;
    QObject::connect(a, &QAction::triggered, window,
                     [&prompts, window, run = std::move(run)] { RunShowingEngineErrors(prompts, window, run); });
    return a;
}

} // namespace ui
