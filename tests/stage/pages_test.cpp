// What the phone pages answer, without any server: the token, the request limits, the headers and
// every API answer over a small catalogue.

#include "common/catalogue_fixture.h"
#include "common/temp_dir.h"
#include "stage/core/json.h"
#include "stage/core/pages.h"
#include "stage/core/request.h"
#include "stage/core/token.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// The token the fixture's pages are built with; every accepted target starts with a slash and
// these 32 characters.
const std::string kToken = "0123456789abcdef0123456789abcdef";

// Each test gets a fresh temporary directory with groups, songs and an empty album list. Members
// are built in declaration order, so cat exists before pages takes it. SetUp fills cat only after
// pages is built, and the lists in the answers show that pages sees what was opened later.
class PagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The written order differs from the sorted order the answers give. One name carries
        // markup so its escaping shows, and the last group gets no songs.
        WriteGroups(dir.file("Groop.xml"), {"ВЕТЕР", "<b>ЖУКИ</b>", "АЛЬФА"});
        // The third song belongs to the markup group and gives it its count of one.
        WriteSongs(dir.file("Soong.xml"),
                   {{"ВЕТЕР", "ДОРОГА", "Первый", "Рок", "1999", "Am      C\r\nДорога уходит вдаль\r\n"},
                    {"ВЕТЕР", "БЕРЕГ", "Первый", "Рок", "2001", "Припев:\r\nE7   Am\r\nБерег реки\r\n"},
                    {"<b>ЖУКИ</b>", "<script>alert(1)</script>", "", "", "0000", "Текст \"в кавычках\"\r\n"}});
        WriteAlbums(dir.file("AlboomList.xml"), {});
        // The catalogue is pointed at the temporary directory before the three files are opened
        // from it.
        cat.AppDir = dir.dir();
        cat.OpenGroups();
        cat.OpenAlbums();
        cat.OpenSongs();
    }

    // Shorthand for GET; tests of other methods call Answer directly.
    stage::Response get(const std::string& target) { return pages.Answer("GET", target); }

    TempDir dir;
    store::Catalogue cat;
    // Served files as name, content type and body; the bare token path answers with index.html.
    stage::Pages pages{cat,
                       {{"index.html", "text/html; charset=utf-8", "<!doctype html>page"},
                        {"app.js", "text/javascript; charset=utf-8", "js"}},
                       kToken};
};

// Fifty draws must all be token-shaped and all differ, and the constant says a token holds 16
// random bytes.
TEST(StageToken, IsRandomHexOf128Bits)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string t = stage::NewToken();
        EXPECT_TRUE(stage::IsTokenShaped(t)) << t;
        seen.insert(t);
    }
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_EQ(stage::kTokenBytes * 8, 128u);
}

