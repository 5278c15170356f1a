/*
 * Builds a QFont sized in pixels rather than points.
 */
#include "ui/common/fonts.h"

QFont pixelFont(const QString& family, int pixelHeight, bool bold)
{
    QFont font(family);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}
