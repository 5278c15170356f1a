#pragma once
// What the phone pages are answered: the application's own files and a read-only JSON API over
// the catalogue, everything under /<token>/. Plain C++: the Qt server in stage/ only carries
// these answers over HTTP and WebSocket.
//
//   GET /<token>/                         the page (index.html); app.js, app.css, icon.svg beside it
//   GET /<token>/api/groups               [{"name", "songs"}] in the main list's order
//   GET /<token>/api/songs?group=G        {"group", "songs": [{"title", "album", "year"}]}
//   GET /<token>/api/song?group=G&title=T&width=W&shift=S&capo=C
//                                         the song laid out for W characters, moved by S semitones,
//                                         shown as the shapes for capo C, with its key and diagrams
//   GET /<token>/api/search?q=Q           {"query", "results": [{"group", "title", "line"}]}
//   GET /<token>/api/sets                 [{"name", "songs", "kind"}]
//   GET /<token>/api/set?name=N           {"name", "songs": [{"group", "title", "present"}]}
//   WebSocket /<token>/ws                 the leader's song, shift, capo and scroll, pushed

#include "store/catalogue.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stage {

// One file of the web application, by its fixed name; nothing else is ever served.
struct Asset {
    std::string name; // "index.html", "app.js", ...
    std::string contentType;
    std::string body;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Response {
    int status = 200;
    std::string contentType;
    std::string body;
    Headers headers; // besides CommonHeaders()
    // A wrong token: the answer waits kWrongTokenDelayMs, so tokens cannot be tried quickly.
    bool delay = false;
};

inline constexpr int kWrongTokenDelayMs = 250;
// At most this many devices (WebSockets) at once.
inline constexpr int kMaxDevices = 64;
// The widths a page may ask a song for, in characters.
inline constexpr int kMinWidth = 8, kMaxWidth = 240;
// Search results sent at most.
inline constexpr size_t kMaxSearchResults = 100;

// The headers of every answer: Content-Security-Policy default-src 'self', nosniff, no referrer,
// no caching, no framing.
const Headers& CommonHeaders();

// The playing view's place, as the followers are told it.
struct Leader {
    std::string group; // 1251
    std::string title; // 1251
    int shift = 0;
    int capo = 0;
    double scroll = 0; // 0 at the top, 1 at the end
    bool operator==(const Leader&) const = default;
};

// The WebSocket message telling followers where the leader is: {"type":"leader",...}; with no
// leader, {"type":"leader","song":null}. `view`, when given, is the song's api/song answer for the
// device's width, carried along so that the device shows it without asking.
std::string LeaderMessage(const Leader* leader, const std::string* view = nullptr);

// The width a device tells over its WebSocket: {"type":"view","width":W}; nothing for any other
// message or a width out of [kMinWidth, kMaxWidth].
std::optional<int> ViewWidth(std::string_view message);

class Pages {
public:
    Pages(store::Catalogue& catalogue, std::vector<Asset> assets, std::string token);

    void SetToken(std::string token) { token_ = std::move(token); }
    const std::string& Token() const { return token_; }

    // The answer to one request: method ("GET") and target ("/<token>/api/groups?...").
    Response Answer(std::string_view method, std::string_view target);
    // Whether the target is the WebSocket's path with the right token.
    bool IsSocketTarget(std::string_view target) const;

    // The API's answers, also for scripts and tests. Names are UTF-8 as the page sends them.
    std::string Groups();
    Response Songs(const std::string& group);
    Response Song(const std::string& group, const std::string& title, int width, int shift, int capo);
    // The leader's song for a width (group and title in 1251), as api/song answers it.
    Response LeaderSong(const Leader& leader, int width);
    std::string Search(const std::string& query);
    std::string Sets();
    Response Set(const std::string& name);

private:
    Response api(std::string_view name, const struct Target& target);

    store::Catalogue& catalogue_;
    std::vector<Asset> assets_;
    std::string token_;
};

// The text of a 404 answer, the same for every missing thing, a wrong token included.
inline constexpr const char* kNotFoundText = "Не найдено.";

} // namespace stage
