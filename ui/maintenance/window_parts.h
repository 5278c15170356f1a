#pragma once
// What the three maintenance windows share: file names, the open dialog, picture buttons,
// gauges, the progress wiring and the restoring of the master/detail link.
// Room ui/maintenance/: the install, build and reindex windows over the maintenance/ algorithms; they
// take the catalogue, the prompts and the main list (ui/common/main_list.h), not the main window.

#include "maintenance/progress.h"
#include "ui/common/pictures.h"
#include "ui/common/prompts.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <string>

class QLabel;
class QToolButton;
class QWidget;
class TGauge;

namespace store {
struct Catalogue;
}

namespace ui {

class MainList;

// A path as the file system spells it, for the engine.
std::string ToFileName(const QString& path);
// A path from the engine, for an edit or a message.
QString FromFileName(const std::string& path);

// The update files' open dialog, starting in the catalogue's folder `appDir`.
FileDialogSettings UpdateFileDialog(const std::string& appDir);

// A flat 33 x 33 button showing a 32 x 32 picture, the hint as tooltip.
QToolButton* PictureButton(QWidget* parent, const char* name, Pictures::Button picture, const QString& hint,
                           int left, int top);

// A green horizontal bar gauge at 0.
TGauge* GreenGauge(QWidget* parent, const char* name, int left, int top, int width, int height);

// Gauges, label and repainting of `window` and the main window, for a maintenance loop; the
// windows repaint on the first record and then on evenly spaced records a few times a second.
maint::Progress WindowProgress(QWidget* window, QWidget& mainWindow, TGauge* gauge1, TGauge* gauge2, QLabel* label);

// Closes and reopens the three tables linked again, the groups table on `group` (the listed one,
// "no" for none). After a failed close it still links and opens what it can, then rethrows the
// engine's error.
void RestoreLink(store::Catalogue& catalogue, const std::string& group);

// Runs a handler, showing an engine error in an error box over `window`; false when it failed.
bool Guarded(QWidget* window, Prompts& prompts, const std::function<void()>& handler);

// The dialogs' default font: MS Sans Serif, 11 pixels.
void SetDialogFont(QWidget* window);

// A window that works on the unlinked catalogue: centred at each showing, and its closing
// (FormClose) runs exactly once, whichever way it is closed.
class TUnlinkedCatalogueDialog : public QDialog {
public:
    TUnlinkedCatalogueDialog(store::Catalogue& catalogue, Prompts& prompts, MainList& list, QWidget* parent)
        : QDialog(parent), catalogue_(catalogue), prompts_(prompts), list_(list)
    {
    }
    // Puts the catalogue back as the main window needs it.
    virtual void FormClose() = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

    store::Catalogue& catalogue_;
    Prompts& prompts_;
    MainList& list_; // the main list, put back at the group level after an install

private:
    bool closing_ = false;
};

} // namespace ui
