#pragma once
// Storing typed text in the catalogue's code page without losing characters silently.

#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace ui {

class Prompts;

// The texts in 1251, ready to store. Characters with a faithful 1251 form take it; when any have
// none, one question names them with their look-alikes. Nothing when the user goes back to editing.
std::optional<std::vector<std::string>> FitForStoring(Prompts& prompts, QWidget* parent, const QStringList& texts);

// Asks whether characters the code page lacks (UTF-8, each once) may be stored as their
// look-alikes; false when the user goes back.
bool AskToReplace(Prompts& prompts, QWidget* parent, const std::vector<std::string>& lacking,
                  const std::vector<std::string>& lookAlikes);

} // namespace ui
