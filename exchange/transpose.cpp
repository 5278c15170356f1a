/*
 * Moves the chords of a UTF-8 text by converting it line by line to 1251, transposing, then
 * comparing the lines before and after the move.
 */
#include "exchange/transpose.h"

#include "song/codepage.h"
#include "song/lines.h"
#include "song/transpose.h"

#include <vector>

namespace exchange {

std::string TransposeText(std::string_view utf8, int semitones)
{
    const std::vector<song::Line> original = song::SplitLines(utf8);
    std::string text;
    text.reserve(utf8.size());
    // Only the body is converted; the break is appended as is.
    for (const song::Line& line : original)
        text.append(song::Utf8ToCp1251(line.body)).append(line.lineBreak);
    const std::string movedText = song::Transpose(text, semitones);
    // The move keeps every break, so the lines of all three texts correspond one to one.
    const std::vector<song::Line> before = song::SplitLines(text);
    const std::vector<song::Line> moved = song::SplitLines(movedText);
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < moved.size(); ++i) {
        // An unchanged line takes its original UTF-8 body, keeping characters 1251 lacks. The
        // index checks keep the lookups in range if the counts ever differ.
        if (i < before.size() && i < original.size() && moved[i].body == before[i].body)
            out.append(original[i].body);
        else
            out.append(song::Cp1251ToUtf8(moved[i].body));
        out.append(moved[i].lineBreak);
    }
    return out;
}

} // namespace exchange
