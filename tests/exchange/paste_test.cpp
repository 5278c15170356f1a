// Songs pasted from web pages and messages, in the shapes such pages give them (texts of our own).

#include "exchange/paste.h"

#include "exchange_fixture.h"

#include <gtest/gtest.h>

namespace {

// One pasted input and the group, title and text its parse must give. The parsed fields are
// converted to UTF-8 before they are compared.
struct Case {
    const char* what;
    // When true, the input is read as an HTML page: tags, scripts and entities are handled, and
    // <pre> gives the lines when present.
    bool html;
    const char* pasted;
    const char* group;
    // An empty title or group means the parse must find none. The first line then stays in the
    // text.
    const char* title;
    const char* text; // "\n" standing for CR LF
};

// The shapes covered: a first line "A - B" or "A – B" splits into group and title; a short line
// followed by an empty line is a title alone; a line of lyrics or chords is kept as text; trailing
// blanks are trimmed. A tab widens to the next multiple of eight: "Am" is two columns, so it gets
// six blanks.
const Case kCases[] = {
    {"plain text with a performer and a title", false,
     "Кино - Звезда по имени Солнце\n\nAm      C\nБелый снег, серый лёд\n", "Кино", "Звезда по имени Солнце",
     "Am      C\nБелый снег, серый лёд\n"},
    {"an en dash, blanks around the song, blanks ending lines", false,
     "\n\n  ДДТ – Осень  \nAm   Dm  \nЧто такое осень   \n\n\n", "ДДТ", "Осень", "Am   Dm\nЧто такое осень\n"},
    {"a short first line with an empty line after it is the title", false, "Осень\n\nAm\nЧто такое осень\n", "",
     "Осень", "Am\nЧто такое осень\n"},
    {"a first line of lyrics is no title", false, "Что такое осень - это небо\nплачущее небо под ногами\n", "",
     "", "Что такое осень - это небо\nплачущее небо под ногами\n"},
    {"a chord line first is no title", false, "Am - C - G\nла-ла\n", "", "", "Am - C - G\nла-ла\n"},
    {"tabs widened to their columns, no-break spaces as blanks", false,
     "Кино - Группа крови\nAm\tC\u00a0\u00a0Dm\nТёплое\tместо\n", "Кино", "Группа крови",
     "Am      C  Dm\nТёплое  место\n"},
    {"chord marks of a forum", false, "[ch]Am[/ch]    [CH]C[/CH]\nБелый снег\n", "", "",
     "Am    C\nБелый снег\n"},
    {"CR LF line breaks", false, "Кино - Кукушка\r\n\r\nAm\r\nПесен ещё\r\n", "Кино", "Кукушка", "Am\nПесен ещё\n"},
    {"a page with the song in <pre> and chords in <b>", true,
     "<html><head><title>Аккорды</title><style>b{color:red}</style></head><body><h1>Кино - Звезда</h1>"
     "<pre><b>Am</b>      <b>C</b>\nБелый снег, серый лёд\n&nbsp;\n<span class=\"chord\">Dm</span>   E\nНа "
     "растрескавшейся земле &amp; &laquo;так&raquo;</pre><script>var x = '<pre>';</script></body></html>",
     "Кино", "Звезда", "Am      C\nБелый снег, серый лёд\n\nDm   E\nНа растрескавшейся земле & «так»\n"},
    {"a page without <pre>: the tags make the lines", true,
     "<html><body><div>Кино - Кукушка</div><p>Am<br>Песен ещё<br/>ненаписанных</p></body></html>", "Кино",
     "Кукушка", "Am\nПесен ещё\nненаписанных\n"},
    {"characters 1251 lacks take look-alikes", false, "Café – Crème brûlée\n\nla\n", "Cafe", "Creme brulee",
     "la\n"},
};

TEST(PastedSong, EachShapeGivesItsSong)
{
    // Each case is parsed on its own. Its "what" is streamed into each failure so the failing
    // shape is named.
    for (const Case& c : kCases) {
        const exchange::PastedSong s = exchange::ParsePastedSong(c.pasted, c.html);
        EXPECT_EQ(utf8(s.group), c.group) << c.what;
        EXPECT_EQ(utf8(s.title), c.title) << c.what;
        // crlf turns the expected "\n" into CR LF, the break the parsed text holds.
        EXPECT_EQ(utf8(s.text), crlf(c.text)) << c.what;
    }
}

TEST(PastedSong, CharactersOutsideTheCodePageAreNamed)
{
    // é occurs twice but is listed once, so lacking holds each missing character once, in order of
    // first appearance. The en dash is absent from it.
    const exchange::PastedSong s = exchange::ParsePastedSong("Café – Crème brûlée ♪\n\nla\n", false);
    EXPECT_EQ(s.lacking, (std::vector<std::string>{"é", "è", "û", "♪"}));
    // lookAlikes runs parallel to lacking. A character with no look-alike, such as ♪, becomes "?".
    EXPECT_EQ(s.lookAlikes, (std::vector<std::string>{"e", "e", "u", "?"}));
}

} // namespace
