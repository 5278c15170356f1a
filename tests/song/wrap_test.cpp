// The wrap layout: chords stay over their letters, nothing is lost, lines that fit stay as they are.

#include "song/codepage.h"
#include "song/wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string cp(std::string_view utf8) { return song::Utf8ToCp1251(utf8); }
std::string utf(std::string_view bytes) { return song::Cp1251ToUtf8(bytes); }

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string visible(std::string_view s)
{
    std::string out;
    for (char c : s)
        if (!blank(c))
            out += c;
    return out;
}

char at(std::string_view s, size_t i) { return i < s.size() ? s[i] : ' '; }

// Songs as they are typed: chord rows over lyrics, a chord past the lyric's end, chords over blanks, a
// labelled chord line, a heading, a long lyric alone, square-bracket chords, a long chord row alone.
const char* const kSong = R"(Вступление: Am  Dm  E7  Am  |  Am  Dm  E7  Am  (2 раза)

Куплет 1:
Am                 Dm              G                 C
Мы шли по ночной дороге под звёздами тихой степи, и ветер
E7                       Am          F      E7    Am
Нёс нам навстречу запахи хлеба да старый напев    домой
   C    G      Am    Dm
   Ля-ля, а ля-ля-ля, ля
Припев (2 раза):
Dm          G7               C     E7 Am       Dm   G7   C   E7   Am   Dm   G7   C
Где-то далеко   за рекой горит огонь
А это строка без аккордов, длинная-предлинная, чтобы её непременно пришлось переносить
[Am]Дорога [C]уходит вдаль, [G]и нет ей [E7]конца, и нет ей [Am]края никогда
H7         Em   Hm7/5-     E7/9    D7+      Cmaj7
)";

std::vector<song::LaidLine> laid(const song::AnalysedSong& s, size_t width) { return song::Layout(s, width); }

TEST(WrapLayout, ChordsStayOverTheirLettersAndNothingIsLostAtEveryWidth)
{
    const std::string text = cp(kSong);
    const song::AnalysedSong s = song::Analyse(text);
    for (size_t width : {20u, 32u, 40u, 60u}) {
        SCOPED_TRACE(width);
        const std::vector<song::LaidLine> out = laid(s, width);
        // Pieces per source line, in order, and no piece wider than the width.
        std::vector<std::vector<size_t>> pieces(s.lines.size());
        for (size_t i = 0; i < out.size(); ++i) {
            const song::LaidLine& l = out[i];
            EXPECT_LE(l.text.size(), width) << utf(l.text);
            ASSERT_LT(l.source, s.lines.size());
            EXPECT_EQ(l.kind, s.lines[l.source].kind);
            EXPECT_EQ(l.continuation, !pieces[l.source].empty());
            if (l.continuation) {
                EXPECT_EQ(l.text.substr(0, 2), "  ") << utf(l.text);
            }
            pieces[l.source].push_back(i);
        }
        for (size_t line = 0; line < s.lines.size(); ++line) {
            const std::string_view body = s.lines[line].body;
            std::string joined;
            for (size_t i : pieces[line])
                joined += out[i].text;
            EXPECT_EQ(visible(joined), visible(body)) << utf(body); // nothing lost, nothing doubled
            const bool partnerFits = !(line + 1 < s.lines.size() && s.lines[line].kind == song::LineKind::Chords
                                       && s.lines[line + 1].kind == song::LineKind::Lyrics
                                       && s.lines[line + 1].body.size() > width)
                && !(line > 0 && s.lines[line - 1].kind == song::LineKind::Chords
                     && s.lines[line].kind == song::LineKind::Lyrics && s.lines[line - 1].body.size() > width);
            if (body.size() <= width && partnerFits) { // lines that fit are untouched
                ASSERT_EQ(pieces[line].size(), body.empty() && false ? 0u : 1u) << utf(body);
                EXPECT_EQ(out[pieces[line][0]].text, body);
            }
        }
        // Every chord of the song shows at its column as written, over the letter it stood over.
        for (size_t line = 0; line < s.lines.size(); ++line) {
            const std::vector<chords::Token> tokens = s.lines[line].Chords();
            std::vector<std::pair<size_t, size_t>> shown; // piece, column
            for (size_t i : pieces[line])
                for (const song::LaidLine::ChordAt& c : out[i].chords) {
                    shown.emplace_back(i, c.column);
                    EXPECT_EQ(out[i].text.substr(c.column, c.length).size(), c.length);
                }
            ASSERT_EQ(shown.size(), tokens.size()) << utf(s.lines[line].body);
            const bool paired = s.lines[line].kind == song::LineKind::Chords && line + 1 < s.lines.size()
                && s.lines[line + 1].kind == song::LineKind::Lyrics;
            for (size_t k = 0; k < tokens.size(); ++k) {
                const auto [piece, column] = shown[k];
                EXPECT_EQ(out[piece].text.substr(column, tokens[k].text.size()), tokens[k].text);
                if (!paired)
                    continue;
                const char before = at(s.lines[line + 1].body, tokens[k].column);
                const bool lyricFollows = out[piece].keepWithNext && piece + 1 < out.size()
                    && out[piece + 1].source == line + 1;
                const char after = lyricFollows ? at(out[piece + 1].text, column) : ' ';
                EXPECT_EQ(after, before) << tokens[k].text << " in " << utf(s.lines[line].body);
            }
        }
    }
}