TEST(StageToken, ComparesWholeToken)
{
    struct Case {
        std::string candidate;
        bool equal;
    };
    // Candidates differ in the first or last character, are one short or one long, are empty or
    // are upper case; only the exact string matches.
    const Case cases[] = {
        {kToken, true},
        {"0123456789abcdef0123456789abcdee", false}, // last character
        {"1123456789abcdef0123456789abcdef", false}, // first character
        {kToken.substr(0, 31), false},
        {kToken + "0", false},
        {"", false},
        {"0123456789ABCDEF0123456789ABCDEF", false}, // letter case counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(stage::TokenEquals(kToken, c.candidate), c.equal) << c.candidate;
    // Two empty strings are unequal, so an empty expected token matches nothing.
    EXPECT_FALSE(stage::TokenEquals("", ""));
}

// A target must start with a slash. It is split on slashes, with a trailing slash giving an empty
// last segment, and its query is split on & and =. Percent escapes and + are decoded and the
// fragment is dropped. An empty pair between && is skipped, while a bare key gets an empty value.
// Dot-dot, even encoded, an encoded slash, NUL, bad or cut escapes, invalid UTF-8, an overlong
// value and thirteen pairs are Malformed. A target of kMaxTarget + 1 characters is TooLong.
TEST(StageTarget, SplitsAndDecodesOrRefuses)
{
    struct Case {
        std::string target;
        stage::TargetProblem problem;
        std::vector<std::string> segments;
        std::vector<std::pair<std::string, std::string>> query;
    };
    const std::vector<Case> cases = {
        {"/", stage::TargetProblem::None, {""}, {}},
        {"/t/", stage::TargetProblem::None, {"t", ""}, {}},
        {"/t/api/song?group=%D0%92%D0%95&title=A+B&width=40", stage::TargetProblem::None, {"t", "api", "song"},
         {{"group", "ВЕ"}, {"title", "A B"}, {"width", "40"}}},
        {"/t/api/search?q=&&x", stage::TargetProblem::None, {"t", "api", "search"}, {{"q", ""}, {"x", ""}}},
        {"/t/app.js#frag", stage::TargetProblem::None, {"t", "app.js"}, {}},
        {"t/", stage::TargetProblem::Malformed, {}, {}},
        {"", stage::TargetProblem::Malformed, {}, {}},
        {"/t/../etc/passwd", stage::TargetProblem::Malformed, {}, {}},
        {"/t/%2e%2e/x", stage::TargetProblem::Malformed, {}, {}},
        {"/t/a%2fb", stage::TargetProblem::Malformed, {}, {}},
        {"/t/a%00", stage::TargetProblem::Malformed, {}, {}},
        {"/t/a%zz", stage::TargetProblem::Malformed, {}, {}},
        {"/t/a%4", stage::TargetProblem::Malformed, {}, {}},
        {"/t/api?q=%ff", stage::TargetProblem::Malformed, {}, {}},
        {"/t/api?q=%00", stage::TargetProblem::Malformed, {}, {}},
        {"/t/api?" + std::string(stage::kMaxValue + 1, 'a'), stage::TargetProblem::Malformed, {}, {}},
        {"/t/api?a&b&c&d&e&f&g&h&i&j&k&l&m", stage::TargetProblem::Malformed, {}, {}},
        {"/" + std::string(stage::kMaxTarget, 'a'), stage::TargetProblem::TooLong, {}, {}},
    };
    // Segments and query are compared only for targets that parse.
    for (const Case& c : cases) {
        stage::Target t;
        EXPECT_EQ(stage::ParseTarget(c.target, t), c.problem) << c.target;
        if (c.problem == stage::TargetProblem::None) {
            EXPECT_EQ(t.segments, c.segments) << c.target;
            EXPECT_EQ(t.query, c.query) << c.target;
        }
    }
}

TEST(StageJson, EscapesMarkupQuotesAndControls)
{
    std::string out;
    stage::AppendJsonString(out, "<a href=\"x\">&\\\n\t\x01\xE2\x80\xA8</a>");
    EXPECT_EQ(out, "\"\\u003ca href=\\\"x\\\"\\u003e\\u0026\\\\\\n\\t\\u0001\\u2028\\u003c/a\\u003e\"");
}

TEST_F(PagesTest, AStrangerGetsTheSameNotFoundAfterADelay)
{
    // This differs from kToken only in its last character. Used with POST below it answers 404
    // rather than 405, which shows the token is checked before the method.
    const std::string wrong = "0123456789abcdef0123456789abcdee";
    for (const std::string& target : std::vector<std::string>{"/", "/index.html", "/" + wrong + "/", "/" + wrong + "/api/groups", "/api/groups",
          "/" + kToken.substr(1) + "/", "/" + kToken + "x/api/groups", "/" + kToken + "/../" + kToken + "/",
          "/" + kToken + "/%zz", "/favicon.ico"}) {
        const stage::Response r = get(target);
        EXPECT_EQ(r.status, 404) << target;
        EXPECT_EQ(r.body, stage::kNotFoundText) << target;
        EXPECT_TRUE(r.delay) << target;
    }
    // A missing file behind the right token reads the same, without the wait.
    const stage::Response missing = get("/" + kToken + "/secret.txt");
    // Only the delay flag tells this 404 from a stranger's.
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, stage::kNotFoundText);
    EXPECT_FALSE(missing.delay);
    // A wrong token is refused before the method is looked at.
    EXPECT_EQ(pages.Answer("POST", "/" + wrong + "/api/groups").status, 404);
}

