// Writing a song as ChordPro from its sheet lines.
#include "exchange/chordpro.h"

#include "exchange/sheet.h"
#include "song/analysed.h"
#include "song/codepage.h"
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

std::string_view trimmedBlanks(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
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
    // Readers that know no {artist:} show the group as the subtitle.
    directive(out, "subtitle", group);
    directive(out, "artist", group);
    if (!album.empty() && album != song::UnknownAlbum())
        directive(out, "album", album);
    if (!year.empty() && year != song::kUnknownYear)
        directive(out, "year", year);
    if (const std::string key = KeyName(song::Analyse(text)); !key.empty())
        directive(out, "key", key);

    const std::string chorus = song::Utf8ToCp1251("ПРИПЕВ");
    auto chorusLine = [&chorus](const SheetLine& line, char end) {
        if ((line.kind != song::LineKind::Heading && line.kind != song::LineKind::Lyrics) || !line.chords.empty())
            return false;
        const std::string_view t = trimmedBlanks(line.text);
        return t.size() == chorus.size() + 1 && t.back() == end && song::UpperText(t.substr(0, chorus.size())) == chorus;
    };
    bool inChorus = false;
    for (const SheetLine& line : SheetOf(text)) {
        if (inChorus && line.kind == song::LineKind::Empty) {
            out += "{end_of_chorus}\n";
            inChorus = false;
            continue;
        }
        if (!inChorus && chorusLine(line, ':')) {
            out += "{start_of_chorus}\n";
            inChorus = true;
            continue;
        }
        if (chorusLine(line, '.')) {
            out += "{chorus}\n";
            continue;
        }
        if (line.chords.empty() && readsAsMarkup(line.text)) {
            // A brace anywhere starts a directive for some readers: in a comment it is a parenthesis.
            std::string comment = line.text;
            std::replace(comment.begin(), comment.end(), '{', '(');
            std::replace(comment.begin(), comment.end(), '}', ')');
            out += "{c: ";
            out += comment;
            out += '}';
        } else {
            // Built forwards: a line may hold many thousands of chords.
            const std::string_view lyrics = line.text;
            size_t column = 0; // of the lyrics (spaces past their end) written so far
            for (const auto& c : line.chords) {
                const size_t at = static_cast<size_t>(c.column);
                if (at > column) {
                    if (column < lyrics.size())
                        out.append(lyrics.substr(column, std::min(at, lyrics.size()) - column));
                    if (at > lyrics.size())
                        out.append(at - std::max(column, lyrics.size()), ' ');
                    column = at;
                }
                out += '[';
                out += c.name;
                out += ']';
            }
            if (column < lyrics.size())
                out.append(lyrics.substr(column));
        }
        out += '\n';
    }
    if (inChorus)
        out += "{end_of_chorus}\n";
    return out;
}

} // namespace exchange
