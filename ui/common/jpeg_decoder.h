// JPEG decoding through libjpeg's decompression interface, never through Qt's image plug-ins.
#pragma once

#include <QByteArray>
#include <QImage>

// Decodes a whole JPEG file held in memory; a corrupt, cut-off or unsupported buffer gives a null image.
QImage decodeJpeg(const QByteArray& bytes);
