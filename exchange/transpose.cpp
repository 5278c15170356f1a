#include "exchange/transpose.h"

#include "chords/chords.h"
#include "store/codepage.h"

#include <vector>

namespace exchange {

namespace {

// Splits text after each line break, keeping the breaks.
std::vector<std::string_view> linesWithBreaks(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            lines.push_back(text.substr(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

} // namespace

std::string TransposeText(std::string_view utf8, int semitones)
{
    const std::vector<std::string_view> original = linesWithBreaks(utf8);
    std::string text;
    for (std::string_view line : original)
        text += store::Utf8ToCp1251(line);
    const std::string movedText = chords::transpose(text, semitones);
    const std::vector<std::string_view> moved = linesWithBreaks(movedText);
    const std::vector<std::string_view> before = linesWithBreaks(text);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < moved.size(); ++i) {
        if (i < before.size() && i < original.size() && moved[i] == before[i])
            out += original[i];
        else
            out += store::Cp1251ToUtf8(moved[i]);
    }
    return out;
}

} // namespace exchange
