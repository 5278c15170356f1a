// The OpenSong reader: sections in the order of the presentation, the capo, "_" extenders left out.
#include "exchange/song_xml.h"

#include "exchange/sheet.h"
#include "exchange/xml_reading.h"
#include "song/codepage.h"
#include "song/cp1251_fit.h"
#include "song/lines.h"

#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace exchange {

using namespace xml_reading;

namespace {

// A line of an OpenSong lyric with the "_" that stretch a syllable left out, and its "|" line-break
// marks as blanks; `columns` are moved with what is left out.
std::string openSongLyric(std::string text, std::vector<size_t>& columns)
{
    // The `at` table maps each column of the input to its column in the output, so chords keep
    // their place over the shortened lyric: in "lo_ve", `at` is 0,1,2,2,3 and then 4 at the end,
    // so a chord at column 3 over "v" moves to 2. A column past the text keeps its distance beyond
    // the new end: column 7 becomes 4 + 2 = 6.
    std::string out;
    // The extra entry gives a column that stands just at the text's end a place as well.
    std::vector<size_t> at(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i) {
        at[i] = out.size();
        if (text[i] == '_')
            continue;
        out += text[i] == '|' ? ' ' : text[i];
    }
    at[text.size()] = out.size();
    for (size_t& c : columns)
        c = c < text.size() ? at[c] : out.size() + (c - text.size());
    // Trailing blanks are cut only after the columns are moved, so the moved columns are measured
    // against the uncut text.
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

struct OpenSongSection {
    std::string mark; // as written in the brackets, UTF-8; empty before the first mark
    std::string heading, body; // 1251 catalogue lines
};

} // namespace

std::optional<XmlSong> ParseOpenSong(std::string_view bytes, std::string* refusal)
{
    // A null result ends the parse with no song.
    const std::unique_ptr<Opened> file = opened(bytes, XmlSongFormat::OpenSong, refusal);
    if (!file)
        return std::nullopt;
    const pugi::xml_node root = file->root;
    Reader r;
    r.song.title = r.trimmedText(child(root, "title"));
    r.song.group = r.trimmedText(child(root, "author"));
    {
        const std::string capo(Reader::trimmed(child(root, "capo").child_value()));
        // Only one or two digits are read, so `stoi` cannot overflow. "3" gives 3, while "12",
        // "-1" or "x" give 0 through this check or the range check below.
        const int fret = capo.size() <= 2 && !capo.empty() && std::all_of(capo.begin(), capo.end(), [](char c) { return c >= '0' && c <= '9'; }) ? std::stoi(capo) : 0;
        r.song.capo = fret >= 1 && fret <= 11 ? fret : 0;
    }
    std::string_view lyrics = child(root, "lyrics").child_value();
    const std::map<char, const char*> names = {{'V', "Куплет"}, {'C', "Припев"}, {'B', "Бридж"}, {'P', "Предприпев"},
                                               {'T', "Тэг"},    {'I', "Вступление"}, {'O', "Кода"}};
    // The first section has no mark and gathers whatever lines come before the first bracket.
    std::vector<OpenSongSection> sections(1);
    std::string chordLine; // a "." line (UTF-8, without its dot) waiting for its lyric line
    bool waiting = false;
    // A chord line with no lyric under it is written on its own line, without trailing blanks.
    // `waiting` is cleared either way.
    auto flushChords = [&] {
        if (waiting) {
            std::string line = r.cp(chordLine);
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
            sections.back().body += line + "\r\n";
        }
        waiting = false;
    };
    for (std::string_view line : song::LineBodies(lyrics)) {
        if (!line.empty() && line.front() == '.') {
            // A pending chord line is written before a new one is taken, so two chord lines in a
            // row both survive.
            flushChords();
            chordLine = std::string(line.substr(1));
            waiting = true;
            continue;
        }
        if (!line.empty() && line.front() == '[') {
            flushChords();
            const size_t close = line.find(']');
            // The mark is what stands between '[' and ']', or the rest of the line when there is
            // no ']'. For example, "[V1]" gives "V1".
            const std::string_view mark = line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1);
            OpenSongSection section;
            section.mark = std::string(Reader::trimmed(mark));
            section.heading = r.cp(mark);
            if (!mark.empty()) {
                // The first letter is looked up without regard to case, so "V1" gives "Куплет 1"
                // and "c" gives "Припев". An unknown letter keeps the mark as written.
                const auto known = names.find(static_cast<char>(std::toupper(static_cast<unsigned char>(mark.front()))));
                if (known != names.end())
                    section.heading = song::Utf8ToCp1251(known->second)
                                      + (mark.size() > 1 ? " " + r.cp(mark.substr(1)) : std::string());
            }
            section.heading += ":\r\n";
            sections.push_back(std::move(section));
            continue;
        }
        std::string_view body = line;
        // Only the first character is dropped when it is a blank, ';' or a digit from 1 to 9,
        // which serves as the line's prefix.
        if (!body.empty() && (body.front() == ' ' || body.front() == ';' || (body.front() >= '1' && body.front() <= '9')))
            body.remove_prefix(1);
        const bool blank = body.find_first_not_of(" \t") == std::string_view::npos;
        // A blank lyric under a waiting chord line still goes on, so that those chords are kept.
        if (blank && !waiting)
            continue; // blank lines are layout; sections part the song
        // The chords over this lyric, at the columns they stand at, when the chord line holds chords only.
        const std::string chordsCp = waiting ? r.cp(chordLine) : std::string();
        const std::optional<std::vector<chords::Word>> words = chords::chordLineWords(chordsCp);
        // The chords are set over the lyric only when every word of the chord line is chords from
        // its start to its end. Otherwise the chord line and the lyric become two lines.
        bool onlyChords = waiting && words && !words->empty();
        if (onlyChords)
            for (const chords::Word& w : *words)
                onlyChords = onlyChords && !w.chords.empty() && w.chords.front().begin == w.begin && w.chords.back().end == w.end;
        if (!onlyChords) {
            flushChords();
            std::vector<size_t> none;
            sections.back().body += openSongLyric(r.cp(body), none) + "\r\n";
            continue;
        }
        waiting = false;
        SheetLine sheet;
        std::vector<size_t> columns;
        for (const chords::Word& w : *words)
            for (const chords::Chord& c : w.chords) {
                columns.push_back(c.begin);
                // The column is set to 0 for now and filled in once `openSongLyric` has moved the
                // columns. The k-th column belongs to the k-th chord because both are pushed in
                // the same loop.
                sheet.chords.push_back({0, chordsCp.substr(c.begin, c.end - c.begin)});
            }
        sheet.text = openSongLyric(r.cp(body), columns);
        for (size_t k = 0; k < columns.size(); ++k)
            sheet.chords[k].column = columns[k];
        AppendCatalogueLines(sections.back().body, sheet);
    }
    // A chord line that is the last line of the lyrics is still written.
    flushChords();

