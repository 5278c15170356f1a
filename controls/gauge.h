// TGauge: a passive progress gauge (bar, pie, needle or plain field with the percentage over it).
//
// Accessor style used by every control in this folder: the getter carries the property's own
// name (Progress()), the setter is "set" + that name (setProgress()). Colours are QColor; the
// control colour ("Color") is the palette's Window role and follows the parent like any palette.
#pragma once

#include <QColor>
#include <QWidget>
#include <stdexcept>
#include <string>

// Raised by a setter when a value would break the gauge's range order; what() is the user text.
class EInvalidOperation : public std::runtime_error {
public:
    explicit EInvalidOperation(const std::string& message) : std::runtime_error(message) {}
};

// What the gauge draws under the percentage.
enum TGaugeKind { gkText, gkHorizontalBar, gkVerticalBar, gkPie, gkNeedle };

// bsSingle keeps a 1-pixel black frame round the picture.
enum TBorderStyle { bsNone, bsSingle };

// Progress gauge. Every change that alters the picture repaints synchronously, so a window
// running a long loop without returning to the event loop still shows each new percentage.
class TGauge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Kind READ kindAsInt WRITE setKindFromInt)
    Q_PROPERTY(bool ShowText READ ShowText WRITE setShowText)
    Q_PROPERTY(int BorderStyle READ borderStyleAsInt WRITE setBorderStyleFromInt)
    Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
    Q_PROPERTY(int Progress READ Progress WRITE setProgress)
    Q_PROPERTY(int Percentage READ Percentage)

public:
    // A 100 x 100 horizontal bar, range 0..100, black on white, framed, text shown.
    explicit TGauge(QWidget* parent = nullptr);

    TGaugeKind Kind() const { return kind_; }
    void setKind(TGaugeKind kind);

    bool ShowText() const { return showText_; }
    void setShowText(bool show);

    TBorderStyle BorderStyle() const { return borderStyle_; }
    void setBorderStyle(TBorderStyle style);

    // Colour of the filled part, the outlines and the needle.
    QColor ForeColor() const { return foreColor_; }
    void setForeColor(const QColor& color);

    // Colour of the unfilled part.
    QColor BackColor() const { return backColor_; }
    void setBackColor(const QColor& color);

    // Control colour, seen only in the corners outside a pie or needle dial.
    QColor Color() const;
    void setColor(const QColor& color);

    // Lower end of the range; throws EInvalidOperation above MaxValue (unless loading).
    int MinValue() const { return minValue_; }
    void setMinValue(int value);

    // Upper end of the range; throws EInvalidOperation below MinValue (unless loading).
    int MaxValue() const { return maxValue_; }
    void setMaxValue(int value);

    // Current value, clamped into the range; repaints only when the percentage changes.
    int Progress() const { return progress_; }
    void setProgress(int value);

    // Share of the range that Progress covers, 0..100, truncated toward zero.
    int Percentage() const;

    // While a window applies stored values in arbitrary order, the range-order check is off.
    void setLoading(bool loading) { loading_ = loading; }

    // Fill length in pixels for a percentage over an extent, computed in 80-bit extended
    // precision with the constant nearest 0.01, so some exact multiples come out one short.
    static long barLength(int percent, int extent);

    // The whole picture as it reaches the screen (frame, overlay and XOR text).
    QImage composeImage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int kindAsInt() const { return kind_; }
    void setKindFromInt(int kind) { setKind(static_cast<TGaugeKind>(kind)); }
    int borderStyleAsInt() const { return borderStyle_; }
    void setBorderStyleFromInt(int style) { setBorderStyle(static_cast<TBorderStyle>(style)); }

    TGaugeKind kind_ = gkHorizontalBar;
    bool showText_ = true;
    TBorderStyle borderStyle_ = bsSingle;
    QColor foreColor_ = QColor(0, 0, 0);
    QColor backColor_ = QColor(255, 255, 255);
    int minValue_ = 0;
    int maxValue_ = 100;
    int progress_ = 0;
    bool loading_ = false;
};
