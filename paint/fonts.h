// The fonts the program names, mapped to free look-alikes so that windows and printed pages look
// the same on every machine.
#pragma once

#include <QString>
#include <QStringList>

// Maps "Century Gothic", "MS Sans Serif" and "Courier New" to installed free fonts; call once at start.
void installFontSubstitutes();

// The free families tried, in order, for one of the named fonts (empty for any other name).
QStringList fontSubstitutesFor(const QString& family);