TEST_F(PagesTest, ServesOnlyItsOwnFilesAndOnlyReads)
{
    // The token with a trailing slash serves index.html with its listed content type.
    const stage::Response page = get("/" + kToken + "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(page.body, "<!doctype html>page");
    EXPECT_EQ(page.contentType, "text/html; charset=utf-8");
    EXPECT_EQ(get("/" + kToken + "/app.js").body, "js");
    // A path is served only when it names a listed file exactly: the api prefix alone, or a file
    // used as a directory, is 404.
    EXPECT_EQ(get("/" + kToken + "/api").status, 404);
    EXPECT_EQ(get("/" + kToken + "/app.js/x").status, 404);

    // Without the trailing slash the answer is a 301 whose only header is a Location pointing at
    // the slashed path.
    const stage::Response bare = get("/" + kToken);
    EXPECT_EQ(bare.status, 301);
    ASSERT_EQ(bare.headers.size(), 1u);
    EXPECT_EQ(bare.headers[0], (std::pair<std::string, std::string>("Location", "/" + kToken + "/")));

    // Write methods on a valid API path get 405, so the API answers only reads.
    for (const char* method : {"POST", "PUT", "DELETE", "PATCH"}) {
        const stage::Response r = pages.Answer(method, "/" + kToken + "/api/groups");
        EXPECT_EQ(r.status, 405) << method;
    }
}

TEST_F(PagesTest, EveryAnswerCarriesTheSafetyHeaders)
{
    // The common headers are copied into a map so each can be looked up by name. rfind at position
    // 0 checks that the policy starts with default-src 'self'.
    std::map<std::string, std::string> h(stage::CommonHeaders().begin(), stage::CommonHeaders().end());
    EXPECT_EQ(h["Content-Security-Policy"].rfind("default-src 'self'", 0), 0u);
    EXPECT_EQ(h["X-Content-Type-Options"], "nosniff");
    EXPECT_EQ(h["Referrer-Policy"], "no-referrer");
}

// Every answer here, errors included, is JSON. Groups come sorted rather than in written order,
// each with its song count, zero included, and a group's songs come sorted by title. An empty
// search gives no results and total 0. A match in a song's text returns that line. The lower-case
// query matching the group name returns both its songs, without a line field.
TEST_F(PagesTest, ListsGroupsSongsAndErrors)
{
    struct Case {
        std::string target;
        int status;
        std::string body;
    };
    const std::string t = "/" + kToken + "/api/";
    // Missing parameters give 400 and unknown names 404. Width, shift and capo are checked before
    // the song is looked up: group X does not exist, yet the range error wins. The accepted ranges
    // are 8 to 240, -24 to 24 and 0 to 11, and a trailing letter, as in 4x, is refused.
    const Case cases[] = {
        {t + "groups", 200,
         R"([{"name":"\u003cb\u003eЖУКИ\u003c/b\u003e","songs":1},{"name":"АЛЬФА","songs":0},{"name":"ВЕТЕР","songs":2}])"},
        {t + "songs?group=%D0%92%D0%95%D0%A2%D0%95%D0%A0", 200,
         R"({"group":"ВЕТЕР","songs":[{"title":"БЕРЕГ","album":"Первый","year":"2001"},{"title":"ДОРОГА","album":"Первый","year":"1999"}]})"},
        {t + "songs?group=%D0%90%D0%9B%D0%AC%D0%A4%D0%90", 200, R"({"group":"АЛЬФА","songs":[]})"},
        {t + "songs?group=NONE", 404, R"({"error":"Нет группы «NONE»."})"},
        {t + "songs", 400, R"({"error":"Не указана группа (group=)."})"},
        {t + "song?group=X", 400, R"({"error":"Не указаны группа и название песни (group=, title=)."})"},
        {t + "song?group=X&title=Y&width=7", 400,
         R"({"error":"Ширина (width=) должна быть целым числом от 8 до 240."})"},
        {t + "song?group=X&title=Y&width=4x", 400,
         R"({"error":"Ширина (width=) должна быть целым числом от 8 до 240."})"},
        {t + "song?group=X&title=Y&shift=25", 400,
         R"({"error":"Сдвиг тона (shift=) должен быть целым числом от -24 до 24."})"},
        {t + "song?group=X&title=Y&capo=12", 400,
         R"({"error":"Каподастр (capo=) должен быть целым числом от 0 до 11."})"},
        {t + "song?group=X&title=Y", 404, R"({"error":"Нет песни «Y» в группе «X»."})"},
        {t + "set", 400, R"({"error":"Не указан сборник (name=)."})"},
        {t + "set?name=None", 404, R"({"error":"Нет сборника «None»."})"},
        {t + "search?q=", 200, R"({"query":"","results":[],"total":0})"},
        {t + "search?q=%D1%83%D1%85%D0%BE%D0%B4%D0%B8%D1%82", 200,
         R"({"query":"уходит","results":[{"group":"ВЕТЕР","title":"ДОРОГА","line":"Дорога уходит вдаль"}],"total":1})"},
        {t + "search?q=%D0%B2%D0%B5%D1%82%D0%B5%D1%80", 200,
         R"({"query":"ветер","results":[{"group":"ВЕТЕР","title":"БЕРЕГ"},{"group":"ВЕТЕР","title":"ДОРОГА"}],"total":2})"},
    };
    for (const Case& c : cases) {
        const stage::Response r = get(c.target);
        EXPECT_EQ(r.status, c.status) << c.target;
        EXPECT_EQ(r.body, c.body) << c.target;
        EXPECT_EQ(r.contentType, "application/json; charset=utf-8") << c.target;
    }
}

// Create returns an empty string on success. A set may hold a song the catalogue lacks; it is
// still counted, and listed with present false. The sets list puts favourites first, then recent,
// then named sets, each with its kind.
TEST_F(PagesTest, SetsWithTheirSongs)
{
    store::SetList& sets = cat.Sets();
    ASSERT_EQ(sets.Create(cp("Костёр")), "");
    sets.Add(cp("Костёр"), {cp("ВЕТЕР"), cp("ДОРОГА")});
    sets.Add(cp("Костёр"), {cp("ВЕТЕР"), cp("УДАЛЁННАЯ")});
    sets.AddFavourite({cp("ВЕТЕР"), cp("БЕРЕГ")});
    const std::string t = "/" + kToken + "/api/";
    EXPECT_EQ(get(t + "sets").body, R"([{"name":")" + song::Cp1251ToUtf8(store::FavouritesName())
                                         + R"(","songs":1,"kind":"favourites"},{"name":")"
                                         + song::Cp1251ToUtf8(store::RecentName())
                                         + R"(","songs":0,"kind":"recent"},{"name":"Костёр","songs":2,"kind":"set"}])");
    EXPECT_EQ(get(t + "set?name=%D0%BA%D0%BE%D1%81%D1%82%D1%91%D1%80").body,
              R"({"name":"Костёр","songs":[{"group":"ВЕТЕР","title":"ДОРОГА","present":true},)"
              R"({"group":"ВЕТЕР","title":"УДАЛЁННАЯ","present":false}]})");
}

