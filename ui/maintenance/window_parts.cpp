#include "ui/maintenance/window_parts.h"

#include <QScreen>

#include "controls/gauge.h"
#include "store/catalogue.h"
#include "ui/common/cp1251.h"
#include "ui/common/fonts.h"
#include "ui/common/main_list.h"

#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include <memory>

namespace ui {

std::string ToFileName(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString FromFileName(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

FileDialogSettings UpdateFileDialog(const std::string& appDir)
{
    // The catalogue's own tables are never update files: they are not listed.
    return {QStringLiteral("Фийлы Обновлений (*.xml)|*.xml"), FromFileName(appDir), QString(),
            {QString::fromLatin1(store::kGroupsFile), QString::fromLatin1(store::kAlbumsFile)}};
}

QToolButton* PictureButton(QWidget* parent, const char* name, Pictures::Button picture, const QString& hint,
                           int left, int top)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(QIcon(Pictures::speedButton(picture)));
    b->setIconSize(QSize(32, 32));
    b->setGeometry(left, top, 33, 33);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setFocusPolicy(Qt::NoFocus);
    if (!hint.isEmpty())
        b->setToolTip(hint);
    return b;
}

TGauge* GreenGauge(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* g = new TGauge(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setGeometry(left, top, width, height);
    g->setForeColor(QColor(0, 128, 0));
    g->setProgress(0);
    return g;
}

maint::Progress WindowProgress(QWidget* window, QWidget& mainWindow, TGauge* gauge1, TGauge* gauge2, QLabel* label)
{
    maint::Progress p;
    // Records handled since gauge 1 got its range, and the time of the last repaint of the windows.
    struct Pace {
        int handled = 0;
        QElapsedTimer sincePaint;
    };
    auto pace = std::make_shared<Pace>();
    auto gauge = [gauge1, gauge2](int n) { return n == 1 ? gauge1 : gauge2; };
    p.setMax = [gauge, pace](int n, int value) {
        if (TGauge* g = gauge(n))
            g->setMaxValue(value);
        if (n == 1) {
            pace->handled = 0;
            pace->sincePaint.invalidate();
        }
    };
    p.setProgress = [gauge](int n, int value) {
        if (TGauge* g = gauge(n))
            g->setProgress(value);
    };
    if (label)
        p.setLabel = [label](const std::string& text) { label->setText(ToQ(text)); };
    // Painted at once: the loop does not return to the event loop until it ends. A repaint of the
    // main window costs one to several milliseconds, so the windows repaint on the first record,
    // then on at most kRepaints evenly spaced records, and never twice within kInterval; the
    // gauges repaint themselves whenever their percentage changes.
    p.repaint = [window, &mainWindow, gauge1, pace] {
        constexpr int kRepaints = 200;
        constexpr qint64 kIntervalMs = 15;
        const int total = gauge1 ? gauge1->MaxValue() : 0;
        const int step = total > kRepaints ? (total + kRepaints - 1) / kRepaints : 1;
        if (pace->handled++ % step != 0)
            return;
        if (pace->sincePaint.isValid() && pace->sincePaint.elapsed() < kIntervalMs)
            return;
        mainWindow.repaint();
        window->repaint();
        pace->sincePaint.start();
    };
    return p;
}

void RestoreLink(store::Catalogue& catalogue, const std::string& group)
{
    try {
        catalogue.LinkTables();
    } catch (const store::EngineError&) {
        // A table that could not write stays open with its records, possibly unlinked; link every
        // detail, open the rest and put the groups table on `group` before the error shows,
        // so the main window never lists or inserts into a detail holding every group's records.
        for (store::TClientDataSet* t : {&catalogue.ClientDataSet2, &catalogue.ClientDataSet3}) {
            try {
                t->SetMasterFields("Groop");
                t->SetIndexFieldNames("Groop");
            } catch (const store::EngineError&) {
            }
        }
        for (store::TClientDataSet* t : {&catalogue.ClientDataSet1, &catalogue.ClientDataSet2, &catalogue.ClientDataSet3}) {
            try {
                if (!t->Active())
                    t->Open();
            } catch (const store::EngineError&) {
            }
        }
        try {
            if (group != kNoGroup && catalogue.ClientDataSet1.Active())
                catalogue.LocateGroup(group);
        } catch (const store::EngineError&) {
        }
        throw;
    }
    if (group != kNoGroup)
        catalogue.LocateGroup(group);
}

bool Guarded(QWidget* window, Prompts& prompts, const std::function<void()>& handler)
{
    return RunShowingEngineErrors(prompts, window, handler);
}

void SetDialogFont(QWidget* window) { window->setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11)); }

void TUnlinkedCatalogueDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

void TUnlinkedCatalogueDialog::keyPressEvent(QKeyEvent* event)
{
    // Esc does only what the focused control does with it; the window closes in its own ways.
    if (event->matches(QKeySequence::Cancel)) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TUnlinkedCatalogueDialog::done(int result)
{
    if (isVisible() && !closing_) {
        closing_ = true;
        Guarded(this, prompts_, [this] { FormClose(); });
        closing_ = false;
    }
    QDialog::done(result);
}

} // namespace ui
