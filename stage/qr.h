#pragma once
// QR codes of the pages' address (libqrencode), as modules for the window to paint and as text for
// a terminal.

#include <string>
#include <vector>

namespace stage {

// The modules of the code for `text`, row by row, true for dark; empty when it cannot be encoded.
std::vector<std::vector<bool>> QrModules(const std::string& text);

// The code drawn with half blocks, two module rows a line, light modules as blocks, inside a quiet
// zone of two modules: dark on a dark terminal's background, as a phone's camera reads it.
std::string QrText(const std::string& text);

} // namespace stage