// The song answer carries the key and the shapes key. Chord rows list their chords as column and
// length pairs, and lyric rows give the index of their source line. Each chord gets a diagram of
// frets per string, with -1 for a string not played.
TEST_F(PagesTest, SongMovedWithCapoShapesAndDiagrams)
{
    const std::string t = "/" + kToken + "/api/song?group=%D0%92%D0%95%D0%A2%D0%95%D0%A0&title=%D0%94%D0%9E%D0%A0%D0%9E%D0%93%D0%90";
    const stage::Response plain = get(t + "&width=40");
    ASSERT_EQ(plain.status, 200);
    EXPECT_NE(plain.body.find(R"("key":"Am","shapesKey":"")"), std::string::npos) << plain.body;
    EXPECT_NE(plain.body.find(R"({"kind":"chords","text":"Am      C","source":0,"chords":[[0,2],[8,1]]})"),
              std::string::npos)
        << plain.body;
    EXPECT_NE(plain.body.find(R"({"kind":"lyrics","text":"Дорога уходит вдаль","source":1})"), std::string::npos);
    EXPECT_NE(plain.body.find(R"({"name":"Am","frets":[-1,0,2,2,1,0],"fingers":[0,0,2,3,1,0],"baseFret":1})"),
              std::string::npos)
        << plain.body;

    // Up two semitones, capo 2: it sounds in Bm and is played with the Am shapes.
    const stage::Response capo = get(t + "&width=40&shift=2&capo=2");
    EXPECT_NE(capo.body.find(R"("shift":2,"capo":2,"key":"Bm","shapesKey":"Am")"), std::string::npos) << capo.body;
    // The text is moved by shift minus capo: 2 - 2 = 0 leaves Am C as written, while shift 2 alone
    // gives Bm D.
    EXPECT_NE(capo.body.find(R"("text":"Am      C")"), std::string::npos) << capo.body;
    const stage::Response up = get(t + "&width=40&shift=2");
    EXPECT_NE(up.body.find(R"("text":"Bm      D")"), std::string::npos) << up.body;
}

