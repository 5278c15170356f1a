/*
 * Draws a caption twice, first in the background colour shifted right and down by offset_, then in
 * the foreground colour on top. This gives a raised look with no fill of its own. Setters store a
 * changed value and repaint. With AutoSize, each paint resizes the widget to the caption's
 * one-line width and height plus offset_. That measurement uses the font saved by the previous
 * paint.
 */
#include "controls/xplabel.h"

#include "controls/property.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// The caption as one line on screen: "&" markers removed, "&&" as one "&", breaks as spaces.
QString shownText(const QString& caption)
{
    // "Save &As" becomes "Save As", "A&&B" becomes "A&B", and a trailing "&" is kept as it is.
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        QChar ch = caption[i];
        if (ch == u'&' && i + 1 < caption.size())
            ch = caption[++i];
        if (ch == u'\n' || ch == u'\r')
            ch = u' ';
        out.append(ch);
    }
    return out;
}

} // namespace

TXPLabel::TXPLabel(QWidget* parent) : QWidget(parent)
{
    resize(47, 14);
}

TXPLabel::TXPLabel(const QString& caption, QWidget* parent) : TXPLabel(parent)
{
    caption_ = caption;
}

void TXPLabel::setCaption(const QString& caption)
{
    if (AssignIfChanged(caption_, caption))
        update();
}

void TXPLabel::setForegroundColor(const QColor& color)
{
    if (AssignIfChanged(foregroundColor_, color))
        update();
}

void TXPLabel::setBackgroundColor(const QColor& color)
{
    if (AssignIfChanged(backgroundColor_, color))
        update();
}

void TXPLabel::setOffset(int offset)
{
    if (AssignIfChanged(offset_, offset))
        update();
}

void TXPLabel::setCaptionAlignment(TCaptionAlignment alignment)
{
    if (AssignIfChanged(alignment_, alignment))
        update();
}

void TXPLabel::setAutoSize(bool value)
{
    if (AssignIfChanged(autoSize_, value))
        update();
}

void TXPLabel::paintEvent(QPaintEvent*)
{
    if (autoSize_) {
        // canvasFont_ still holds the previous paint's font here; it is refreshed only after
        // measuring.
        const QFontMetrics fm(canvasFont_);
        // A 40-pixel caption with offset_ 1 gives a width of 41 and the line height plus 1.
        const QSize fitted(fm.horizontalAdvance(shownText(caption_)) + offset_, fm.height() + offset_);
        if (fitted != size())
            resize(fitted);
    }
    canvasFont_ = font();

    int flags = Qt::AlignTop | Qt::TextShowMnemonic;
    int shift = 0;
    switch (alignment_) {
    case caLeft:
        flags |= Qt::AlignLeft;
        break;
    case caRight:
        flags |= Qt::AlignRight;
        // Right-aligned text moves left by offset_, so the shifted copy ends at the right edge
        // instead of being cut off.
        shift = offset_;
        break;
    case caCenter:
        flags |= Qt::AlignHCenter;
        shift = offset_ / 2;
        break;
    }
    const int w = width(), h = height();
    QPainter p(this);
    p.setFont(canvasFont_);
    // The shifted copy is drawn first so the main copy lies over it.
    p.setPen(backgroundColor_);
    p.drawText(QRect(offset_, offset_, w - offset_, h - offset_), flags, caption_);
    p.setPen(foregroundColor_);
    p.drawText(QRect(-shift, 0, w, h), flags, caption_);
}

void TXPLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void TXPLabel::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    emit mouseEntered();
}

void TXPLabel::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    emit mouseLeft();
}
