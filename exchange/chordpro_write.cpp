// Writing a song as ChordPro; chord lines are found by the chords room.
#include "exchange/chordpro.h"
#include "exchange/text_lines.h"

#include "chords/chords.h"

#include <vector>

namespace exchange {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t'; }

bool blank(std::string_view s)
{
    for (char c : s)
        if (!isSpace(c))
            return false;
    return true;
}

// A line a ChordPro reader would take for chords, a directive or a file comment.
bool readsAsMarkup(std::string_view line)
{
    size_t first = 0;
    while (first < line.size() && isSpace(line[first]))
        ++first;
    return line.find('[') != std::string_view::npos || (first < line.size() && line[first] == '{')
           || (!line.empty() && line.front() == '#');
}

// The words of a chord line (chords and bar or repeat marks alike) in brackets at their columns
// of the lyric line, which is padded with spaces where the chords reach past its end.
std::string merged(std::string_view chordLine, std::string_view lyrics)
{
    struct Word {
        size_t column;
        std::string_view text;
    };
    std::vector<Word> words;
    for (size_t i = 0; i < chordLine.size();) {
        if (isSpace(chordLine[i]) || chordLine[i] == '\r') {
            ++i;
            continue;
        }
        const size_t start = i;
        while (i < chordLine.size() && !isSpace(chordLine[i]) && chordLine[i] != '\r')
            ++i;
        words.push_back({start, chordLine.substr(start, i - start)});
    }
    std::string out(lyrics);
    for (auto w = words.rbegin(); w != words.rend(); ++w) {
        if (out.size() < w->column)
            out.append(w->column - out.size(), ' ');
        out.insert(w->column, "[" + std::string(w->text) + "]");
    }
    return out;
}

void directive(std::string& out, const char* name, std::string_view value)
{
    out += '{';
    out += name;
    out += ": ";
    out += value;
    out += "}\n";
}

} // namespace

std::string WriteChordPro(std::string_view group, std::string_view title, std::string_view album,
                          std::string_view year, std::string_view text)
{
    std::string out;
    directive(out, "title", title);
    directive(out, "artist", group);
    if (!album.empty() && album != UnknownAlbum())
        directive(out, "album", album);
    if (!year.empty() && year != kUnknownYear)
        directive(out, "year", year);

    const std::vector<std::string_view> lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (chords::isChordLine(line)) {
            const bool withLyrics = i + 1 < lines.size() && !blank(lines[i + 1]) && !readsAsMarkup(lines[i + 1])
                                    && !chords::isChordLine(lines[i + 1]);
            out += merged(line, withLyrics ? lines[i + 1] : std::string_view());
            i += withLyrics;
        } else if (readsAsMarkup(line)) {
            out += "{c: ";
            out += line;
            out += '}';
        } else {
            out += line;
        }
        out += '\n';
    }
    return out;
}

} // namespace exchange
