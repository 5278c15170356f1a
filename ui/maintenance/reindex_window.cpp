/*
 * Shows a fixed-size modal dialog that explains reindexing and, on Продолжить, runs maint::Reindex
 * over the catalogue for the main list's listed group, feeding Gauge1 and Label2 through
 * WindowProgress. The continue click runs inside Guarded, so an engine error thrown by Reindex
 * skips accept() and appears in an error box while the window stays open. Cancel only rejects.
 * Each showing centres the dialog on the main list's window, and Esc is swallowed, so the buttons
 * and the title bar's close button are the ways out.
 */
#include "ui/maintenance/reindex_window.h"

#include "controls/gauge.h"
#include "controls/xpbutton.h"
#include "maintenance/reindex.h"
#include "store/catalogue.h"
#include "ui/common/fonts.h"
#include "ui/common/main_list.h"
#include "ui/common/prompts.h"
#include "ui/maintenance/window_parts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

namespace ui {

namespace {

const QString kExplanation = QStringLiteral(
    "       Реиндексацию базы следует проводить в случае возникновения глюков в работе, либо после "
    "активного редактирования или удаления текстов. Данный процесс заимёт какое-то время в зависимости "
    "от размера Базы!");

} // namespace

TForm8::TForm8(store::Catalogue& catalogue, Prompts& prompts, MainList& list, QWidget* parent)
    : QDialog(parent), catalogue_(catalogue), prompts_(prompts), list_(list)
{
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Реиндексация Базы"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(699, 192);
    SetDialogFont(this);

    Label1 = new QLabel(kExplanation, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 8, 673, 73);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The translucent background lets the dialog's own background show behind the red text.
    Label1->setAttribute(Qt::WA_TranslucentBackground);
    Label1->setFont(pixelFont(QStringLiteral("Century Gothic"), 16));
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(red);

    Label2 = new QLabel(QStringLiteral("Прогресс"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(8, 96, 681, 16);

    // Only the first gauge is created; this window has no second pass bar.
    Gauge1 = GreenGauge(this, "Gauge1", 8, 112, 681, 33);

    XPButton1 = new TXPButton(QStringLiteral("Продолжить"), this);
    XPButton1->setObjectName(QStringLiteral("XPButton1"));
    XPButton1->move(248, 152);
    // Wrapped in Guarded so an engine error from the reindex becomes a message box instead of
    // leaving the slot.
    connect(XPButton1, &TXPButton::clicked, this, [this] { Guarded(this, prompts_, [this] { XPButton1Click(); }); });

    XPButton2 = new TXPButton(QStringLiteral("Отмена"), this);
    XPButton2->setObjectName(QStringLiteral("XPButton2"));
    XPButton2->move(368, 152);
    // Connected directly, without Guarded, since it only rejects.
    connect(XPButton2, &TXPButton::clicked, this, &TForm8::XPButton2Click);
}

TForm8::~TForm8() = default;

void TForm8::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the main window.
    const QRect main = list_.ListWindow().frameGeometry();
    // rect() is in local coordinates, so its centre is half the dialog's size; with the main
    // window centred at (800, 500) and this 699 x 192 dialog, rect().center() is (349, 95) and the
    // top-left goes to (451, 405).
    move(main.center() - rect().center());
}

void TForm8::keyPressEvent(QKeyEvent* event)
{
    // Esc does only what the focused control does with it; the window closes in its own ways.
    if (event->matches(QKeySequence::Cancel)) {
        // Returning without calling QDialog::keyPressEvent keeps QDialog's own Esc handling from
        // rejecting the window.
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm8::XPButton1Click()
{
    // No second gauge is passed, and Label2 receives the pass names; if Reindex throws, accept()
    // below is never reached.
    maint::Reindex(catalogue_, list_.ListedGroup(), WindowProgress(this, list_.ListWindow(), Gauge1, nullptr, Label2));
    accept();
}

void TForm8::XPButton2Click() { reject(); }

} // namespace ui
