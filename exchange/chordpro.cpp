/*
 * Reads ChordPro text into the catalogue's song form in one pass over its lines. A line that is a
 * whole directive either fills a song detail, where the first value wins, or becomes a text line
 * (comments and chorus markers), or is noted as dropped. Other lines are kept as they are, skipped
 * as file comments, or split by inlineChords into a chord line over a lyric line. Every text line
 * goes through one addLine lambda, which skips blank lines before the song, adds the empty line
 * owed after a chorus and ends each line with CR LF. Tab and grid markers switch a literal flag
 * that keeps their lines untouched.
 */
#include "exchange/chordpro.h"

#include "exchange/sheet.h"
#include "song/codepage.h"
#include "song/lines.h"
#include "song/record.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace exchange {

namespace {

// Only space and tab are blanks here, so trimmed leaves CR, form feeds and other whitespace in
// place.
bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// A line's chords in square brackets taken out to their columns; an unclosed bracket is text.
SheetLine inlineChords(std::string_view line)
{
    SheetLine out;
    size_t i = 0;
    while (i < line.size()) {
        // A '[' opens a chord only when a ']' follows later on the line. Any other character is
        // copied to the text, and so is a '[' with no closing bracket.
        const size_t close = line[i] == '[' ? line.find(']', i + 1) : std::string_view::npos;
        if (close == std::string_view::npos) {
            out.text.push_back(line[i++]);
            continue;
        }
        const std::string_view chord = trimmed(line.substr(i + 1, close - i - 1));
        i = close + 1;
        // The chord's column is the length of the text so far, which puts it over the character
        // that follows its brackets. For "[Am]la[E]la" the text is "lala", with Am at column 0 and
        // E at column 2. Brackets holding only blanks are removed without leaving a chord.
        if (!chord.empty())
            out.chords.push_back({out.text.size(), std::string(chord)});
    }
    return out;
}

struct Directive {
    // The name is lower-cased so that directive names match in any case.
    std::string name; // lower case
    std::string value;
};

// "{name: value}", "{name value}" or "{name}" standing alone on its line.
bool readDirective(std::string_view line, Directive& d)
{
    line = trimmed(line);
    if (line.size() < 2 || line.front() != '{' || line.back() != '}')
        return false;
    std::string_view inner = line.substr(1, line.size() - 2);
    size_t n = 0;
    // The name ends at the first colon or blank. "{title : X}" gives "title" and "X", "{c Hello}"
    // gives "c" and "Hello", and "{soc}" gives an empty value.
    while (n < inner.size() && inner[n] != ':' && !isSpace(inner[n]))
        ++n;
    d.name = song::LowerAscii(trimmed(inner.substr(0, n)));
    std::string_view rest = inner.substr(n);
    rest = trimmed(rest);
    if (!rest.empty() && rest.front() == ':')
        rest.remove_prefix(1);
    d.value = std::string(trimmed(rest));
    // A line such as "{: x}" has an empty name, so it is not taken as a directive and goes on as
    // an ordinary line.
    return !d.name.empty();
}

bool oneOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

} // namespace

namespace {

// A capo directive's fret, 1 to 11, else 0.
int capoFret(std::string_view value)
{
    while (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    while (!value.empty() && value.back() == ' ')
        value.remove_suffix(1);
    int fret = 0;
    // The whole value must be a number. "2" gives 2, while "2 frets", "12", "-1" and "+3" all give
    // 0.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), fret);
    return ec == std::errc() && end == value.data() + value.size() && fret >= 1 && fret <= 11 ? fret : 0;
}

} // namespace

ChordProSong ParseChordPro(std::string_view text)
{
    ChordProSong song;
    bool chorusEnded = false; // an empty line is owed after a chorus unless one follows anyway
    auto addLine = [&song, &chorusEnded](std::string_view line) {
        // A blank line here means one of only spaces and tabs.
        if (song.text.empty() && trimmed(line).empty())
            return; // blank lines before the first line of the song
        // After {end_of_chorus}, the next non-empty line gets an empty line in front of it. An
        // empty line settles the debt by itself. A chorus that ends the song gets no empty line
        // after it.
        if (chorusEnded && !line.empty())
            song.text += "\r\n";
        chorusEnded = false;
        song.text += line;
        song.text += "\r\n";
    };
    // The first value wins: a repeated directive is ignored, though one with an empty value leaves
    // the field open for a later one.
    auto setOnce = [](std::string& field, const std::string& value) {
        if (field.empty())
            field = value;
    };
    std::string subtitle;
    bool literal = false; // inside a tab or grid block: lines as they are
    for (std::string_view line : song::LineBodies(text)) {
        Directive d;
        if (readDirective(line, d)) {
            // The first capo directive with a fret from 1 to 11 is kept, and invalid ones are
            // passed over.
            if (oneOf(d.name, {"title", "t"}))
                setOnce(song.title, d.value);
            else if (d.name == "artist")
                setOnce(song.artist, d.value);
            else if (d.name == "album")
                setOnce(song.album, d.value);
            else if (d.name == "year")
                setOnce(song.year, d.value);
            else if (oneOf(d.name, {"subtitle", "st"}))
                setOnce(subtitle, d.value);
            else if (d.name == "key")
                setOnce(song.key, d.value);
            else if (d.name == "capo" && capoFret(d.value) > 0)
                song.capo = song.capo > 0 ? song.capo : capoFret(d.value);
            else if (oneOf(d.name, {"comment", "c", "comment_italic", "ci", "comment_box", "cb"}))
                addLine(d.value);
            else if (oneOf(d.name, {"start_of_chorus", "soc"}))
                addLine(song::Utf8ToCp1251("Припев:"));
            else if (oneOf(d.name, {"end_of_chorus", "eoc"}))
                chorusEnded = true;
            else if (d.name == "chorus")
                addLine(song::Utf8ToCp1251("Припев."));
            else {
                // Each unknown name is recorded once, in the order first met. Tab and grid markers
                // are recorded as dropped too, and they also switch literal mode.
                if (std::find(song.dropped.begin(), song.dropped.end(), d.name) == song.dropped.end())
                    song.dropped.push_back(d.name);
                if (oneOf(d.name, {"start_of_tab", "sot", "start_of_grid", "sog"}))
                    literal = true;
                else if (oneOf(d.name, {"end_of_tab", "eot", "end_of_grid", "eog"}))
                    literal = false;
            }
            continue;
        }
        // Inside a tab or grid block, even lines that start with '#' or hold '[' are kept as
        // written.
        if (literal) {
            addLine(line);
            continue;
        }
        // Only a '#' in the very first column marks a file comment.
        if (!line.empty() && line.front() == '#')
            continue; // a comment of the file, not of the song
        if (line.find('[') == std::string_view::npos) {
            addLine(line);
            continue;
        }
        // The split line is rendered in the catalogue's chord-over-lyrics form, then broken back
        // into lines so each one passes through addLine.
        std::string lines;
        AppendCatalogueLines(lines, inlineChords(line));
        for (std::string_view l : song::LineBodies(lines))
            addLine(l);
    }
    // When the file names no artist, the first {subtitle:} is used as the artist.
    if (song.artist.empty())
        song.artist = subtitle;
    return song;
}

} // namespace exchange
