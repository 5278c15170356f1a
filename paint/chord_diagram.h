#pragma once
// A guitar chord diagram: six strings, the frets from the shape's base fret, open and muted strings,
// the fingers, the barre, and the chord's name over it. QtGui only, for the windows and the songbook.

#include "chords/shapes.h"

#include <QColor>
#include <QSizeF>
#include <QString>

#include <optional>

class QPainter;
class QRectF;

namespace paint {

struct DiagramColours {
    QColor ink = Qt::black;
    QColor paper = Qt::white;
};

// The size a diagram takes at the given height, name included.
QSizeF DiagramSize(qreal height);

// Paints the diagram into `box`; without a shape the grid stays empty under the name.
void PaintChordDiagram(QPainter& p, const QRectF& box, const QString& name, const std::optional<chords::Shape>& shape,
                       const DiagramColours& colours);

} // namespace paint
