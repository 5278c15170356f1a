/*
 * Turns one request's method and target into a Response. The token in the first path segment is
 * checked before anything else; then the request goes to a static asset or to api(), which
 * validates query parameters and calls one of the catalogue readers. The readers scan catalogue_'s
 * group data set (ClientDataSet1), its song data set (ClientDataSet2) and its set list. They
 * convert names between UTF-8 and code page 1251 at the edges and build each answer with Json.
 * Song() also runs the text through Played and Layout, so the page gets the lines already moved
 * and broken. LeaderMessage and ViewWidth serve the WebSocket side with hand-built and hand-parsed
 * messages.
 */
#include "stage/core/pages.h"

#include "chords/shapes.h"
#include "order/order.h"
#include "search/search.h"
#include "song/analysed.h"
#include "song/capo.h"
#include "song/played.h"
#include "song/codepage.h"
#include "song/record.h"
#include "song/transpose.h"
#include "stage/core/json.h"
#include "stage/core/request.h"
#include "stage/core/token.h"

#include "song/wrap.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>

namespace stage {

namespace {

// Every missing thing gets the same plain 404 text. `delay` is set only for a bad token, so a
// wrong token looks like any other miss but is answered later.
Response notFound(bool delay = false)
{
    Response r;
    r.status = 404;
    r.contentType = "text/plain; charset=utf-8";
    r.body = kNotFoundText;
    r.delay = delay;
    return r;
}

Response jsonAnswer(std::string body, int status = 200)
{
    Response r;
    r.status = status;
    r.contentType = "application/json; charset=utf-8";
    r.body = std::move(body);
    return r;
}

// Errors are a JSON object {"error": message} sent with the given status code.
Response jsonError(int status, const std::string& message)
{
    Json j;
    j.BeginObject().Key("error").String(message).EndObject();
    return jsonAnswer(j.Take(), status);
}

std::string quoted(const std::string& utf8) { return "«" + utf8 + "»"; }

// The songs table's fields, looked up once per answer.
struct SongColumns {
    // Column indexes come from FindField. A negative index means the field is missing, and field()
    // then yields an empty string for it.
    int group, title, album, year, text;
    explicit SongColumns(const store::TClientDataSet& t)
        : group(t.FindField(song::kGroupField.name)), title(t.FindField(song::kTitleField.name)),
          album(t.FindField(song::kAlbumField.name)), year(t.FindField(song::kYearField.name)),
          text(t.FindField(song::kTextField.name))
    {
    }
    // Only group and title are needed to match songs; a missing album, year or text column just
    // reads as empty.
    bool ok() const { return group >= 0 && title >= 0; }
};

const std::string& field(const std::vector<std::string>& values, int i)
{
    static const std::string empty;
    // A negative or out-of-range index gives a shared empty string instead of failing, so a short
    // record or a missing column reads as empty.
    return i >= 0 && static_cast<size_t>(i) < values.size() ? values[static_cast<size_t>(i)] : empty;
}

// A whole number from a query value within [lo, hi]; nothing when it is not one.
std::optional<int> number(const Target& t, std::string_view name, int fallback, int lo, int hi)
{
    // A missing or empty parameter gives the fallback, not nothing: "width=" with no value means
    // 40 in the song call.
    const auto v = t.Parameter(name);
    if (!v || v->empty())
        return fallback;
    int n = 0;
    const char* begin = v->data();
    // from_chars accepts a leading '-' but not '+', so '+' is skipped here. "+12" reads as 12,
    // while "+" alone leaves nothing to parse and is refused.
    if (*begin == '+')
        ++begin;
    const auto [end, ec] = std::from_chars(begin, v->data() + v->size(), n);
    // The whole value must be the number. "12px" stops at 'p' and is refused, as is any value
    // outside [lo, hi] or too large for int.
    if (ec != std::errc{} || end != v->data() + v->size() || n < lo || n > hi)
        return std::nullopt;
    return n;
}

const char* kindName(song::LineKind kind)
{
    switch (kind) {
    case song::LineKind::Empty: return "empty";
    case song::LineKind::Chords: return "chords";
    case song::LineKind::LabelledChords: return "labelled";
    case song::LineKind::Heading: return "heading";
    case song::LineKind::Inline: return "inline";
    case song::LineKind::Tab: return "tab";
    case song::LineKind::Lyrics: return "lyrics";
    }
    // Reached only for a value outside the listed kinds, which is then shown as lyrics.
    return "lyrics";
}


} // namespace

const Headers& CommonHeaders()
{
    // Built once on first use. The same list goes on every answer, besides each Response's own
    // headers.
    static const Headers headers{
        {"Content-Security-Policy", "default-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "no-referrer"},
        {"Cache-Control", "no-store"},
        {"X-Frame-Options", "DENY"},
    };
    return headers;
}

std::string LeaderMessage(const Leader* leader, const std::string* view)
{
    Json j;
    // The object is left open after Take(): the optional view is spliced in as raw JSON text, and
    // the closing brace is added by hand. A view is added only together with a song, so a null
    // song never carries one.
    j.BeginObject().Key("type").String("leader");
    if (!leader || leader->title.empty()) {
        j.Key("song").Null();
    } else {
        j.Key("song").BeginObject().Key("group").String1251(leader->group).Key("title").String1251(leader->title).EndObject();
        j.Key("shift").Number(leader->shift).Key("capo").Number(leader->capo);
        // Scroll is clamped to [0, 1], so 1.7 is sent as 1.0000.
        j.Key("scroll").Fraction(std::clamp(leader->scroll, 0.0, 1.0));
    }
    std::string out = j.Take();
    if (view && leader && !leader->title.empty())
        out += ",\"view\":" + *view;
    out += '}';
    return out;
}

std::optional<int> ViewWidth(std::string_view m)
{
    // The one message a device sends besides "ping", written by our own page: no general parser.
    constexpr std::string_view head = R"({"type":"view","width":)";
    // The size check leaves room for at least one character between the head and the final '}'.
    // For {"type":"view","width":40} the digits are "40".
    if (m.size() < head.size() + 2 || m.substr(0, head.size()) != head || m.back() != '}')
        return std::nullopt;
    const std::string_view digits = m.substr(head.size(), m.size() - head.size() - 1);
    int w = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), w);
    // The number must fill the whole span. Spaces, a fraction or an extra field fail the end
    // check, and widths outside [kMinWidth, kMaxWidth] are refused.
    if (ec != std::errc{} || end != digits.data() + digits.size() || w < kMinWidth || w > kMaxWidth)
        return std::nullopt;
    return w;
}

