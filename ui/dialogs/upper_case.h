#pragma once
// Upper-casing of dialog texts on their code page 1251 bytes, as the catalogue stores them.

#include <QChar>
#include <QString>

namespace ui {

// Key hook for the name edits: a typed small letter becomes its capital, ё and the rest stay.
void UpperTypedChar(QChar& key);

// The text with every small Latin and Cyrillic letter made a capital, ё staying small.
QString UpperQ(const QString& text);

} // namespace ui
