// Stand-in for chords::isChordLine until the chords room lands on this branch: a line whose every
// word is a chord (root A-H, optional #/b, then quality letters, digits, '/' bass) or a bar mark.
#include "search/chord_line.h"

#include <cctype>

namespace chords {

namespace {

bool isChord(std::string_view w)
{
    if (w == "|" || w == "||" || w == "-" || w == ":" || w == "%" || w == "(" || w == ")")
        return true;
    if (w.empty() || w[0] < 'A' || w[0] > 'H')
        return false;
    for (size_t i = 1; i < w.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(w[i]);
        if (!(std::isdigit(c) || c == '#' || c == 'b' || c == 'm' || c == '/' || c == '+' || c == 'M'
              || (c >= 'A' && c <= 'H') || std::string_view("ajdinsugo()").find(static_cast<char>(c)) != std::string_view::npos))
            return false;
    }
    return true;
}

} // namespace

bool isChordLine(std::string_view line)
{
    bool any = false;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t')
            ++j;
        if (j > i) {
            if (!isChord(line.substr(i, j - i)))
                return false;
            any = true;
        }
        i = j;
    }
    return any;
}

} // namespace chords
