// Writing a song as ChordPro from the analysed song.
#include "exchange/chordpro.h"

#include "song/analysed.h"
#include "song/record.h"

#include <algorithm>
#include <vector>

namespace exchange {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t'; }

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
std::string merged(const song::SongLine& chordLine, std::string_view lyrics)
{
    // Built forwards: a line may hold many thousands of chords.
    std::string out;
    out.reserve(lyrics.size() + chordLine.body.size() + 2 * chordLine.words.size());
    size_t column = 0; // of the lyrics (spaces past their end) written so far
    for (const auto& w : chordLine.words) {
        if (w.begin > column) {
            if (column < lyrics.size())
                out.append(lyrics.substr(column, std::min<size_t>(w.begin, lyrics.size()) - column));
            if (w.begin > lyrics.size())
                out.append(w.begin - std::max(column, lyrics.size()), ' ');
            column = w.begin;
        }
        out += '[';
        out.append(chordLine.body.substr(w.begin, w.end - w.begin));
        out += ']';
    }
    if (column < lyrics.size())
        out.append(lyrics.substr(column));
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
    if (!album.empty() && album != song::UnknownAlbum())
        directive(out, "album", album);
    if (!year.empty() && year != song::kUnknownYear)
        directive(out, "year", year);

    const std::vector<song::SongLine> lines = song::Analyse(text).lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i].body;
        if (lines[i].kind == song::LineKind::Chords) {
            const song::SongLine* next = i + 1 < lines.size() ? &lines[i + 1] : nullptr;
            const bool withLyrics = next && next->kind != song::LineKind::Empty && !readsAsMarkup(next->body)
                                    && next->kind != song::LineKind::Chords;
            out += merged(lines[i], withLyrics ? next->body : std::string_view());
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