Response Pages::LeaderSong(const Leader& leader, int width)
{
    // The leader's names are in 1251, but Song() takes UTF-8, so they are converted here and back
    // inside it. Shift and capo are clamped to the ranges api() accepts instead of being refused.
    return Song(song::Cp1251ToUtf8(leader.group), song::Cp1251ToUtf8(leader.title), width,
                std::clamp(leader.shift, -24, 24), std::clamp(leader.capo, 0, song::kMaxCapo));
}

Pages::Pages(store::Catalogue& catalogue, std::vector<Asset> assets, std::string token)
    : catalogue_(catalogue), assets_(std::move(assets)), token_(std::move(token))
{
}

bool Pages::IsSocketTarget(std::string_view target) const
{
    Target t;
    // The socket path is exactly two segments, /<token>/ws. A trailing slash adds an empty third
    // segment, so that target fails.
    if (ParseTarget(target, t) != TargetProblem::None || t.segments.size() != 2)
        return false;
    const bool tokenOk = TokenEquals(token_, t.segments[0]);
    return tokenOk && t.segments[1] == "ws";
}

Response Pages::Answer(std::string_view method, std::string_view target)
{
    Target t;
    const TargetProblem problem = ParseTarget(target, t);
    // Nothing is told before the token is known right: a stranger learns only "not found".
    if (problem != TargetProblem::None || t.segments.empty() || !TokenEquals(token_, t.segments[0]))
        return notFound(true);
    // A wrong method gets its own 405 answer with an Allow header only once the token is known to
    // be right.
    if (method != "GET" && method != "HEAD") {
        Response r = jsonError(405, "Страницы только для чтения: принимаются лишь запросы GET.");
        r.headers.emplace_back("Allow", "GET, HEAD");
        return r;
    }
    // "/<token>" with no trailing slash parses to one segment. It is redirected to "/<token>/" so
    // that relative asset names resolve under the token.
    if (t.segments.size() == 1) {
        Response r;
        r.status = 301;
        r.contentType = "text/plain; charset=utf-8";
        r.headers.emplace_back("Location", "/" + token_ + "/");
        return r;
    }
    if (t.segments.size() == 2) {
        // "/<token>/" parses to the segments [token, ""], and that empty name serves index.html.
        // Only names found in assets_ are served; any other name gets a 404.
        const std::string name = t.segments[1].empty() ? "index.html" : t.segments[1];
        for (const Asset& a : assets_)
            if (a.name == name) {
                Response r;
                r.contentType = a.contentType;
                r.body = a.body;
                return r;
            }
        return notFound();
    }
    // API calls are exactly three segments, /<token>/api/<name>; their parameters are read from
    // the parsed query.
    if (t.segments.size() == 3 && t.segments[1] == "api")
        return api(t.segments[2], t);
    return notFound();
}

