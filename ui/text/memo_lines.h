#pragma once
// The lines of a song text and of the display memo, and the copies between them.

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

class QPlainTextEdit;

namespace ui {

// The lines of a stored text as song::LineBodies breaks them.
QStringList SplitLines(std::string_view text1251);

// Each line followed by CR LF, in code page 1251.
std::string JoinLines(const QStringList& lines);

// Puts each line into the memo followed by a line break, replacing what it held.
void PutLines(QPlainTextEdit& memo, const QStringList& lines);

// The memo's text exactly as it holds it, its line breaks as CR LF.
QString MemoText(const QPlainTextEdit& memo);

// The memo's own lines (its paragraphs), screen wrapping aside.
QStringList MemoLines(const QPlainTextEdit& memo);

// The memo's lines as the screen shows them: with wrapping on, each wrapped piece is a line.
QStringList ShownLines(const QPlainTextEdit& memo);

} // namespace ui
