#pragma once
// Breaking a song text into lines: the one rule every reader of song texts follows.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace song {

// One line of a text and the break that ended it ("\r\n", "\n", "\r", or empty for a last line
// without one).
struct Line {
    std::string_view body;
    std::string_view lineBreak;
};

// The lines of a text broken by CR LF, LF or a lone CR; a final break ends the last line, so
// "a\r\n" is one line. Joining every body and break gives the text back byte for byte.
std::vector<Line> SplitLines(std::string_view text);

// The bodies of SplitLines alone.
std::vector<std::string_view> LineBodies(std::string_view text);

// The line of `text` holding the byte at `pos`, as [start, end) without its break.
std::pair<size_t, size_t> LineAround(std::string_view text, size_t pos);

// Line breaks made CR LF, with CR LF after the last line too (the catalogue's form of a text).
std::string WithCrLf(std::string_view text);

} // namespace song
