// The fonts the windows name, mapped to free look-alikes so the windows look the same on every machine.
#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// Maps "Century Gothic", "MS Sans Serif" and "Courier New" to installed free fonts; call once at start.
void installFontSubstitutes();

// The free families tried, in order, for one of the named fonts (empty for any other name).
QStringList fontSubstitutesFor(const QString& family);

// A font whose character height (the em size) is the given number of pixels, as the windows lay it out.
QFont pixelFont(const QString& family, int pixelHeight, bool bold = false);
