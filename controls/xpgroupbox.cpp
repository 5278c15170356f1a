/*
 * Paints a group box frame and caption entirely in paintEvent, driven by a handful of bounded
 * settings. Each setter stores a changed value and calls update(), so the next paint picks it up;
 * width and offsets are forced into range on the way in. The frame's top edge is drawn at half the
 * font height so that it runs through the caption row. The caption then paints over the line with
 * the fill colour. Mouse releases and hover changes are turned into signals.
 */
#include "controls/xpgroupbox.h"

#include "controls/property.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Forces value into 1..high: clamp(0, 10) gives 1, clamp(12, 10) gives 10, clamp(5, 10) gives 5.
int clamp(int value, int high)
{
    return value > high ? high : (value < 1 ? 1 : value);
}

} // namespace

TXPGroupBox::TXPGroupBox(QWidget* parent) : QWidget(parent)
{
    // Its own font and caption colour, fixed at creation rather than taken from the parent.
    QFont own = QApplication::font();
    // Marks every font attribute as set on this widget, so a parent's font change does not flow
    // into the box.
    own.setResolveMask(QFont::AllPropertiesResolved);
    setFont(own);
    QPalette pal;
    pal.setResolveMask(0);
    pal.setColor(QPalette::WindowText, QColor(0, 83, 208));
    pal.setColor(QPalette::Text, QColor(0, 83, 208));
    setPalette(pal);
    // paintEvent fills the whole rect itself, so Qt can skip erasing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(185, 105);
}

TXPGroupBox::TXPGroupBox(const QString& caption, QWidget* parent) : TXPGroupBox(parent)
{
    caption_ = caption;
}

void TXPGroupBox::setCaption(const QString& caption)
{
    if (AssignIfChanged(caption_, caption))
        update();
}

void TXPGroupBox::setBorderColor(const QColor& color)
{
    if (AssignIfChanged(borderColor_, color))
        update();
}

void TXPGroupBox::setBorderWidth(int width)
{
    // Compares the unclamped value, so setting 15 when the width is already 10 stores 10 again and
    // still repaints.
    if (width == borderWidth_)
        return;
    borderWidth_ = clamp(width, 10);
    update();
}

void TXPGroupBox::setCornersOffset(int offset)
{
    if (offset == cornersOffset_)
        return;
    cornersOffset_ = clamp(offset, 30);
    update();
}

void TXPGroupBox::setCaptionOffset(int offset)
{
    if (offset == captionOffset_)
        return;
    captionOffset_ = clamp(offset, 30);
    update();
}

void TXPGroupBox::setCaptionAlignment(TCaptionAlignment alignment)
{
    if (AssignIfChanged(alignment_, alignment))
        update();
}

QColor TXPGroupBox::Color() const
{
    return palette().color(QPalette::Window);
}

void TXPGroupBox::setColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void TXPGroupBox::paintEvent(QPaintEvent*)
{
    const int w = width(), h = height();
    const QColor fill = Color();
    QPainter p(this);
    p.fillRect(rect(), fill);
    p.setFont(font());
    // The frame's top edge sits at half the line height, so it lines up with the middle of the
    // caption row.
    const int top = QFontMetrics(font()).height() / 2; // half the text height of "W"

    QPen pen(borderColor_, borderWidth_);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(fill);
    // Radius shrinks as the pen widens: with the defaults, (10 - 1 + 1) / 2 gives 5 pixels.
    const qreal corner = (cornersOffset_ - borderWidth_ + 1) / 2.0;
    // One pixel less than the widget in each direction, with the top moved down by the caption
    // half-height.
    p.drawRoundedRect(QRectF(0, top, w - 1, h - 1 - top), corner, corner);

    if (caption_.isEmpty())
        return;
    int flags = Qt::AlignTop | Qt::TextShowMnemonic;
    flags |= alignment_ == caRight ? Qt::AlignRight : (alignment_ == caCenter ? Qt::AlignHCenter : Qt::AlignLeft);
    // The caption may sit anywhere between captionOffset_ from the left and right edges; with the
    // default 10 on a 185-wide box that is x 10..174.
    const QRect area(QPoint(captionOffset_, 0), QPoint(w - captionOffset_ - 1, h - borderWidth_ - 1));
    // Opaque caption: its own background hides the frame line behind the text.
    p.fillRect(p.fontMetrics().boundingRect(area, flags, caption_).intersected(area), fill);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(area, flags, caption_);
}

void TXPGroupBox::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // Emits only for a left-button release that lands inside the widget.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TXPGroupBox::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit mouseEntered();
}

void TXPGroupBox::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit mouseLeft();
}
