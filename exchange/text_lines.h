// Breaking a song text into lines, shared by the ChordPro reader and writer and the songbook.
#pragma once

#include <string_view>
#include <vector>

namespace exchange {

// The lines of a text broken by CR LF, LF or a lone CR; a final break ends the last line.
std::vector<std::string_view> SplitLines(std::string_view text);

} // namespace exchange