Response Pages::api(std::string_view name, const Target& t)
{
    if (name == "groups")
        return jsonAnswer(Groups());
    if (name == "sets")
        return jsonAnswer(Sets());
    if (name == "search")
        return jsonAnswer(Search(t.Parameter("q").value_or("")));
    if (name == "songs") {
        const auto group = t.Parameter("group");
        if (!group)
            return jsonError(400, "Не указана группа (group=).");
        return Songs(*group);
    }
    if (name == "set") {
        const auto set = t.Parameter("name");
        if (!set)
            return jsonError(400, "Не указан сборник (name=).");
        return Set(*set);
    }
    if (name == "song") {
        const auto group = t.Parameter("group");
        const auto title = t.Parameter("title");
        if (!group || !title)
            return jsonError(400, "Не указаны группа и название песни (group=, title=).");
        // Each number is checked in turn, and the first bad one decides the 400 message. Absent
        // ones default to width 40, shift 0 and capo 0.
        const auto width = number(t, "width", 40, kMinWidth, kMaxWidth);
        if (!width)
            return jsonError(400, "Ширина (width=) должна быть целым числом от " + std::to_string(kMinWidth) + " до "
                                      + std::to_string(kMaxWidth) + ".");
        const auto shift = number(t, "shift", 0, -24, 24);
        if (!shift)
            return jsonError(400, "Сдвиг тона (shift=) должен быть целым числом от -24 до 24.");
        const auto capo = number(t, "capo", 0, 0, song::kMaxCapo);
        if (!capo)
            return jsonError(400, "Каподастр (capo=) должен быть целым числом от 0 до " + std::to_string(song::kMaxCapo)
                                      + ".");
        return Song(*group, *title, *width, *shift, *capo);
    }
    return notFound();
}

std::string Pages::Groups()
{
    const store::TClientDataSet& groups = catalogue_.ClientDataSet1;
    const store::TClientDataSet& songs = catalogue_.ClientDataSet2;
    const int gField = groups.FindField(song::kGroupField.name);
    const SongColumns col(songs);
    // One pass over all songs counts them per group name. A group with no songs never enters the
    // map and is sent 0 below.
    std::unordered_map<std::string_view, int> counts;
    if (col.ok())
        for (int i = 0; i < songs.AllRecordCount(); ++i)
            ++counts[field(songs.AllRecordValues(i), col.group)];
    std::vector<std::string_view> names;
    if (gField >= 0)
        for (int i = 0; i < groups.AllRecordCount(); ++i)
            names.push_back(field(groups.AllRecordValues(i), gField));
    // ListOrder returns indexes into names in display order, and each index is used to look up
    // both the name and its count.
    const std::vector<int> order = order::ListOrder(static_cast<int>(names.size()), [&](int i) { return names[i]; });
    Json j;
    j.BeginArray();
    for (int i : order) {
        const auto it = counts.find(names[static_cast<size_t>(i)]);
        j.BeginObject().Key("name").String1251(names[static_cast<size_t>(i)]);
        j.Key("songs").Number(it == counts.end() ? 0 : it->second).EndObject();
    }
    j.EndArray();
    return j.Take();
}

