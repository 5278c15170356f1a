/*
 * A modal, frameless, fixed-size dialog that shows the program name, version and two contact lines
 * as labels over a painted photograph and drawing, and closes through one Ok button. The
 * constructor places every child at fixed pixel positions. paintEvent draws the pictures
 * underneath the labels. showEvent centres the dialog on its screen and puts the focus on Ok.
 */
#include "ui/main/about_window.h"

#include "controls/xpbutton.h"
#include "ui/common/fonts.h"
#include "ui/common/pictures.h"

#include <QLabel>
#include <QPainter>
#include <QScreen>

namespace ui {

TForm5::TForm5(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("О программе"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(417, 273);
    setModal(true);

    // Each label gets a transparent background so the photograph shows through it, and is sized to
    // its own text before it is moved into place.
    auto label = [this](const char* name, const QString& text, int x, int y, int px, bool bold) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(pixelFont(QStringLiteral("Century Gothic"), px, bold));
        l->setAttribute(Qt::WA_TranslucentBackground);
        l->adjustSize();
        l->move(x, y);
        return l;
    };
    label("Label1", QStringLiteral("Strumbook"), 16, 56, 15, true);
    label("Label2", QStringLiteral("Ver 1.4 Final"), 48, 80, 21, true);
    label("Label3", kContactLine, 120, 176, 16, false);
    label("Label4", kForumLine, 109, 200, 16, false);

    XPButton1 = new TXPButton(this);
    XPButton1->setObjectName(QStringLiteral("XPButton1"));
    XPButton1->setCaption(QStringLiteral("Ok"));
    XPButton1->move(176, 224);
    // A click ends the dialog with accept(), so exec() returns.
    connect(XPButton1, &TXPButton::clicked, this, &TForm5::XPButton1Click);
}

void TForm5::XPButton1Click()
{
    accept();
}

void TForm5::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The photograph at its own size, clipped to the window; the drawing in its box, transparent.
    p.drawImage(0, 0, Pictures::photograph());
    p.drawPixmap(208, 32, Pictures::drawing());
}

void TForm5::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the screen the dialog is shown on, using the available area without the task bar,
    // after the base class has handled the show.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    // Puts the keyboard focus on Ok on every showing.
    XPButton1->setFocus();
}

} // namespace ui
