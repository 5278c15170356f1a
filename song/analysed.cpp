/*
 * Reads a 1251 song text into typed lines. SplitLines gives each body and break, classify tries
 * each kind in a fixed order and stores the chords it parsed on the SongLine, and noteH keeps
 * hNotation up to date line by line. Reanalysed walks a second text beside an earlier analysis and
 * reuses each line's kind, rereading only chords, so a transposed copy skips classification. Only
 * Analyse adds to the counter, including when Reanalysed falls back to it.
 */
#include "song/analysed.h"

#include <algorithm>
#include <atomic>
#include <optional>

namespace song {

namespace {

bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == 0xA0; }

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Latin and Cyrillic letters of code page 1251, Ё and ё included.
bool isLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0 || c == 0xA8 || c == 0xB8;
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// "Припев:", "Куплет 2:", "Припев (2 раза):": a short run of words ending in a colon, and nothing after it.
bool isHeading(std::string_view line)
{
    const std::string_view t = trimmed(line);
    if (t.size() < 2 || t.size() > 40 || t.back() != ':' || !isLetter(static_cast<unsigned char>(t.front())))
        return false;
    // A word is counted at a space followed by something other than a space or the colon, and the
    // loop stops before the final colon, so any other colon rejects the line. Example: "Припев (2
    // раза):" gives 3 words and is a heading.
    int words = 1;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        const auto c = static_cast<unsigned char>(t[i]);
        if (c == ' ' && t[i + 1] != ' ' && t[i + 1] != ':')
            ++words;
        else if (!isLetter(c) && !isDigit(c) && c != 0xB9 // 0xB9 is №
                 && std::string_view(" .-()").find(static_cast<char>(c)) == std::string_view::npos)
            return false;
    }
    return words <= 3;
}

// "e|---0---3---|", "A-----2-----": a string's name, then frets, dashes and bar lines only.
bool isTab(std::string_view line)
{
    std::string_view t = trimmed(line);
    // An optional string name is dropped first, so "e|---" and "|---" are judged alike; a line
    // opening with another letter then fails the first-character test.
    if (!t.empty() && std::string_view("EADGBHeadgbh").find(t.front()) != std::string_view::npos)
        t.remove_prefix(1);
    if (t.size() < 5 || (t.front() != '|' && t.front() != '-' && t.front() != ':'))
        return false;
    size_t dashes = 0;
    for (char ch : t) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '-')
            ++dashes;
        else if (!isDigit(c) && std::string_view("|:hpbrsx/\\~()^.* ").find(ch) == std::string_view::npos)
            return false;
    }
    // At least six dashes, and dashes make up at least two fifths of the bytes. Example:
    // "|---0---3---|" has 13 bytes and 9 dashes, and 45 >= 26, so it is a tab.
    return dashes >= 6 && dashes * 5 >= t.size() * 2;
}

bool isEmpty(std::string_view line)
{
    // Only spaces and tabs count here, so a line of no-break spaces is not Empty.
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

// Where the label that opens a line ends ("Вступление:", "Куплет 2:"), with its colon; 0 for none.
size_t labelEnd(std::string_view body)
{
    // A colon that ends the line gives no label, which leaves "Припев:" alone to the Heading test.
    // Example: "Вступление: Am" gives 11, the ten letters and the colon.
    const size_t colon = body.find(':');
    if (colon == std::string_view::npos || colon + 1 >= body.size())
        return 0;
    return isHeading(body.substr(0, colon + 1)) ? colon + 1 : 0;
}

// The kind of a line; the chords it holds go to `line` when given.
LineKind classify(std::string_view body, SongLine* line)
{
    // The order settles overlaps: a line read as a chord row never reaches the label, bracket,
    // heading or tab tests, and Lyrics is what none of them claims.
    if (isEmpty(body))
        return LineKind::Empty;
    if (std::optional<std::vector<chords::Word>> words = chords::chordLineWords(body)) {
        if (line)
            line->words = std::move(*words);
        return LineKind::Chords;
    }
    // A label is looked for only once the whole line fails as a chord row; chordLineWords then
    // reads from just past the label.
    if (const size_t label = labelEnd(body)) {
        if (std::optional<std::vector<chords::Word>> words = chords::chordLineWords(body, label)) {
            if (line) {
                line->words = std::move(*words);
                line->labelEnd = label;
            }
            return LineKind::LabelledChords;
        }
    }
    std::vector<chords::Chord> bracketed = chords::bracketChords(body);
    if (!bracketed.empty()) {
        if (line)
            line->bracketed = std::move(bracketed);
        return LineKind::Inline;
    }
    if (isHeading(body))
        return LineKind::Heading;
    if (isTab(body))
        return LineKind::Tab;
    return LineKind::Lyrics;
}

bool isH(const chords::Chord& c) { return c.root.letter == 'H' || (c.bass && c.bass->letter == 'H'); }

} // namespace

