#pragma once
// The windows' side of writing a file: the core's atomic writer writes it, a failure is told in a box.

#include <functional>

class QWidget;

namespace ui {

class Prompts;

// Runs `write`, which writes files through the core's atomic writer (store::WriteFileAtomically and
// the exports over it). A file it could not write is told in an error box over `window` in the
// writer's words, "Не удалось создать файл "PATH"." or "Не удалось записать файл "PATH".".
// False when a write failed; any other engine error passes on.
bool WriteShowingFailure(Prompts& prompts, QWidget* window, const std::function<void()>& write);

} // namespace ui
