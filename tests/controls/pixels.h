// Helpers for reading what a control shows: its grabbed pixels.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>
#include <ostream>

// Readable colours in assertion messages.
inline void PrintTo(const QColor& c, std::ostream* os)
{
    *os << "RGB(" << c.red() << ", " << c.green() << ", " << c.blue() << ")";
}

namespace pixels {

// The widget as it paints itself, in a plain 32-bit format.
inline QImage picture(QWidget& w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline QColor at(const QImage& image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

} // namespace pixels
