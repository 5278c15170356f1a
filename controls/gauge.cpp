#include "controls/gauge.h"

#include "controls/property.h"

#include <QEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// Rectangle as left, top, right, bottom with right and bottom exclusive.
struct Edges {
    int l, t, r, b;
};

// Taken in 64 bits: a range wider than 2^31 would otherwise wrap and show a negative share.
std::int64_t difference(int a, int b)
{
    return static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b);
}

// Solid rectangle covering x1..x2-1, y1..y2-1 (pen and brush of one colour).
void fillEdges(QImage& image, int x1, int y1, int x2, int y2, const QColor& color)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    QPainter p(&image);
    p.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), color);
}

// Parametric angle in degrees (counter-clockwise, y up) of the ray from the box centre
// through q, as QPainter's arc functions expect it for an ellipse of half-axes a and b.
double rayAngle(double cx, double cy, double a, double b, QPointF q)
{
    const double dx = (q.x() - cx) / (a > 0 ? a : 1);
    const double dy = -(q.y() - cy) / (b > 0 ? b : 1);
    return std::atan2(dy, dx) * 180.0 / std::numbers::pi;
}

// Elliptic wedge in the box x1..x2-1, y1..y2-1, its arc running counter-clockwise from the
// ray through s to the ray through e; coincident rays give the whole ellipse.
void drawPie(QPainter& p, int x1, int y1, int x2, int y2, QPointF s, QPointF e)
{
    const double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
    const double a = (x2 - x1) / 2.0, b = (y2 - y1) / 2.0;
    const double from = rayAngle(cx, cy, a, b, s);
    double span = rayAngle(cx, cy, a, b, e) - from;
    while (span <= 1e-9)
        span += 360.0;
    while (span > 360.0)
        span -= 360.0;
    p.drawPie(QRectF(x1, y1, x2 - x1 - 1, y2 - y1 - 1), qRound(from * 16), qRound(span * 16));
}

// A 1-pixel line that leaves out its end point, as a line drawn to a point does; at 50 % the
// needle's end lies on the frame row, which must stay black.
void lineWithoutEnd(QImage& image, QPoint from, QPoint to, const QColor& color)
{
    const int dx = to.x() - from.x(), dy = to.y() - from.y();
    const int steps = std::max(std::abs(dx), std::abs(dy));
    for (int i = 0; i < steps; ++i) {
        const QPoint pt(from.x() + static_cast<int>(std::lround(static_cast<double>(i) * dx / steps)),
                        from.y() + static_cast<int>(std::lround(static_cast<double>(i) * dy / steps)));
        if (image.rect().contains(pt))
            image.setPixel(pt, color.rgb());
    }
}

void xorInto(QImage& target, const QImage& source)
{
    for (int y = 0; y < target.height(); ++y) {
        auto* dst = reinterpret_cast<QRgb*>(target.scanLine(y));
        const auto* src = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < target.width(); ++x)
            dst[x] = 0xFF000000u | ((dst[x] ^ src[x]) & 0x00FFFFFFu);
    }
}

QImage blackImage(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 0));
    return image;
}

} // namespace

TGauge::TGauge(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    resize(100, 100);
}

void TGauge::setKind(TGaugeKind kind)
{
    if (AssignIfChanged(kind_, kind))
        repaint();
}

void TGauge::setShowText(bool show)
{
    if (AssignIfChanged(showText_, show))
        repaint();
}

void TGauge::setBorderStyle(TBorderStyle style)
{
    if (AssignIfChanged(borderStyle_, style))
        repaint();
}

void TGauge::setForeColor(const QColor& color)
{
    if (AssignIfChanged(foreColor_, color))
        repaint();
}

void TGauge::setBackColor(const QColor& color)
{
    if (AssignIfChanged(backColor_, color))
        repaint();
}

QColor TGauge::Color() const
{
    return palette().color(QPalette::Window);
}

void TGauge::setColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

void TGauge::setMinValue(int value)
{
    if (value == minValue_)
        return;
    if (value > maxValue_ && !loading_)
        throw EInvalidOperation(QStringLiteral("Value must be between %1 and %2")
                                    .arg(-2147483647)
                                    .arg(static_cast<qint64>(maxValue_) - 1)
                                    .toStdString());
    minValue_ = value;
    if (progress_ < value)
        progress_ = value;
    repaint();
}

void TGauge::setMaxValue(int value)
{
    if (value == maxValue_)
        return;
    if (value < minValue_ && !loading_)
        throw EInvalidOperation(QStringLiteral("Value must be between %1 and %2")
                                    .arg(static_cast<qint64>(minValue_) + 1)
                                    .arg(2147483647)
                                    .toStdString());
    maxValue_ = value;
    if (progress_ > value)
        progress_ = value;
    repaint();
}

void TGauge::setProgress(int value)
{
    const int before = Percentage();
    if (value < minValue_)
        value = minValue_;
    else if (value > maxValue_)
        value = maxValue_;
    if (value == progress_)
        return;
    progress_ = value;
    if (Percentage() != before)
        repaint();
}

int TGauge::Percentage() const
{
    const std::int64_t span = difference(maxValue_, minValue_);
    if (span == 0)
        return 0;
    const std::int64_t done = difference(progress_, minValue_);
    const long double share = static_cast<long double>(done) * 100.0L / static_cast<long double>(span);
    return static_cast<int>(std::trunc(share));
}