std::vector<chords::Token> SongLine::Chords() const
{
    if (kind == LineKind::Inline)
        return chords::tokensOf(body, bracketed);
    std::vector<chords::Chord> all;
    for (const chords::Word& w : words)
        all.insert(all.end(), w.chords.begin(), w.chords.end());
    return chords::tokensOf(body, all);
}

namespace {

std::atomic<unsigned long> analysed{0};

// Once hNotation is set it stays true, and this early return skips the scan of every later line.
void noteH(AnalysedSong& song, const SongLine& line)
{
    if (song.hNotation)
        return;
    for (const chords::Word& w : line.words)
        song.hNotation = song.hNotation || std::any_of(w.chords.begin(), w.chords.end(), isH);
    song.hNotation = song.hNotation || std::any_of(line.bracketed.begin(), line.bracketed.end(), isH);
}

} // namespace

unsigned long AnalyseCount() { return analysed.load(std::memory_order_relaxed); }

AnalysedSong Reanalysed(std::string_view text, const AnalysedSong& like)
{
    const std::vector<Line> lines = SplitLines(text);
    // A different line count means the lines do not pair up, so the text is analysed afresh, which
    // also adds to the count.
    if (lines.size() != like.lines.size())
        return Analyse(text);
    AnalysedSong song;
    song.lines.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const SongLine& before = like.lines[i];
        SongLine line;
        line.body = lines[i].body;
        line.lineBreak = lines[i].lineBreak;
        line.kind = before.kind;
        line.labelEnd = before.labelEnd;
        // Chord rows keep their label length, and only the chords after it are read again; if they
        // no longer parse, the line is classified from scratch with no label.
        if (before.holdsChordRow()) {
            std::optional<std::vector<chords::Word>> words = chords::chordLineWords(line.body, line.labelEnd);
            if (words) {
                line.words = std::move(*words);
            } else {
                line.labelEnd = 0;
                line.kind = classify(line.body, &line);
            }
        } else if (before.kind == LineKind::Inline) {
            line.bracketed = chords::bracketChords(line.body);
        } else if (line.body != before.body) {
            line.labelEnd = 0;
            line.kind = classify(line.body, &line);
        }
        noteH(song, line);
        song.lines.push_back(std::move(line));
    }
    return song;
}

AnalysedSong Analyse(std::string_view text)
{
    analysed.fetch_add(1, std::memory_order_relaxed);
    AnalysedSong song;
    const std::vector<Line> lines = SplitLines(text);
    song.lines.reserve(lines.size());
    for (const Line& l : lines) {
        SongLine line;
        line.body = l.body;
        line.lineBreak = l.lineBreak;
        line.kind = classify(l.body, &line);
        noteH(song, line);
        song.lines.push_back(std::move(line));
    }
    return song;
}

LineKind KindOf(std::string_view line) { return classify(line, nullptr); }

} // namespace song
