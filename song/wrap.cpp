#include "song/wrap.h"

#include <algorithm>
#include <array>
#include <span>

namespace song {

namespace {

// Blanks a line may break at; a no-break space (0xA0) holds its words together.
bool isBreakBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view rightTrimmed(std::string_view s)
{
    while (!s.empty() && isBreakBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

struct Span {
    size_t begin;
    size_t end;
};

// One line of a group that breaks together: its text, what must not be parted, and its chords.
struct Row {
    size_t source = 0;
    LineKind kind = LineKind::Lyrics;
    std::string_view text; // right-trimmed
    std::vector<Span> words; // parted only when nothing else fits
    std::vector<Span> chords;
};

// Where the rows of a group may be cut: a cut at column p starts the next piece at p.
class Cuts {
public:
    // Made again for each group of rows; the buffers are kept.
    void reset(std::span<const Row> rows)
    {
        size_t len = 0;
        for (const Row& r : rows)
            len = std::max(len, r.text.size());
        len_ = len;
        insideRun_.assign(len + 1, 0);
        insideWord_.assign(len + 1, 0);
        visible_.assign(len + 1, 0);
        filled_.assign(len + 1, 0);
        for (const Row& r : rows) {
            for (size_t i = 0; i < r.text.size(); ++i) {
                if (isBreakBlank(r.text[i]))
                    continue;
                visible_[i] = 1;
                if (i > 0 && !isBreakBlank(r.text[i - 1]))
                    insideRun_[i] = 1;
            }
            for (const Span& w : r.words)
                for (size_t i = w.begin + 1; i < w.end && i <= len; ++i)
                    insideWord_[i] = insideRun_[i] = 1;
        }
        for (size_t i = 0; i < len; ++i)
            filled_[i + 1] = filled_[i] + visible_[i];
    }

    size_t length() const { return len_; }
    bool visible(size_t p) const { return p < len_ && visible_[p]; }

    // The cut in (from, limit] furthest right: between words where there is one, else inside a word of
    // lyric, else anywhere; a piece always holds something.
    size_t best(size_t from, size_t limit) const
    {
        // Blanks past the room cost nothing: a piece's blanks at its end are dropped.
        while (limit < len_ && !visible_[limit])
            ++limit;
        limit = std::min(limit, len_);
        for (int level = 0; level < 3; ++level) {
            for (size_t p = limit; p > from; --p) {
                if (filled_[p] == filled_[from])
                    break; // nothing visible left in [from, p)
                const bool allowed = level == 0 ? !insideRun_[p] && visible_[p]
                                   : level == 1 ? !insideWord_[p]
                                                : true;
                if (allowed)
                    return p;
            }
        }
        return limit > from ? limit : from + 1;
    }

private:
    size_t len_ = 0;
    std::vector<unsigned char> insideRun_;  // p is inside a run of visible characters or a word
    std::vector<unsigned char> insideWord_; // p is inside a chord row's word or a label
    std::vector<unsigned char> visible_;
    std::vector<size_t> filled_;            // visible columns before p
};

void addChords(LaidLine& out, const Row& row, size_t from, size_t to, size_t shift)
{
    for (const Span& c : row.chords)
        if (c.begin >= from && c.begin < to)
            out.chords.push_back({c.begin - from + shift, std::min(c.end, to) - c.begin});
}

void rowOf(Row& r, const AnalysedSong& song, size_t index)
{
    const SongLine& line = song.lines[index];
    r.words.clear();
    r.chords.clear();
    r.source = index;
    r.kind = line.kind;
    r.text = rightTrimmed(line.body);
    for (const chords::Word& w : line.words) {
        r.words.push_back({w.begin, w.end});
        for (const chords::Chord& c : w.chords)
            r.chords.push_back({c.begin, c.end});
    }
    for (const chords::Chord& c : line.bracketed)
        r.chords.push_back({c.begin, c.end});
    if (line.kind == LineKind::LabelledChords && line.labelEnd > 0) {
        const size_t first = line.body.find_first_not_of(" \t");
        if (first < line.labelEnd)
            r.words.push_back({first, line.labelEnd});
    }
}

// The rows of a group as they are: each fits the width.
void untouched(std::vector<LaidLine>& out, const AnalysedSong& song, std::span<const Row> rows, size_t width)
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const std::string_view body = song.lines[r.source].body;
        LaidLine l;
        l.kind = r.kind;
        l.text = std::string(body.size() <= width ? body : r.text);
        l.source = r.source;
        addChords(l, r, 0, r.text.size(), 0);
        l.keepWithNext = i + 1 < rows.size() || r.kind == LineKind::Heading;
        out.push_back(std::move(l));
    }
}

void broken(std::vector<LaidLine>& out, std::span<const Row> rows, Cuts& cuts, size_t width)
{
    cuts.reset(rows);
    const size_t len = cuts.length();
    std::vector<bool> begun(rows.size(), false);
    size_t from = 0;
    for (bool first = true; from < len; first = false) {
        const size_t indent = first ? 0 : kContinuationIndent;
        const size_t room = width - indent;
        size_t to = len;
        if (to - from > room)
            to = cuts.best(from, from + room);
        const size_t before = out.size();
        for (size_t k = 0; k < rows.size(); ++k) {
            const Row& r = rows[k];
            const std::string_view piece
                = from < r.text.size() ? rightTrimmed(r.text.substr(from, to - from)) : std::string_view();
            if (piece.empty())
                continue;
            LaidLine l;
            l.kind = r.kind;
            l.text.reserve(indent + piece.size());
            l.text.append(indent, ' ');
            l.text.append(piece);
            l.source = r.source;
            l.continuation = begun[k];
            begun[k] = true;
            addChords(l, r, from, to, indent);
            l.keepWithNext = r.kind == LineKind::Heading;
            out.push_back(std::move(l));
        }
        // A chord row's piece stays with its lyric's.
        for (size_t i = before; i + 1 < out.size(); ++i)
            out[i].keepWithNext = true;
        from = to;
        while (from < len && !cuts.visible(from))
            ++from; // blanks at a break
    }
}

} // namespace

std::vector<LaidLine> Layout(const AnalysedSong& song, size_t width)
{
    width = std::max(width, kNarrowestLayout);
    std::vector<LaidLine> out;
    out.reserve(song.lines.size() + song.lines.size() / 4);
    std::array<Row, 2> pair;
    Cuts cuts;
    for (size_t i = 0; i < song.lines.size(); ++i) {
        size_t count = 1;
        rowOf(pair[0], song, i);
        if (song.lines[i].kind == LineKind::Chords && i + 1 < song.lines.size()
            && song.lines[i + 1].kind == LineKind::Lyrics)
            rowOf(pair[count++], song, ++i);
        const std::span<const Row> rows(pair.data(), count);
        const bool fits = std::all_of(rows.begin(), rows.end(), [&](const Row& r) { return r.text.size() <= width; });
        if (fits)
            untouched(out, song, rows, width);
        else
            broken(out, rows, cuts, width);
    }
    return out;
}

size_t WidestLine(const AnalysedSong& song)
{
    size_t widest = 0;
    for (const SongLine& line : song.lines)
        widest = std::max(widest, rightTrimmed(line.body).size());
    return widest;
}

} // namespace song
