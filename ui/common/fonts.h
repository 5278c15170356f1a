// The windows' fonts: the look-alikes of the named fonts (from paint/) and their pixel sizes.
#pragma once

#include "paint/fonts.h"

#include <QFont>
#include <QString>

// A font whose character height (the em size) is the given number of pixels, as the windows lay it out.
QFont pixelFont(const QString& family, int pixelHeight, bool bold = false);
