#pragma once
// Writing a whole file the safe way: beside the target, then renamed over it.

#include <QString>

#include <string>

namespace ui {

enum class SaveOutcome { Saved, NotCreated, NotWritten };

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so a failed write
// leaves an old file whole. Where no file can be made beside it (a folder without write
// permission) an existing file is written in place instead.
SaveOutcome WriteFileBeside(const QString& path, const std::string& bytes);

// "Не удалось создать файл "PATH"." or "Не удалось записать файл "PATH"."; empty when saved.
QString SaveFailureText(SaveOutcome outcome, const QString& path);

} // namespace ui