Response Pages::Songs(const std::string& groupUtf8)
{
    const std::string group = song::Utf8ToCp1251(groupUtf8);
    const store::TClientDataSet& groups = catalogue_.ClientDataSet1;
    const int gField = groups.FindField(song::kGroupField.name);
    bool known = false;
    // The group must exist in the groups data set, so an unknown name gets a 404 while a known
    // group with no songs gets an empty list.
    for (int i = 0; gField >= 0 && i < groups.AllRecordCount() && !known; ++i)
        known = field(groups.AllRecordValues(i), gField) == group;
    if (!known)
        return jsonError(404, "Нет группы " + quoted(groupUtf8) + ".");

    const store::TClientDataSet& songs = catalogue_.ClientDataSet2;
    const SongColumns col(songs);
    std::vector<int> rows;
    for (int i = 0; col.ok() && i < songs.AllRecordCount(); ++i)
        if (field(songs.AllRecordValues(i), col.group) == group)
            rows.push_back(i);
    // The group's rows are put in order by title through ListOrder, the same ordering used for the
    // group list.
    const std::vector<int> order = order::ListOrder(static_cast<int>(rows.size()), [&](int i) {
        return std::string_view(field(songs.AllRecordValues(rows[static_cast<size_t>(i)]), col.title));
    });
    Json j;
    j.BeginObject().Key("group").String(groupUtf8).Key("songs").BeginArray();
    for (int i : order) {
        const auto& v = songs.AllRecordValues(rows[static_cast<size_t>(i)]);
        j.BeginObject().Key("title").String1251(field(v, col.title));
        j.Key("album").String1251(field(v, col.album)).Key("year").String1251(field(v, col.year)).EndObject();
    }
    j.EndArray().EndObject();
    return jsonAnswer(j.Take());
}

Response Pages::Song(const std::string& groupUtf8, const std::string& titleUtf8, int width, int shift, int capo)
{
    const std::string group = song::Utf8ToCp1251(groupUtf8);
    const std::string title = song::Utf8ToCp1251(titleUtf8);
    const store::TClientDataSet& songs = catalogue_.ClientDataSet2;
    const SongColumns col(songs);
    const std::vector<std::string>* found = nullptr;
    // The first record with equal title and group wins. The comparison is on 1251 bytes, after
    // converting the UTF-8 names.
    for (int i = 0; col.ok() && i < songs.AllRecordCount() && !found; ++i) {
        const auto& v = songs.AllRecordValues(i);
        if (field(v, col.title) == title && field(v, col.group) == group)
            found = &v;
    }
    if (!found)
        return jsonError(404, "Нет песни " + quoted(titleUtf8) + " в группе " + quoted(groupUtf8) + ".");
    const std::string& text = field(*found, col.text);

    // The song as the playing view has it: moved, read in the capo's shapes, then laid out.
    const song::HeldSong held(text);
    // The lines are laid out from played.shapes, so the chords shown are the ones for the capo,
    // while soundingKey tells the key that is heard.
    const song::PlayedSong played = song::Played(held.Analysed(), shift, capo);

    Json j;
    j.BeginObject();
    j.Key("group").String1251(group).Key("title").String1251(title);
    j.Key("album").String1251(field(*found, col.album)).Key("year").String1251(field(*found, col.year));
    j.Key("width").Number(width).Key("shift").Number(shift).Key("capo").Number(capo);
    j.Key("key").String1251(played.soundingKey);
    // With capo 0, shapesKey is sent empty whatever Played computed.
    j.Key("shapesKey").String1251(capo == 0 ? std::string() : played.shapesKey);
    j.Key("lines").BeginArray();
    for (const auto& l : song::Layout(played.shapes.Analysed(), static_cast<size_t>(width))) {
        j.BeginObject().Key("kind").String(kindName(l.kind)).Key("text").String1251(l.text);
        j.Key("source").Number(static_cast<long long>(l.source));
        // continuation and chords are written only when set or non-empty. Chords go as [column,
        // length] pairs counted in characters, which are bytes in 1251 but not in the UTF-8 the
        // page receives.
        if (l.continuation)
            j.Key("continuation").Bool(true);
        if (!l.chords.empty()) {
            j.Key("chords").BeginArray();
            for (const auto& c : l.chords)
                j.BeginArray().Number(static_cast<long long>(c.column)).Number(static_cast<long long>(c.length)).EndArray();
            j.EndArray();
        }
        j.EndObject();
    }
    j.EndArray();
    j.Key("diagrams").BeginArray();
    for (const std::string& name : played.chords) {
        j.BeginObject().Key("name").String1251(name);
        // A chord with no known shape still gets an entry, with frets set to null. A barre is sent
        // as [fret, from, to].
        if (const auto shape = chords::ShapeOf(name, played.notation)) {
            j.Key("frets").BeginArray();
            for (int f : shape->frets)
                j.Number(f);
            j.EndArray().Key("fingers").BeginArray();
            for (int f : shape->fingers)
                j.Number(f);
            j.EndArray().Key("baseFret").Number(shape->baseFret);
            if (shape->Barre())
                j.Key("barre").BeginArray().Number(shape->barreFret).Number(shape->barreFrom).Number(shape->barreTo).EndArray();
        } else {
            j.Key("frets").Null();
        }
        j.EndObject();
    }
    j.EndArray();
    j.EndObject();
    return jsonAnswer(j.Take());
}

