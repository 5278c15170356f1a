#pragma once
// Moving Russian letters between code page 1251 (Windows) and code page 866 (DOS), byte by byte.

#include <string>
#include <string_view>

class QPlainTextEdit;

namespace ui {

// Windows to DOS: 0xC0-0xEF lose 0x40, 0xF0-0xFF lose 0x10, every other byte stays.
std::string WindowsToDos(std::string_view bytes);
// DOS to Windows: 0x80-0xAF gain 0x40, 0xE0-0xEF gain 0x10, every other byte stays.
std::string DosToWindows(std::string_view bytes);

// Converts every line of the memo in place, inside one bulk update (one repaint at the end).
void ConvertMemo(QPlainTextEdit& memo, std::string (*convert)(std::string_view));

} // namespace ui