    // The sections in the presentation's order; one sung again is its heading alone, and those it
    // never names follow, so nothing of the file is lost.
    std::vector<const OpenSongSection*> order;
    {
        // Marks are keyed in lower case, and `emplace` keeps the first section when a mark is
        // repeated.
        std::unordered_map<std::string, const OpenSongSection*> byMark;
        for (const OpenSongSection& s : sections)
            if (!s.mark.empty())
                byMark.emplace(song::LowerAscii(s.mark), &s);
        std::istringstream presentation(child(root, "presentation").child_value());
        // The presentation is split on whitespace and marks it does not know are skipped, so "V1 C
        // V2 C" lists the section C twice.
        for (std::string mark; presentation >> mark;)
            if (const auto s = byMark.find(song::LowerAscii(mark)); s != byMark.end())
                order.push_back(s->second);
        if (!order.empty()) {
            std::unordered_set<const OpenSongSection*> named(order.begin(), order.end());
            // The unmarked opening section leads, but only when it has lines.
            if (!sections.front().body.empty())
                order.insert(order.begin(), &sections.front());
            for (const OpenSongSection& s : sections)
                if (&s != &sections.front() && !named.contains(&s))
                    order.push_back(&s);
        } else {
            // With no presentation, or none of its marks known, the sections follow the file's
            // order.
            for (const OpenSongSection& s : sections)
                order.push_back(&s);
        }
    }
    // A section's lines are written only at its first place in the order. Later places give its
    // heading alone, and the sections are parted by an empty line.
    std::unordered_set<const OpenSongSection*> given;
    for (const OpenSongSection* s : order) {
        if (s->heading.empty() && s->body.empty())
            continue;
        if (!r.song.text.empty())
            r.song.text += "\r\n";
        r.song.text += s->heading;
        if (given.insert(s).second || s->heading.empty())
            r.song.text += s->body;
    }
    return r.song;
}

} // namespace exchange