std::string Pages::Search(const std::string& queryUtf8)
{
    const std::string query = song::Utf8ToCp1251(queryUtf8);
    Json j;
    j.BeginObject().Key("query").String(queryUtf8).Key("results").BeginArray();
    size_t total = 0;
    // A query with no words searches nothing and answers an empty list with total 0.
    if (!search::QueryWords(query).empty()) {
        const std::vector<search::Hit> hits = search::Find(catalogue_.ClientDataSet2, query);
        total = hits.size();
        // total counts every hit while at most kMaxSearchResults are sent, so 250 hits send 100
        // results with total 250. line is sent only for a hit found in the lyrics.
        for (size_t i = 0; i < hits.size() && i < kMaxSearchResults; ++i) {
            j.BeginObject().Key("group").String1251(hits[i].group).Key("title").String1251(hits[i].title);
            if (hits[i].inLyrics)
                j.Key("line").String1251(hits[i].Line());
            j.EndObject();
        }
    }
    j.EndArray().Key("total").Number(static_cast<long long>(total)).EndObject();
    return j.Take();
}

std::string Pages::Sets()
{
    store::SetList& sets = catalogue_.Sets();
    const std::string favourites = store::FavouritesName();
    const std::string recent = store::RecentName();
    Json j;
    j.BeginArray();
    for (const std::string& name : sets.Names()) {
        const store::SongSet* set = sets.Find(name);
        j.BeginObject().Key("name").String1251(name);
        // A name that the list gives but Find misses counts as 0 songs.
        j.Key("songs").Number(set ? static_cast<long long>(set->songs.size()) : 0);
        // The kind comes from comparing the set's name with the favourites and recent names; every
        // other set is a plain "set".
        j.Key("kind").String(name == favourites ? "favourites" : name == recent ? "recent" : "set").EndObject();
    }
    j.EndArray();
    return j.Take();
}

Response Pages::Set(const std::string& nameUtf8)
{
    store::SetList& sets = catalogue_.Sets();
    const store::SongSet* set = sets.Find(song::Utf8ToCp1251(nameUtf8));
    if (!set)
        return jsonError(404, "Нет сборника " + quoted(nameUtf8) + ".");
    const store::TClientDataSet& songs = catalogue_.ClientDataSet2;
    const SongColumns col(songs);
    // Which of the set's songs the catalogue still has.
    std::unordered_map<std::string, bool> present;
    // The key joins group and title with a NUL byte, so "ab"+"c" and "a"+"bc" stay apart. A song
    // repeated in a set shares one entry.
    for (const store::SetSong& s : set->songs)
        present[s.group + '\0' + s.title] = false;
    for (int i = 0; col.ok() && i < songs.AllRecordCount(); ++i) {
        const auto& v = songs.AllRecordValues(i);
        // One pass over all songs marks each set entry whose group and title the catalogue still
        // holds.
        if (auto it = present.find(field(v, col.group) + '\0' + field(v, col.title)); it != present.end())
            it->second = true;
    }
    Json j;
    j.BeginObject().Key("name").String1251(set->name).Key("songs").BeginArray();
    // Every key was inserted above, so operator[] here only reads. Songs come out in the set's own
    // order, with missing ones marked present false.
    for (const store::SetSong& s : set->songs)
        j.BeginObject().Key("group").String1251(s.group).Key("title").String1251(s.title)
            .Key("present").Bool(present[s.group + '\0' + s.title]).EndObject();
    j.EndArray().EndObject();
    return jsonAnswer(j.Take());
}

} // namespace stage