// Scroll is written with four decimals, and 7 comes out as 1.0000. A view, when given, is placed
// verbatim after scroll. With no leader the message is song null and the view is dropped.
TEST(StageLeader, MessageNamesSongAndPlace)
{
    stage::Leader l{song::Utf8ToCp1251("ВЕТЕР"), song::Utf8ToCp1251("ДОРОГА"), -2, 3, 0.25};
    EXPECT_EQ(stage::LeaderMessage(&l),
              R"({"type":"leader","song":{"group":"ВЕТЕР","title":"ДОРОГА"},"shift":-2,"capo":3,"scroll":0.2500})");
    EXPECT_EQ(stage::LeaderMessage(nullptr), R"({"type":"leader","song":null})");
    l.scroll = 7;
    EXPECT_NE(stage::LeaderMessage(&l).find(R"("scroll":1.0000)"), std::string::npos);
    const std::string view = R"({"title":"x"})";
    EXPECT_EQ(stage::LeaderMessage(&l, &view),
              R"({"type":"leader","song":{"group":"ВЕТЕР","title":"ДОРОГА"},"shift":-2,"capo":3,"scroll":1.0000,)"
              R"("view":{"title":"x"}})");
    EXPECT_EQ(stage::LeaderMessage(nullptr, &view), R"({"type":"leader","song":null})");
}

// Only a message of type view with an integer width from 8 to 240 and a closing brace yields a
// width. Other types, out-of-range, negative, non-numeric, empty or unclosed values, and text that
// is not JSON give no value.
TEST(StageLeader, ReadsADevicesWidthOnly)
{
    struct Case {
        std::string message;
        std::optional<int> width;
    };
    const Case cases[] = {
        {R"({"type":"view","width":34})", 34},
        {R"({"type":"view","width":8})", 8},
        {R"({"type":"view","width":240})", 240},
        {R"({"type":"view","width":7})", std::nullopt},
        {R"({"type":"view","width":241})", std::nullopt},
        {R"({"type":"view","width":-3})", std::nullopt},
        {R"({"type":"view","width":3x})", std::nullopt},
        {R"({"type":"view","width":})", std::nullopt},
        {R"({"type":"view","width":34)", std::nullopt},
        {R"({"type":"leader","width":34})", std::nullopt},
        {"ping", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stage::ViewWidth(c.message), c.width) << c.message;
}

} // namespace
