#include "exchange/sheet.h"

#include "song/transpose.h"

#include <algorithm>

namespace exchange {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string withoutTrailingBlanks(std::string s)
{
    while (!s.empty() && isBlank(s.back()))
        s.pop_back();
    return s;
}

std::string internationalNote(const chords::Note& n, chords::Notation notation)
{
    return chords::written(chords::nameOf(n, notation), chords::Spelling{});
}

// The bytes of `body` with the chords cut out, each chord placed where it stood in what is left.
// `bracketed`: the square brackets around each chord go too.
SheetLine cutChords(std::string_view body, const std::vector<chords::Chord>& found, bool bracketed,
                    chords::Notation notation)
{
    SheetLine out;
    size_t p = 0;
    for (const chords::Chord& c : found) {
        const size_t begin = c.begin - (bracketed ? 1 : 0);
        const size_t end = c.end + (bracketed ? 1 : 0);
        out.text.append(body.substr(p, begin - p));
        out.chords.push_back({out.text.size(), InternationalChord(body, c, notation)});
        p = end;
    }
    out.text.append(body.substr(std::min(p, body.size())));
    return out;
}

std::vector<chords::Chord> chordsOf(const song::SongLine& line)
{
    std::vector<chords::Chord> all;
    for (const chords::Word& w : line.words)
        all.insert(all.end(), w.chords.begin(), w.chords.end());
    return all;
}

size_t chordCount(const song::SongLine& line)
{
    size_t n = 0;
    for (const chords::Word& w : line.words)
        n += w.chords.size();
    return n;
}

// A line that goes under a chord line as its lyrics: not one another program would read as markup
// (brackets, a brace or a hash at its start).
bool takesChordsAbove(const song::SongLine& line)
{
    if (line.kind != song::LineKind::Lyrics && line.kind != song::LineKind::Heading)
        return false;
    const size_t first = line.body.find_first_not_of(" \t");
    return line.body.find('[') == std::string_view::npos
           && (first == std::string_view::npos || (line.body[first] != '{' && line.body[first] != '#'));
}

} // namespace

std::string InternationalChord(std::string_view line, const chords::Chord& c, chords::Notation notation)
{
    std::string out = internationalNote(c.root, notation);
    const size_t suffixEnd = c.bass ? c.bass->begin : c.end;
    out.append(line.substr(c.root.end, suffixEnd - c.root.end));
    if (c.bass)
        out += internationalNote(*c.bass, notation);
    return out;
}

std::vector<SheetLine> SheetOf(std::string_view text)
{
    const song::AnalysedSong song = song::Analyse(text);
    const chords::Notation notation = song::TonalityOf(song).notation;
    std::vector<SheetLine> out;
    const std::vector<song::SongLine>& lines = song.lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        const song::SongLine& line = lines[i];
        SheetLine sheet;
        if (line.holdsChordRow()) {
            const std::vector<chords::Chord> found = chordsOf(line);
            sheet = cutChords(line.body, found, false, notation);
            const bool onlyChords = line.kind == song::LineKind::Chords
                                    && std::all_of(sheet.text.begin(), sheet.text.end(), isBlank);
            if (onlyChords) {
                // The chords at the columns they stand at: over the lyrics under them, or over blanks.
                sheet.text = i + 1 < lines.size() && takesChordsAbove(lines[i + 1]) ? std::string(lines[++i].body)
                                                                                    : std::string();
                for (size_t k = 0; k < found.size(); ++k)
                    sheet.chords[k].column = found[k].begin;
                if (sheet.text.size() < found.back().begin)
                    sheet.text.append(found.back().begin - sheet.text.size(), ' ');
            }
        } else if (line.kind == song::LineKind::Inline) {
            sheet = cutChords(line.body, line.bracketed, true, notation);
        } else {
            sheet.text = std::string(line.body);
        }
        sheet.kind = line.kind;
        out.push_back(std::move(sheet));
    }
    return out;
}

void AppendCatalogueLines(std::string& text, const SheetLine& line)
{
    auto add = [&text](std::string_view l) {
        text += l;
        text += "\r\n";
    };
    if (line.chords.empty()) {
        add(line.text);
        return;
    }
    const std::string_view lyric = line.text;
    const bool blankText = std::all_of(lyric.begin(), lyric.end(), isBlank);
    if (!blankText) {
        // The chords written into the text where they stand (built forwards: a line may hold very
        // many): a chord row when that is all they make.
        std::string row;
        row.reserve(lyric.size() + line.chords.size() * 4);
        size_t p = 0;
        for (const PlacedChord& c : line.chords) {
            if (c.column > p) {
                if (p < lyric.size())
                    row.append(lyric.substr(p, std::min(c.column, lyric.size()) - p));
                if (c.column > lyric.size())
                    row.append(c.column - std::max(p, lyric.size()), ' ');
                p = c.column;
            }
            row += c.name;
        }
        if (p < lyric.size())
            row.append(lyric.substr(p));
        row = withoutTrailingBlanks(std::move(row));
        const song::AnalysedSong asRow = song::Analyse(row);
        if (asRow.lines.size() == 1 && asRow.lines[0].holdsChordRow() && chordCount(asRow.lines[0]) == line.chords.size()) {
            add(row);
            return;
        }
    }
    // A chord line over the lyric line. Each chord stays over its letter: where it would touch the
    // chord before, the lyric is widened under it (blanks between words, a hyphen and blanks inside
    // a word, as song books write "Je-  sus"); past the lyric's end the chord moves right instead.
    std::string chordLine, lyrics;
    size_t p = 0;     // of the lyric, copied so far
    size_t shift = 0; // what the widening has added before p
    for (const PlacedChord& c : line.chords) {
        if (!blankText && c.column > p && p < lyric.size()) {
            lyrics.append(lyric.substr(p, std::min(c.column, lyric.size()) - p));
            p = std::min(c.column, lyric.size());
        }
        const size_t at = c.column + shift;
        const size_t need = chordLine.empty() ? at : std::max(at, chordLine.size() + 1);
        if (need > at && !blankText && c.column < lyric.size()) {
            const size_t extra = need - at;
            const bool inWord = !lyrics.empty() && !isBlank(lyrics.back()) && !isBlank(lyric[c.column]);
            if (inWord) {
                lyrics += '-';
                lyrics.append(extra - 1, ' ');
            } else {
                lyrics.append(extra, ' ');
            }
            shift += extra;
        }
        chordLine.append(need - chordLine.size(), ' ');
        chordLine += c.name;
    }
    add(chordLine);
    if (!blankText && p < lyric.size())
        lyrics.append(lyric.substr(p));
    lyrics = withoutTrailingBlanks(std::move(lyrics));
    if (!lyrics.empty())
        add(lyrics);
}

std::string KeyName(const song::AnalysedSong& song)
{
    const bool anyChord = std::any_of(song.lines.begin(), song.lines.end(), [](const song::SongLine& l) {
        return !l.words.empty() || !l.bracketed.empty();
    });
    if (!anyChord)
        return {};
    const song::Tonality t = song::TonalityOf(song);
    return chords::written(t.tonic, chords::Spelling{}) + (t.key.minor ? "m" : "");
}

} // namespace exchange
