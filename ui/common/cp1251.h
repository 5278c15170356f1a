#pragma once
// Where the windows' strings meet table values: code page 1251 bytes <-> QString.

#include <QString>

#include <string>
#include <string_view>

namespace ui {

// 1251 bytes to text; every byte has a character.
QString ToQ(std::string_view bytes);

// Text to 1251 bytes; a character the code page lacks becomes '?'.
std::string FromQ(const QString& text);
// FromQ appended to `out`, for many texts side by side in one buffer.
void AppendFromQ(const QString& text, std::string& out);

} // namespace ui
