#include "exchange/songbook.h"

#include "exchange/chordpro.h"
#include "order/order.h"
#include "song/analysed.h"
#include "song/capo.h"
#include "song/codepage.h"
#include "song/transpose.h"
#include "song/wrap.h"
#include "song/lines.h"
#include "song/record.h"

#include <algorithm>

namespace exchange {

namespace {

using Kind = SongbookLine::Kind;

std::string widenedTabs(const std::string& line)
{
    std::string out;
    for (char c : line) {
        if (c == '\t')
            out.append(8 - out.size() % 8, ' ');
        else
            out.push_back(c);
    }
    return out;
}

// Pieces of at most `columns` characters; an empty line stays one empty piece.
std::vector<std::string> pieces(const std::string& line, int columns)
{
    std::vector<std::string> out;
    const size_t width = static_cast<size_t>(std::max(1, columns));
    for (size_t i = 0; i < line.size(); i += width)
        out.push_back(line.substr(i, width));
    if (out.empty())
        out.emplace_back();
    return out;
}

class Pages {
public:
    Pages(Songbook& book, PageGeometry g) : book_(book), g_(g) {}
    void start(SongbookPage::Kind kind)
    {
        SongbookPage page;
        page.kind = kind;
        page.number = static_cast<int>(book_.pages.size()) + 1;
        book_.pages.push_back(std::move(page));
    }
    int used() const { return static_cast<int>(book_.pages.back().lines.size()); }
    int left() const { return g_.rows - used(); }
    // Rows laid out: a row goes on to the next page when this one is full.
    void add(const std::vector<SongbookLine>& rows)
    {
        for (const SongbookLine& row : rows) {
            if (used() >= std::max(1, g_.rows))
                start(book_.pages.back().kind);
            book_.pages.back().lines.push_back(row);
        }
    }
    void add(Kind kind, const std::string& line)
    {
        for (std::string& piece : pieces(widenedTabs(line), g_.columns))
            add({{kind, std::move(piece)}});
    }

private:
    Songbook& book_;
    PageGeometry g_;
};

// Rows that stay on one page: a line, or a chord line with the lyric line under it.
using Unit = std::vector<SongbookLine>;
// A verse: units up to and with an empty line.
using Verse = std::vector<Unit>;

int rowsOf(const Verse& verse)
{
    int n = 0;
    for (const Unit& u : verse)
        n += static_cast<int>(u.size());
    return n;
}

Unit rowsFor(Kind kind, const std::string& line, int columns)
{
    Unit out;
    for (std::string& piece : pieces(widenedTabs(line), columns))
        out.push_back({kind, std::move(piece)});
    return out;
}

// The text with its tabs widened, line by line; the breaks stay.
std::string widenedText(const std::string& text)
{
    if (text.find('\t') == std::string::npos)
        return text;
    std::string out;
    for (const song::Line& l : song::SplitLines(text)) {
        out += widenedTabs(std::string(l.body));
        out += l.lineBreak;
    }
    return out;
}

// A song's rows in verses; the first verse opens with the title, the capo's line when the song is played
// with one, the album and year lines and an empty line, so a title never ends a page. Lines wider than the
// page are laid out as the playing view lays them out: a chord row breaks with its lyric.
std::vector<Verse> versesOf(const song::Song& song, const song::AnalysedSong& shown, const Played& played, int columns)
{
    Verse head;
    head.push_back(rowsFor(Kind::Heading, song.title, columns));
    if (played.capo > 0)
        head.push_back(rowsFor(Kind::Info, song::Utf8ToCp1251("Каподастр ") + std::to_string(played.capo), columns));
    if (!song.album.empty() && song.album != song::UnknownAlbum())
        head.push_back(rowsFor(Kind::Info, song::Utf8ToCp1251("Альбом: ") + song.album, columns));
    if (!song.year.empty() && song.year != song::kUnknownYear)
        head.push_back(rowsFor(Kind::Info, song::Utf8ToCp1251("Год: ") + song.year, columns));
    head.push_back(rowsFor(Kind::Lyrics, "", columns));
    std::vector<Verse> verses{std::move(head)};
    bool first = true; // the first verse joins the heading's
    Verse verse;
    Unit unit;
    const std::vector<song::LaidLine> laid = song::Layout(shown, static_cast<size_t>(std::max(columns, 1)));
    const std::vector<song::SongLine>& lines = shown.lines;
    for (size_t i = 0; i < laid.size(); ++i) {
        const song::LaidLine& row = laid[i];
        unit.push_back({song::IsChordRow(row.kind) ? Kind::Chords : Kind::Lyrics, row.text});
        const bool lastPiece = i + 1 == laid.size() || laid[i + 1].source != row.source;
        // A chord row stays with the line under it whatever that is, unless a chord row or an empty line.
        const bool underChords = lastPiece && song::IsChordRow(row.kind) && i + 1 < laid.size()
                                 && laid[i + 1].source == row.source + 1
                                 && !song::IsChordRow(lines[row.source + 1].kind)
                                 && lines[row.source + 1].kind != song::LineKind::Empty;
        if (row.keepWithNext || underChords)
            continue;
        verse.push_back(std::move(unit));
        unit.clear();
        if (lastPiece && (row.kind == song::LineKind::Empty || i + 1 == laid.size())) {
            Verse& into = first ? verses.front() : verses.emplace_back();
            into.insert(into.end(), std::make_move_iterator(verse.begin()), std::make_move_iterator(verse.end()));
            verse.clear();
            first = false;
        }
    }
    if (!unit.empty())
        verse.push_back(std::move(unit));
    if (!verse.empty()) {
        Verse& into = first ? verses.front() : verses.emplace_back();
        into.insert(into.end(), std::make_move_iterator(verse.begin()), std::make_move_iterator(verse.end()));
    }
    return verses;
}

// The song's chords as diagrams, each row of diagrams one unit, never parted by a page.
Verse diagramsOf(const song::AnalysedSong& shown, const PageGeometry& g)
{
    const std::vector<std::string> names = song::DistinctChords(shown);
    Verse verse;
    if (names.empty())
        return verse;
    const bool german = song::TonalityOf(shown).notation == chords::Notation::German;
    const size_t perRow = static_cast<size_t>(std::max(1, g.columns / std::max(1, g.diagramColumns)));
    for (size_t first = 0; first < names.size(); first += perRow) {
        std::string row;
        for (size_t i = first; i < std::min(names.size(), first + perRow); ++i)
            row += (row.empty() ? "" : " ") + names[i];
        Unit unit{SongbookLine{Kind::Diagrams, row, german}};
        for (int r = 1; r < g.diagramRows; ++r)
            unit.push_back(SongbookLine{Kind::Diagrams, "", german});
        verse.push_back(std::move(unit));
    }
    return verse;
}

// The diagrams as the end of the song's last verse: its last unit, an empty line and the diagrams are
// one unit (all of them when they fit on a page, else the first row), so they stay on the page of the
// song's last line.
void endWithDiagrams(std::vector<Verse>& verses, Verse diagrams, int pageRows)
{
    Verse& last = verses.back();
    Unit end;
    if (!last.empty()) {
        end = std::move(last.back());
        last.pop_back();
    }
    end.push_back({Kind::Lyrics, ""});
    int rows = static_cast<int>(end.size());
    for (const Unit& u : diagrams)
        rows += static_cast<int>(u.size());
    size_t joined = rows <= pageRows ? diagrams.size() : 1;
    for (size_t i = 0; i < joined; ++i)
        end.insert(end.end(), diagrams[i].begin(), diagrams[i].end());
    last.push_back(std::move(end));
    for (size_t i = joined; i < diagrams.size(); ++i)
        last.push_back(std::move(diagrams[i]));
}

// "TITLE ..... 12" in exactly `columns` characters (a too long title cut, ending in "…").
std::string contentsLine(const std::string& title, int page, int columns)
{
    const std::string number = std::to_string(page);
    const size_t width = static_cast<size_t>(columns);
    const size_t room = width > number.size() + 2 ? width - number.size() - 1 : 1;
    std::string line = title.size() > room ? title.substr(0, room - 1) + '\x85' : title; // "…"
    const size_t fill = width > line.size() + number.size() ? width - line.size() - number.size() : 1;
    if (fill >= 3)
        line += ' ' + std::string(fill - 2, '.') + ' ';
    else
        line.append(fill, ' ');
    return line + number;
}

} // namespace

void InListOrder(std::vector<song::Song>& songs)
{
    std::stable_sort(songs.begin(), songs.end(),
                     [](const song::Song& a, const song::Song& b) { return order::ListLess(a.title, b.title); });
}

Songbook LayOutSongbook(const std::string& group, const std::vector<song::Song>& songs, PageGeometry geometry,
                        const std::vector<Played>& played)
{
    geometry.columns = std::max(geometry.columns, 8);
    geometry.rows = std::max(geometry.rows, 3);
    Songbook book;
    Pages pages(book, geometry);

    pages.start(SongbookPage::Kind::Title);
    book.pages.back().lines.push_back({Kind::Heading, group});

    // Contents: a heading and an empty line, then one line per song.
    const int entries = static_cast<int>(songs.size()) + 2;
    const int contentsPages = (entries + geometry.rows - 1) / geometry.rows;
    const int firstSongPage = 2 + contentsPages;

    // Songs are laid out first on their own, so the contents know their pages. A song goes on the
    // page in hand when all of it fits there, else from a new page; one longer than a page breaks
    // between verses, and a verse longer than a page between its lines.
    Songbook body;
    Pages songPages(body, geometry);
    songPages.start(SongbookPage::Kind::Song);
    for (size_t s = 0; s < songs.size(); ++s) {
        const song::Song& song = songs[s];
        const Played how = s < played.size() ? played[s] : Played{};
        // Read once; moved to the key and the capo's shapes it is played in.
        const song::HeldSong stored(widenedText(song.text));
        const song::HeldSong shown = how.shift != how.capo
                                         ? song::ShapesSong(stored.Analysed(), how.shift, how.capo)
                                         : stored;
        std::vector<Verse> verses = versesOf(song, shown.Analysed(), how, geometry.columns);
        if (geometry.diagramRows > 0) {
            Verse diagrams = diagramsOf(shown.Analysed(), geometry);
            if (!diagrams.empty())
                endWithDiagrams(verses, std::move(diagrams), geometry.rows);
        }
        int total = 0;
        for (const Verse& v : verses)
            total += rowsOf(v);
        if (songPages.used() > 0 && total + 1 <= songPages.left())
            songPages.add(Kind::Lyrics, ""); // a song apart from the one before
        else if (songPages.used() > 0)
            songPages.start(SongbookPage::Kind::Song);
        book.firstPages.push_back(firstSongPage + static_cast<int>(body.pages.size()) - 1);
        for (const Verse& verse : verses) {
            if (rowsOf(verse) > songPages.left() && rowsOf(verse) <= geometry.rows)
                songPages.start(SongbookPage::Kind::Song);
            for (const Unit& unit : verse) {
                if (static_cast<int>(unit.size()) > songPages.left() && static_cast<int>(unit.size()) <= geometry.rows)
                    songPages.start(SongbookPage::Kind::Song);
                songPages.add(unit);
            }
        }
    }
    if (songs.empty())
        body.pages.clear();

    pages.start(SongbookPage::Kind::Contents);
    pages.add(Kind::Heading, song::Utf8ToCp1251("Содержание"));
    pages.add(Kind::Lyrics, "");
    for (size_t i = 0; i < songs.size(); ++i)
        pages.add(Kind::Contents, contentsLine(songs[i].title, book.firstPages[i], geometry.columns));

    for (SongbookPage& page : body.pages) {
        page.number = static_cast<int>(book.pages.size()) + 1;
        book.pages.push_back(std::move(page));
    }
    return book;
}

} // namespace exchange
