#include "exchange/songbook.h"

#include "exchange/chordpro.h"
#include "song/analysed.h"
#include "song/capo.h"
#include "song/transpose.h"
#include "song/codepage.h"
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
    // Starts a new page unless `rows` more rows fit on this one (or would not fit on any).
    void keepTogether(int rows)
    {
        const int used = static_cast<int>(book_.pages.back().lines.size());
        if (used > 0 && used + rows > g_.rows && rows <= g_.rows)
            start(book_.pages.back().kind);
    }
    int rowsFor(const std::string& line) const
    {
        return static_cast<int>(pieces(widenedTabs(line), g_.columns).size());
    }
    void add(Kind kind, const std::string& line)
    {
        for (std::string& piece : pieces(widenedTabs(line), g_.columns)) {
            if (static_cast<int>(book_.pages.back().lines.size()) >= std::max(1, g_.rows))
                start(book_.pages.back().kind);
            book_.pages.back().lines.push_back({kind, std::move(piece), false});
        }
    }

    // One line as it is, never cut into pieces.
    void addWhole(SongbookLine line)
    {
        if (static_cast<int>(book_.pages.back().lines.size()) >= std::max(1, g_.rows))
            start(book_.pages.back().kind);
        book_.pages.back().lines.push_back(std::move(line));
    }

private:
    Songbook& book_;
    PageGeometry g_;
};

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

// The song's chords as rows of diagrams under an empty line.
void addDiagrams(Pages& pages, const std::string& text, const PageGeometry& g)
{
    const song::AnalysedSong analysed = song::Analyse(text);
    const std::vector<std::string> names = song::DistinctChords(analysed);
    if (names.empty())
        return;
    const bool german = song::TonalityOf(analysed).notation == chords::Notation::German;
    const size_t perRow = static_cast<size_t>(std::max(1, g.columns / std::max(1, g.diagramColumns)));
    pages.add(Kind::Lyrics, "");
    for (size_t first = 0; first < names.size(); first += perRow) {
        std::string row;
        for (size_t i = first; i < std::min(names.size(), first + perRow); ++i)
            row += (row.empty() ? "" : " ") + names[i];
        pages.keepTogether(g.diagramRows);
        pages.addWhole(SongbookLine{Kind::Diagrams, row, german});
        for (int r = 1; r < g.diagramRows; ++r)
            pages.addWhole(SongbookLine{Kind::Diagrams, "", german});
    }
}

} // namespace

Songbook LayOutSongbook(const std::string& group, const std::vector<song::Song>& songs, PageGeometry geometry)
{
    geometry.columns = std::max(geometry.columns, 8);
    geometry.rows = std::max(geometry.rows, 3);
    Songbook book;
    Pages pages(book, geometry);

    pages.start(SongbookPage::Kind::Title);
    book.pages.back().lines.push_back({Kind::Heading, group, false});

    // Contents: a heading and an empty line, then one line per song.
    const int entries = static_cast<int>(songs.size()) + 2;
    const int contentsPages = (entries + geometry.rows - 1) / geometry.rows;
    const int firstSongPage = 2 + contentsPages;

    // Songs are laid out first on their own, so the contents know their pages.
    Songbook body;
    Pages songPages(body, geometry);
    for (const song::Song& song : songs) {
        songPages.start(SongbookPage::Kind::Song);
        book.firstPages.push_back(firstSongPage + static_cast<int>(body.pages.size()) - 1);
        songPages.add(Kind::Heading, song.title);
        if (!song.album.empty() && song.album != song::UnknownAlbum())
            songPages.add(Kind::Info, song::Utf8ToCp1251("Альбом: ") + song.album);
        if (!song.year.empty() && song.year != song::kUnknownYear)
            songPages.add(Kind::Info, song::Utf8ToCp1251("Год: ") + song.year);
        songPages.add(Kind::Lyrics, "");
        const std::vector<song::SongLine> lines = song::Analyse(song.text).lines;
        for (size_t i = 0; i < lines.size(); ++i) {
            const bool chordLine = lines[i].kind == song::LineKind::Chords;
            const std::string line(lines[i].body);
            // A chord line stays on the page of the lyric line under it.
            if (chordLine && i + 1 < lines.size() && lines[i + 1].kind != song::LineKind::Chords)
                songPages.keepTogether(songPages.rowsFor(line) + songPages.rowsFor(std::string(lines[i + 1].body)));
            songPages.add(chordLine ? Kind::Chords : Kind::Lyrics, line);
        }
        if (geometry.diagramRows > 0)
            addDiagrams(songPages, song.text, geometry);
    }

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
