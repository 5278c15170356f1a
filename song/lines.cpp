/*
 * Splits text into lines at CR LF, LF or a lone CR, keeping each break so the pieces rejoin into
 * the text, and builds the other line helpers on that split.
 */
#include "song/lines.h"

namespace song {

namespace {

bool isBreak(char c) { return c == '\r' || c == '\n'; }

} // namespace

std::vector<Line> SplitLines(std::string_view text)
{
    std::vector<Line> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isBreak(text[i]))
            continue;
        // CR followed by LF is one break of two bytes; "a\n\n" gives "a" and an empty line, each
        // ending in "\n".
        const size_t breakLength = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        lines.push_back({text.substr(start, i - start), text.substr(i, breakLength)});
        i += breakLength - 1;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back({text.substr(start), {}});
    return lines;
}

std::vector<std::string_view> LineBodies(std::string_view text)
{
    std::vector<std::string_view> bodies;
    for (const Line& line : SplitLines(text))
        bodies.push_back(line.body);
    return bodies;
}

std::pair<size_t, size_t> LineAround(std::string_view text, size_t pos)
{
    size_t start = pos;
    // A pos on a lone break byte gives the line that break ends; on the LF of a CR LF the range is
    // empty.
    while (start > 0 && !isBreak(text[start - 1]))
        --start;
    size_t end = pos;
    while (end < text.size() && !isBreak(text[end]))
        ++end;
    return {start, end};
}

std::string WithCrLf(std::string_view text)
{
    std::string out;
    // Empty text gives no lines and so an empty result.
    out.reserve(text.size() + text.size() / 16 + 2);
    for (const Line& line : SplitLines(text)) {
        out.append(line.body);
        out += "\r\n";
    }
    return out;
}

} // namespace song