TEST(WrapLayout, BreaksAsAPlayerWouldRead)
{
    struct Case {
        const char* text;
        size_t width;
        std::vector<const char*> rows;
    };
    const Case cases[] = {
        // A chord row and its lyric break together at a space of the lyric.
        {"Am          Dm       E7\nДорога уходит вдаль, а ты стоишь\n", 20,
         {"Am          Dm", "Дорога уходит вдаль,", "  E7", "  а ты стоишь"}},
        // A chord that would reach past the end goes on with its word.
        {"C                  Am7\nЛя-ля-ля ля-ля-ля ля-ля\n", 20,
         {"C", "Ля-ля-ля ля-ля-ля", "   Am7", "  ля-ля"}},
        // A chord past the lyric's end: the lyric's last piece goes, the chord row goes on alone.
        {"G             D             Em\nТихо-тихо\n", 20, {"G             D", "Тихо-тихо", "  Em"}},
        // A chord row alone and a lyric alone break between words.
        {"Am  C  G  E7  Am  C  G  E7\n", 20, {"Am  C  G  E7  Am  C", "  G  E7"}},
        {"раз два три четыре пять шесть\n", 20, {"раз два три четыре", "  пять шесть"}},
        // A word longer than the width is broken inside it.
        {"Ааааааааааааааааааааааааа\n", 20, {"Аааааааааааааааааааа", "  ааааа"}},
        // A labelled chord line keeps its label whole.
        {"Вступление: Am Dm E7 Am\n", 20, {"Вступление: Am Dm E7", "  Am"}},
        // Lines that fit are untouched, trailing blanks and all.
        {"Am   C  \nЛя-ля\n", 20, {"Am   C  ", "Ля-ля"}},
    };
    for (const Case& c : cases) {
        const std::string text = cp(c.text);
        const std::vector<song::LaidLine> out = laid(song::Analyse(text), c.width);
        std::vector<std::string> rows;
        for (const song::LaidLine& l : out)
            rows.push_back(utf(l.text));
        EXPECT_EQ(rows, std::vector<std::string>(c.rows.begin(), c.rows.end())) << c.text;
    }
}

TEST(WrapLayout, KeepsChordPiecesWithTheirLyricsAndHeadingsWithWhatFollows)
{
    const std::string text = cp("Припев:\nAm          Dm       E7\nДорога уходит вдаль, а ты стоишь\n");
    const std::vector<song::LaidLine> out = laid(song::Analyse(text), 20);
    std::vector<bool> keep;
    std::vector<size_t> sources;
    for (const song::LaidLine& l : out) {
        keep.push_back(l.keepWithNext);
        sources.push_back(l.source);
    }
    EXPECT_EQ(keep, (std::vector<bool>{true, true, false, true, false}));
    EXPECT_EQ(sources, (std::vector<size_t>{0, 1, 2, 1, 2}));
    EXPECT_EQ(out[3].chords.size(), 1u);
    EXPECT_EQ(out[3].chords[0].column, 2u);
    EXPECT_EQ(out[3].chords[0].length, 2u);
    EXPECT_TRUE(out[3].continuation);
}

TEST(WrapLayout, WidestLineIsTheNarrowestUntouchedLayout)
{
    const std::string text = cp(kSong);
    const song::AnalysedSong s = song::Analyse(text);
    const size_t widest = song::WidestLine(s);
    EXPECT_EQ(laid(s, widest).size(), s.lines.size());
    EXPECT_GT(laid(s, widest - 1).size(), s.lines.size());
    EXPECT_EQ(laid(s, 3).size(), laid(s, song::kNarrowestLayout).size());
}

} // namespace
