#pragma once
// Converting the memo's text between code pages in place; the byte maps are song::WindowsToDos and
// song::DosToWindows.

#include <string>
#include <string_view>

class QPlainTextEdit;

namespace ui {

// Converts every line of the memo in place, inside one bulk update (one repaint at the end).
void ConvertMemo(QPlainTextEdit& memo, std::string (*convert)(std::string_view));

} // namespace ui