long TGauge::barLength(int percent, int extent)
{
    // long double is the x87 80-bit format here; each product rounds to its 64-bit mantissa.
    static_assert(std::numeric_limits<long double>::digits == 64, "bar lengths need 80-bit extended precision");
    volatile long double c = 0.01L;
    volatile long double share = static_cast<long double>(percent) * c;
    volatile long double length = static_cast<long double>(extent) * share;
    return static_cast<long>(length);
}

QImage TGauge::composeImage() const
{
    const int w = width(), h = height();
    QImage image = blackImage(QSize(w, h));
    Edges r{0, 0, w, h};
    if (borderStyle_ == bsSingle)
        r = Edges{1, 1, w - 1, h - 1};

    QImage overlay = blackImage(QSize(w, h));
    const int pct = Percentage();
    const QColor control = Color();
    switch (kind_) {
    case gkText:
        fillEdges(overlay, r.l, r.t, r.r, r.b, backColor_);
        break;
    case gkHorizontalBar: {
        const int bw = r.r - r.l + 1, bh = r.b - r.t + 1;
        fillEdges(overlay, r.l, r.t, r.r, r.b, backColor_);
        long f = barLength(pct, bw);
        if (f > bw)
            f = bw;
        if (f >= 1)
            fillEdges(overlay, r.l, r.t, static_cast<int>(f), bh, foreColor_);
        break;
    }
    case gkVerticalBar: {
        const int bw = r.r - r.l + 1, bh = r.b - r.t + 1;
        fillEdges(overlay, r.l, r.t, r.r, r.b, backColor_);
        long f = barLength(pct, bh);
        if (f >= bh)
            f = bh - 1;
        if (f >= 1)
            fillEdges(overlay, r.l, bh - static_cast<int>(f), bw, bh, foreColor_);
        break;
    }
    case gkPie: {
        const int extra = borderStyle_ == bsSingle ? 1 : 0;
        const int pw = r.r - r.l + extra, ph = r.b - r.t + extra;
        fillEdges(overlay, r.l, r.t, r.r, r.b, control);
        QPainter p(&overlay);
        p.setPen(QPen(foreColor_, 1));
        p.setBrush(backColor_);
        p.drawEllipse(QRectF(r.l, r.t, pw - r.l - 1, ph - r.t - 1));
        if (pct > 0) {
            p.setBrush(foreColor_);
            const int cx = pw / 2, cy = ph / 2;
            const long double a = (static_cast<long double>(pct) / 50 + 0.5L) * std::numbers::pi_v<long double>;
            const QPointF s(std::nearbyint(cx * (1 - std::cos(a))), std::nearbyint(cy * (1 - std::sin(a))));
            drawPie(p, r.l, r.t, pw, ph, s, QPointF(cx, 0));
        }
        break;
    }
    case gkNeedle: {
        const int extra = borderStyle_ == bsSingle ? 1 : 0;
        const int x = r.l, y = r.t;
        const int pw = r.r - r.l + extra, ph = r.b - r.t + extra;
        fillEdges(overlay, r.l, r.t, r.r, r.b, control);
        QPainter p(&overlay);
        p.setPen(QPen(foreColor_, 1));
        p.setBrush(backColor_);
        drawPie(p, x, y, pw, 2 * ph - 1, QPointF(x + pw, r.b - 1), QPointF(x, r.b - 1));
        p.drawLine(x, r.b, x + pw - 1, r.b);
        if (pct > 0) {
            const int m = w / 2;
            const long double a = static_cast<long double>(pct) / 100 * std::numbers::pi_v<long double>;
            const QPoint end(static_cast<int>(std::nearbyint(m * (1 - std::cos(a)))),
                             static_cast<int>(std::nearbyint((r.b - 1) * (1 - std::sin(a)))));
            p.end();
            lineWithoutEnd(overlay, QPoint(m, r.b - 1), end, foreColor_);
        }
        break;
    }
    }
    xorInto(image, overlay);

    if (showText_) {
        const QString text = QStringLiteral("%1%").arg(pct);
        QImage mask = blackImage(QSize(w, h));
        QFont f = font();
        // Two-colour glyphs, so every pixel under the text is an exact complement.
        f.setStyleStrategy(QFont::NoAntialias);
        QPainter p(&mask);
        p.setFont(f);
        p.setPen(QColor(255, 255, 255));
        const QFontMetrics fm(f);
        // Two-colour glyphs drawn as one run land at fractional advances and can fall on one
        // another ("0%" as one blot): each glyph is placed by whole pixels, at its advance and
        // never before a clear column past the ink of the one before.
        std::vector<int> at;
        int width = 0;
        int inkEnd = std::numeric_limits<int>::min();
        for (const QChar c : text) {
            const QRect ink = fm.boundingRect(c);
            if (inkEnd != std::numeric_limits<int>::min())
                width = std::max(width, inkEnd + 2 - ink.left());
            at.push_back(width);
            inkEnd = width + ink.right();
            width += fm.horizontalAdvance(c);
        }
        const int tx = (r.r - r.l + 1 - width) / 2;
        const int ty = (r.b - r.t + 1 - fm.height()) / 2;
        p.setClipRect(QRect(r.l, r.t, r.r - r.l, r.b - r.t));
        for (qsizetype i = 0; i < text.size(); ++i)
            p.drawText(tx + at[static_cast<size_t>(i)], ty + fm.ascent(), QString(text.at(i)));
        p.end();
        xorInto(image, mask);
    }
    return image;
}

void TGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, composeImage());
}

void TGauge::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}
