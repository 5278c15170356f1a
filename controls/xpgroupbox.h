// TXPGroupBox: a container with a rounded, coloured frame whose top edge the caption interrupts.
//
// Accessor style: the getter carries the property's name (Caption()), the setter is "set" +
// that name (setCaption()). "Color" is the palette's Window role and follows the parent. The
// box keeps its own font (the application font unless set) and caption colour RGB 0, 83, 208
// (palette WindowText and Text), which the controls placed inside it inherit.
#pragma once

#include "controls/captionalignment.h"

#include <QColor>
#include <QWidget>

// Flat-styled group box; children are placed on it like on any QWidget.
class TXPGroupBox : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QColor BorderColor READ BorderColor WRITE setBorderColor)
    Q_PROPERTY(int BorderWidth READ BorderWidth WRITE setBorderWidth)
    Q_PROPERTY(int CornersOffset READ CornersOffset WRITE setCornersOffset)
    Q_PROPERTY(int CaptionOffset READ CaptionOffset WRITE setCaptionOffset)
    Q_PROPERTY(int CaptionAlignment READ alignmentAsInt WRITE setAlignmentFromInt)

public:
    // A 185 x 105 box with an empty caption and a 1-pixel frame in RGB 215, 216, 184.
    explicit TXPGroupBox(QWidget* parent = nullptr);
    // Convenience for windows: caption set at construction.
    TXPGroupBox(const QString& caption, QWidget* parent = nullptr);

    // Title written into the top edge of the frame.
    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);

    QColor BorderColor() const { return borderColor_; }
    void setBorderColor(const QColor& color);

    // Frame pen width, kept within 1..10.
    int BorderWidth() const { return borderWidth_; }
    void setBorderWidth(int width);

    // Corner rounding, kept within 1..30.
    int CornersOffset() const { return cornersOffset_; }
    void setCornersOffset(int offset);

    // Distance of the caption area from the left and right edges, kept within 1..30.
    int CaptionOffset() const { return captionOffset_; }
    void setCaptionOffset(int offset);

    TCaptionAlignment CaptionAlignment() const { return alignment_; }
    void setCaptionAlignment(TCaptionAlignment alignment);

    // Fill inside the frame and behind the caption.
    QColor Color() const;
    void setColor(const QColor& color);

signals:
    // OnClick, OnMouseEnter, OnMouseLeave.
    void clicked();
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int alignmentAsInt() const { return alignment_; }
    void setAlignmentFromInt(int value) { setCaptionAlignment(static_cast<TCaptionAlignment>(value)); }

    QString caption_;
    QColor borderColor_ = QColor(215, 216, 184);
    int borderWidth_ = 1;
    int cornersOffset_ = 10;
    int captionOffset_ = 10;
    TCaptionAlignment alignment_ = caLeft;
};
