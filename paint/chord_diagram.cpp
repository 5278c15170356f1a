/*
 * Paints a chord box into a given rectangle: the chord's name across the top, a row of open and
 * muted marks, then a grid of six strings and chords::kShapeFrets frets. Without a shape only the
 * name and empty grid are drawn. With one, the nut or the base fret's number, any barre, a dot per
 * fretted string and finger numbers are added. The painter's state is saved on entry and restored
 * on both exits, so callers keep their pen, brush and font.
 */
#include "paint/chord_diagram.h"

#include <QFont>
#include <QPainter>
#include <QRectF>

namespace paint {

namespace {

constexpr int kStrings = 6;
constexpr qreal kAspect = 0.8; // width to height

} // namespace

QSizeF DiagramSize(qreal height) { return QSizeF(height * kAspect, height); }

void PaintChordDiagram(QPainter& p, const QRectF& box, const QString& name, const std::optional<chords::Shape>& shape,
                       const DiagramColours& colours)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // Bands by height: for a 100 px box, 20 for the name and 10 for the marks, so the grid starts
    // at 30 and is 66 tall after a 4 px bottom margin. An 80 px width leaves 17.6 on the left and
    // a 53.6 grid, so 10.72 between strings.
    const qreal h = box.height();
    const qreal nameHeight = h * 0.2;
    const qreal markHeight = h * 0.1; // the row of open and muted marks
    const qreal sideRoom = box.width() * 0.22; // room for the base fret's number
    const QRectF grid(box.left() + sideRoom, box.top() + nameHeight + markHeight, box.width() - sideRoom * 1.5,
                      h - nameHeight - markHeight - h * 0.04);
    const qreal stringGap = grid.width() / (kStrings - 1);
    const qreal fretGap = grid.height() / chords::kShapeFrets;

    QFont font = p.font();
    font.setPixelSize(qMax(8, static_cast<int>(nameHeight * 0.8)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(colours.ink);
    p.drawText(QRectF(box.left(), box.top(), box.width(), nameHeight), Qt::AlignCenter, name);

    // At least one pixel, so small boxes keep visible lines; a 240 px box gets 2.
    const qreal line = qMax<qreal>(1.0, h / 120.0);
    p.setPen(QPen(colours.ink, line));
    for (int s = 0; s < kStrings; ++s)
        p.drawLine(QPointF(grid.left() + s * stringGap, grid.top()), QPointF(grid.left() + s * stringGap, grid.bottom()));
    for (int f = 0; f <= chords::kShapeFrets; ++f)
        p.drawLine(QPointF(grid.left(), grid.top() + f * fretGap), QPointF(grid.right(), grid.top() + f * fretGap));
    // Restoring here matches the save above.
    if (!shape) {
        p.restore();
        return;
    }
    // A thick bar three lines high above the grid marks the first fret.
    if (shape->baseFret == 1) // the nut
        p.fillRect(QRectF(grid.left() - line, grid.top() - line * 3, grid.width() + 2 * line, line * 3), colours.ink);
    QFont small = font;
    small.setBold(false);
    small.setPixelSize(qMax(7, static_cast<int>(fretGap * 0.6)));
    p.setFont(small);
    if (shape->baseFret > 1)
        p.drawText(QRectF(box.left(), grid.top(), sideRoom - stringGap * 0.3, fretGap), Qt::AlignRight | Qt::AlignVCenter,
                   QString::number(shape->baseFret));

    const qreal dot = qMin(stringGap, fretGap) * 0.72;
    // The base fret sits in the grid's first row: with baseFret 3, fret 4 is centred 1.5 fret gaps
    // below the top.
    auto rowOf = [&](int fret) { return grid.top() + (fret - shape->baseFret + 0.5) * fretGap; };
    if (shape->Barre()) {
        const QRectF bar(grid.left() + shape->barreFrom * stringGap - dot / 2, rowOf(shape->barreFret) - dot / 2,
                         (shape->barreTo - shape->barreFrom) * stringGap + dot, dot);
        p.setPen(Qt::NoPen);
        p.setBrush(colours.ink);
        p.drawRoundedRect(bar, dot / 2, dot / 2);
    }
    QFont fingerFont = small;
    fingerFont.setBold(true);
    fingerFont.setPixelSize(qMax(6, static_cast<int>(dot * 0.75)));
    for (int s = 0; s < kStrings; ++s) {
        const int fret = shape->frets[static_cast<size_t>(s)];
        const qreal x = grid.left() + s * stringGap;
        // Marks sit in their row, lifted above the nut's height.
        const qreal markY = grid.top() - markHeight * 0.55 - line * 3;
        const qreal mark = qMin(markHeight * 0.7, stringGap * 0.6);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colours.ink, line));
        if (fret < 0) {
            p.drawLine(QPointF(x - mark / 2, markY - mark / 2), QPointF(x + mark / 2, markY + mark / 2));
            p.drawLine(QPointF(x - mark / 2, markY + mark / 2), QPointF(x + mark / 2, markY - mark / 2));
            continue;
        }
        if (fret == 0) {
            p.drawEllipse(QPointF(x, markY), mark / 2, mark / 2);
            continue;
        }
        const QPointF centre(x, rowOf(fret));
        // Strings covered by the barre get no dot of their own, since the bar already fills them.
        const bool underBarre = shape->Barre() && fret == shape->barreFret && s >= shape->barreFrom && s <= shape->barreTo;
        if (!underBarre) {
            p.setPen(Qt::NoPen);
            p.setBrush(colours.ink);
            p.drawEllipse(centre, dot / 2, dot / 2);
        }
        const int finger = shape->fingers[static_cast<size_t>(s)];
        // A barre shows its finger once, on its first string.
        if (finger > 0 && (!underBarre || s == shape->barreFrom)) {
            p.setFont(fingerFont);
            p.setPen(colours.paper);
            p.drawText(QRectF(centre.x() - dot / 2, centre.y() - dot / 2, dot, dot), Qt::AlignCenter, QString::number(finger));
        }
    }
    p.restore();
}

} // namespace paint
