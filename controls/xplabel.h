// TXPLabel: a transparent label that writes its caption twice, a second copy in another colour
// lying Offset pixels right of and below the main one, for an embossed look.
//
// Accessor style: the getter carries the property's name (Caption()), the setter is "set" +
// that name (setCaption()). The font's face, size and style are used, never its colour.
#pragma once

#include "controls/captionalignment.h"

#include <QColor>
#include <QFont>
#include <QWidget>

// Embossed caption without a background of its own.
class TXPLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QColor ForegroundColor READ ForegroundColor WRITE setForegroundColor)
    Q_PROPERTY(QColor BackgroundColor READ BackgroundColor WRITE setBackgroundColor)
    Q_PROPERTY(int Offset READ Offset WRITE setOffset)
    Q_PROPERTY(int CaptionAlignment READ alignmentAsInt WRITE setAlignmentFromInt)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)

public:
    // A 47 x 14 label with an empty caption, white over RGB 16, 28, 136.
    explicit TXPLabel(QWidget* parent = nullptr);
    // Convenience for windows: caption set at construction.
    TXPLabel(const QString& caption, QWidget* parent = nullptr);

    // Text; "&" marks the underlined accelerator letter.
    QString Caption() const { return caption_; }
    void setCaption(const QString& caption);

    // Colour of the main copy.
    QColor ForegroundColor() const { return foregroundColor_; }
    void setForegroundColor(const QColor& color);

    // Colour of the offset copy behind it.
    QColor BackgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);

    // Distance of the second copy, right and down; also added to the auto size.
    int Offset() const { return offset_; }
    void setOffset(int offset);

    TCaptionAlignment CaptionAlignment() const { return alignment_; }
    void setCaptionAlignment(TCaptionAlignment alignment);

    // Fit the size to the caption on each paint, measured with the font of the previous paint.
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool value);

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
    QColor foregroundColor_ = QColor(255, 255, 255);
    QColor backgroundColor_ = QColor(16, 28, 136);
    int offset_ = 1;
    TCaptionAlignment alignment_ = caLeft;
    bool autoSize_ = true;
    // The font the last paint used; auto size measures with it.
    QFont canvasFont_;
};
