// Gallery of the flat-styled controls in each of their states, for looking at them.
// Live controls can be clicked and typed into; states that need a held mouse button or a
// pointer are shown as snapshots taken by driving a button through them.
#include "controls/gauge.h"
#include "controls/xpbutton.h"
#include "controls/xpedit.h"
#include "controls/xpgroupbox.h"
#include "controls/xplabel.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

// show() is needed for captions created after the window is already visible, such as the snapshot
// names; earlier calls do no harm. adjustSize fits the label to its text.
QLabel* caption(const QString& text, QWidget* parent, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->move(x, y);
    l->adjustSize();
    l->show();
    return l;
}

// A 16 x 16 glyph with a magenta background that the button leaves out.
QPixmap sampleGlyph()
{
    QImage img(16, 16, QImage::Format_RGB32);
    img.fill(QColor(255, 0, 255));
    QPainter p(&img);
    p.setPen(QColor(0, 100, 0));
    p.setBrush(QColor(60, 180, 60));
    p.drawEllipse(2, 2, 11, 11);
    p.end();
    return QPixmap::fromImage(img);
}

void send(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons held)
{
    // A move event carries no button of its own but keeps `held` as the buttons still down, as a
    // drag needs. Press events name the left button. The global position is mapped from the
    // widget-local one.
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    // sendEvent delivers synchronously, so the button is already in the driven state when the
    // caller grabs it.
    QApplication::sendEvent(w, &e);
}

