#pragma once
// Moving the chords of a text from outside the catalogue, for the text window and the command line.

#include <string>
#include <string_view>

namespace exchange {

// A UTF-8 text with every chord moved by `semitones`, through code page 1251 as the catalogue's
// transposer reads it. A line the move leaves alone keeps its own bytes, so a character the code
// page lacks survives there; a line with a moved chord comes back from 1251.
std::string TransposeText(std::string_view utf8, int semitones);

} // namespace exchange
