#pragma once
// Stand-in for chords::isChordLine until the chords room lands on this branch.

#include <string_view>

namespace chords {

bool isChordLine(std::string_view line);

} // namespace chords