// Picture of a scratch button driven into one state.
QPixmap buttonState(QWidget* window, const QString& text, const std::function<void(TXPButton*)>& drive)
{
    // The scratch button is a child of the window, so it inherits its font and palette and can
    // take focus in the active window. It is placed at -200,-200 so it is never visible in the
    // window, and it is destroyed when the function returns.
    TXPButton b(text, window);
    b.move(-200, -200);
    b.show();
    drive(&b);
    // grab() renders the widget itself, so the shot is taken even though it lies outside the
    // window's visible area.
    const QPixmap shot = b.grab();
    b.hide();
    return shot;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Requests for these two face names are redirected to families likely to be installed, so
    // fonts named after them resolve to real fonts.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Century Gothic"), QStringLiteral("URW Gothic"));
    QFont base(QStringLiteral("MS Sans Serif"));
    // A pixel size, not a point size, keeps text metrics the same on screens of different density.
    base.setPixelSize(11);
    QApplication::setFont(base);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Strumbook controls"));
    window.resize(1240, 860);
    QPalette pal = window.palette();
    // Window background that every control without its own colour is drawn on.
    pal.setColor(QPalette::Window, QColor(236, 233, 216));
    pal.setColor(QPalette::WindowText, Qt::black);
    window.setPalette(pal);

    // --- gauges -------------------------------------------------------------------------------
    auto* gauges = new TXPGroupBox(QStringLiteral("TGauge"), &window);
    gauges->setBorderColor(Qt::black);
    gauges->setGeometry(10, 10, 620, 330);
    int y = 24;
    // Three static bars 32 pixels apart, at the empty, a middle and the full value. The caption at
    // y+6 sits roughly level with the 25-pixel bar.
    for (int pct : {0, 42, 100}) {
        auto* g = new TGauge(gauges);
        g->setGeometry(12, y, 521, 25);
        g->setForeColor(QColor(0, 128, 0));
        g->setProgress(pct);
        caption(QStringLiteral("%1 %").arg(pct), gauges, 545, y + 6);
        y += 32;
    }
    auto* moving = new TGauge(gauges);
    moving->setGeometry(12, y, 521, 25);
    moving->setForeColor(QColor(0, 128, 0));
    // With a range of 0..1000 the percentage changes only about every tenth step, and setProgress
    // repaints only when the percentage changes.
    moving->setMaxValue(1000);
    caption(QStringLiteral("live"), gauges, 545, y + 6);
    auto* timer = new QTimer(&window);
    // Progress steps by 7 every 30 ms and wraps modulo 1001. Since 1001 = 7 × 143, it runs 0, 7,
    // …, 994 and back to 0, so this bar never shows 100 %. Passing moving as the context object
    // drops the connection if the gauge goes away.
    QObject::connect(timer, &QTimer::timeout, moving, [moving] { moving->setProgress((moving->Progress() + 7) % 1001); });
    timer->start(30);
    y += 40;
    int x = 12;
    // Seven square gauges, 76 pixels wide and 86 apart. The last one starts at 12 + 6 × 86 = 528
    // and ends at 604, inside the 620-wide box.
    const struct {
        TGaugeKind kind;
        int progress;
        TBorderStyle border;
        const char* name;
    } kinds[] = {
        {gkText, 37, bsSingle, "gkText"},         {gkVerticalBar, 65, bsSingle, "gkVerticalBar"},
        {gkVerticalBar, 100, bsNone, "vertical bsNone"}, {gkPie, 30, bsSingle, "gkPie 30"},
        {gkPie, 80, bsSingle, "gkPie 80"},        {gkNeedle, 25, bsSingle, "gkNeedle 25"},
        {gkNeedle, 70, bsNone, "gkNeedle bsNone"},
    };
    for (const auto& k : kinds) {
        auto* g = new TGauge(gauges);
        g->setGeometry(x, y, 76, 76);
        g->setKind(k.kind);
        g->setBorderStyle(k.border);
        g->setForeColor(QColor(0, 0, 160));
        g->setBackColor(QColor(255, 255, 220));
        g->setProgress(k.progress);
        caption(QString::fromLatin1(k.name), gauges, x, y + 80);
        x += 86;
    }
    auto* noText = new TGauge(gauges);
    // Placed below the square gauges' captions, which sit at y+80.
    noText->setGeometry(12, y + 104, 300, 20);
    noText->setForeColor(QColor(128, 0, 0));
    noText->setShowText(false);
    noText->setProgress(60);
    caption(QStringLiteral("ShowText off"), gauges, 320, y + 108);

    // --- buttons ------------------------------------------------------------------------------
    auto* buttons = new TXPGroupBox(QStringLiteral("TXPButton"), &window);
    buttons->setBorderColor(Qt::black);
    buttons->setGeometry(640, 10, 590, 330);
    // The label was sized to its first text, so it is widened to keep longer click reports from
    // being cut off.
    auto* clicks = caption(QStringLiteral("clicks: none yet"), buttons, 12, 300);
    clicks->resize(400, clicks->height());
    // Each connection keeps its own copy of report and of the caption text.
    auto report = [clicks](const QString& what) { clicks->setText(QStringLiteral("clicked: ") + what); };
    const QStringList captions = {QStringLiteral("Продолжить"), QStringLiteral("Отмена"), QStringLiteral("&Default"),
                                  QStringLiteral("Disabled"), QStringLiteral("Glyph")};
    x = 12;
    for (const QString& text : captions) {
        auto* b = new TXPButton(text, buttons);
        b->move(x, 24);
        // The caption text selects each button's special setup.
        if (text == QStringLiteral("&Default"))
            b->setDefault(true);
        if (text == QStringLiteral("Disabled"))
            b->setEnabled(false);
        if (text == QStringLiteral("Glyph")) {
            // The glyph button gets a wider size to hold the image beside its text.
            b->resize(90, 25);
            b->setGlyph(sampleGlyph());
        }
        QObject::connect(b, &TXPButton::clicked, clicks, [report, text] { report(text); });
        // Buttons are laid out by their own widths, so each keeps the size its caption gives it.
        x += b->width() + 10;
    }
    auto* add = new TXPButton(QStringLiteral("Add"), buttons);
    add->setGeometry(12, 60, 33, 21);
    auto* del = new TXPButton(QStringLiteral("Del"), buttons);
    del->setGeometry(55, 60, 73, 21);
    auto* longOne = new TXPButton(QStringLiteral("A caption far too long to fit"), buttons);
    longOne->move(138, 58);
    caption(QStringLiteral("live: Default shows the blue ring while the focus is off the buttons"), buttons, 12, 90);

    // Put right of the enlarged snapshots, whose grid ends at 12 + 2 × 160 + 146 = 478.
    caption(QStringLiteral("the snapshots\nat twice\nthe size"), buttons, 500, 190);

    // --- edits --------------------------------------------------------------------------------
    auto* edits = new TXPGroupBox(QStringLiteral("TXPEdit"), &window);
    edits->setBorderColor(Qt::black);
    edits->setGeometry(10, 350, 620, 230);
    auto* focusFirst = new TXPEdit(edits);
    focusFirst->setGeometry(12, 24, 281, 19);
    focusFirst->setMaxLength(100);
    focusFirst->setText(QStringLiteral("Группа крови"));
    // The handler receives the typed character by reference and can replace it before it is
    // inserted.
    focusFirst->setOnKeyPress([](QChar& key) { key = key.toUpper(); });
    caption(QStringLiteral("MaxLength 100, typed letters upper-cased"), edits, 305, 27);
    auto* year = new TXPEdit(edits);
    year->setGeometry(12, 52, 49, 19);
    year->setMaxLength(4);
    // Four characters fill MaxLength exactly, so no more can be typed until one is deleted.
    year->setText(QStringLiteral("0000"));
    caption(QStringLiteral("MaxLength 4"), edits, 305, 55);
    auto* readOnly = new TXPEdit(edits);
    readOnly->setGeometry(12, 80, 481, 19);
    readOnly->setReadOnly(true);
    readOnly->setText(QStringLiteral("/home/user/Strumbook/Update.upd"));
    caption(QStringLiteral("ReadOnly"), edits, 505, 83);
    auto* disabled = new TXPEdit(edits);
    disabled->setGeometry(12, 108, 281, 19);
    disabled->setText(QStringLiteral("disabled"));
    disabled->setEnabled(false);
    caption(QStringLiteral("disabled"), edits, 305, 111);
    auto* wide = new TXPEdit(edits);
    wide->setGeometry(12, 136, 281, 23);
    // The edit is 23 pixels high instead of 19, leaving two extra pixels on each side for the
    // thicker border.
    wide->setEnabledBorderWidth(3);
    wide->setEnabledBorderColor(QColor(0, 60, 115));
    wide->setText(QStringLiteral("border width 3"));
    caption(QStringLiteral("EnabledBorderWidth 3"), edits, 305, 140);
    auto* password = new TXPEdit(edits);
    password->setGeometry(12, 168, 281, 19);
    password->setPasswordChar(QLatin1Char('*'));
    password->setText(QStringLiteral("secret"));
    caption(QStringLiteral("PasswordChar *"), edits, 305, 171);
    auto* upper = new TXPEdit(edits);
    upper->setGeometry(12, 196, 281, 19);
    upper->setCharCase(ecUpperCase);
    upper->setText(QStringLiteral("ecUpperCase"));
    caption(QStringLiteral("CharCase ecUpperCase"), edits, 305, 199);

    // --- labels -------------------------------------------------------------------------------
    auto* labels = new TXPGroupBox(QStringLiteral("TXPLabel"), &window);
    labels->setBorderColor(Qt::black);
    labels->setGeometry(640, 350, 590, 230);
    // Both fonts resolve through the substitutions set at start-up.
    QFont gothic(QStringLiteral("Century Gothic"));
    gothic.setPixelSize(13);
    QFont sans(QStringLiteral("MS Sans Serif"));
    sans.setPixelSize(13);
    const QStringList titles = {QStringLiteral("Название Песни:"), QStringLiteral("Из Альбома:"),
                                QStringLiteral("Стиль:"), QStringLiteral("Год:")};
    y = 24;
    // Each row pairs a title label with a value label at x=150, and rows are 24 pixels apart.
    for (const QString& t : titles) {
        auto* l = new TXPLabel(t, labels);
        l->move(12, y);
        l->setFont(gothic);
        l->setForegroundColor(QColor(0, 0, 128));
        l->setBackgroundColor(Qt::white);
        auto* v = new TXPLabel(QStringLiteral("----"), labels);
        v->move(150, y);
        v->setFont(sans);
        v->setForegroundColor(QColor(128, 0, 0));
        v->setBackgroundColor(Qt::white);
        y += 24;
    }
    auto* defaults = new TXPLabel(QStringLiteral("Default colours, Offset 1"), labels);
    defaults->move(300, 24);
    auto* offset3 = new TXPLabel(QStringLiteral("Offset 3"), labels);
    offset3->move(300, 48);
    offset3->setOffset(3);
    offset3->setFont(gothic);
    auto* right = new TXPLabel(QStringLiteral("caRight in a fixed box"), labels);
    // Auto-size is switched off before the geometry is set, so the 250-pixel box is kept and the
    // right alignment has room to show.
    right->setAutoSize(false);
    right->setGeometry(300, 80, 250, 16);
    right->setCaptionAlignment(caRight);
    right->setForegroundColor(QColor(0, 0, 128));
    right->setBackgroundColor(Qt::white);

    // --- group boxes --------------------------------------------------------------------------
    auto* boxes = new QWidget(&window);
    // A plain widget, not a group box, holding the group-box samples.
    boxes->setGeometry(10, 590, 1220, 260);
    // No size or caption is set, to show the defaults.
    auto* plain = new TXPGroupBox(boxes);
    plain->move(0, 10);
    caption(QStringLiteral("defaults, no caption"), boxes, 0, 120);
    auto* black = new TXPGroupBox(QStringLiteral("Данные о новой песне"), boxes);
    black->setGeometry(200, 10, 417, 193);
    black->setBorderColor(Qt::black);
    // Child controls inside a group box show how they sit on its border and background.
    auto* inside = new TXPButton(QStringLiteral("Продолжить"), black);
    inside->move(240, 155);
    auto* inside2 = new TXPButton(QStringLiteral("Отмена"), black);
    inside2->move(323, 155);
    auto* insideEdit = new TXPEdit(black);
    insideEdit->setGeometry(16, 40, 281, 19);
    insideEdit->setText(QStringLiteral("text in the box's colour"));
    auto* thick = new TXPGroupBox(QStringLiteral("BorderWidth 3, centred"), boxes);
    thick->setGeometry(630, 10, 280, 120);
    thick->setBorderWidth(3);
    thick->setBorderColor(QColor(0, 60, 115));
    thick->setCaptionAlignment(caCenter);
    auto* corners = new TXPGroupBox(QStringLiteral("CornersOffset 30, caRight"), boxes);
    corners->setGeometry(920, 10, 290, 120);
    corners->setCornersOffset(30);
    corners->setCaptionAlignment(caRight);
    corners->setBorderColor(QColor(128, 0, 0));

    window.show();
    // processEvents lets the show and the activation take effect before the buttons are driven.
    QApplication::setActiveWindow(&window);
    QApplication::processEvents();
    // The focused state needs an active window, so the snapshots come after showing it.
    {
        // A press point inside the button's area.
        const QPoint in(30, 12);
        const struct {
            const char* name;
            std::function<void(TXPButton*)> drive;
        } states[] = {
            {"normal", [](TXPButton*) {}},
            {"hot", [](TXPButton* b) {
                 // A synthetic enter event gives the hover state without a real pointer.
                 QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
                 QApplication::sendEvent(b, &e);
             }},
            {"focused", [](TXPButton* b) { b->setFocus(); }},
            {"pressed", [in](TXPButton* b) { send(b, QEvent::MouseButtonPress, in, Qt::LeftButton); }},
            {"dragged out", [in](TXPButton* b) {
                 send(b, QEvent::MouseButtonPress, in, Qt::LeftButton);
                 // The press is made inside, then the pointer moves to x=200, past the button's
                 // width, with the left button still held.
                 send(b, QEvent::MouseMove, QPoint(200, 12), Qt::LeftButton);
             }},
            {"disabled", [](TXPButton* b) { b->setEnabled(false); }},
        };
        x = 12;
        int index = 0;
        for (const auto& s : states) {
            // buttons is already shown, so each new label needs its own show().
            auto* shot = new QLabel(buttons);
            shot->setPixmap(buttonState(&window, QStringLiteral("Ok"), s.drive));
            shot->move(x, 130);
            shot->show();
            caption(QString::fromLatin1(s.name), buttons, x, 160);
            // Enlarged, to see the rings pixel by pixel.
            auto* big = new QLabel(buttons);
            // IgnoreAspectRatio forces exactly 146 × 50 whatever the shot's size.
            // FastTransformation uses nearest-neighbour scaling, so each pixel stays a sharp
            // block.
            big->setPixmap(shot->pixmap().scaled(146, 50, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            big->resize(146, 50);
            // Three per row, 160 across and 54 down. Index 4, for example, lands at x=172, y=234.
            big->move(12 + (index % 3) * 160, 180 + (index / 3) * 54);
            big->show();
            // The small shots sit 95 apart, so the sixth starts at 12 + 5 × 95 = 487.
            x += 95;
            ++index;
        }
    }
    // Focus goes to an edit after the snapshots, so the Default button shows its ring while the
    // buttons are unfocused.
    focusFirst->setFocus();
    // All the controls live on the stack-held window, or on widgets parented to it, until the
    // event loop returns.
    return app.exec();
}
