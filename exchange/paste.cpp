#include "exchange/paste.h"

#include "song/analysed.h"
#include "song/cp1251_fit.h"
#include "song/lines.h"
#include "song/record.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace exchange {

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view s, size_t at, std::string_view word)
{
    if (s.size() - at < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (lowerAscii(s[at + i]) != word[i])
            return false;
    return true;
}

// Where the case-blind `word` is next found from `at`, npos when nowhere.
size_t findNoCase(std::string_view s, std::string_view word, size_t at)
{
    for (; at < s.size(); ++at)
        if (startsWithNoCase(s, at, word))
            return at;
    return std::string_view::npos;
}

void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// An entity at `at` ("&amp;", "&#233;", "&#xE9;") added to `out` as its character; its length, 0
// when it is none we know.
size_t entity(std::string_view s, size_t at, std::string& out)
{
    const size_t semicolon = s.find(';', at);
    if (semicolon == std::string_view::npos || semicolon - at > 10)
        return 0;
    const std::string_view name = s.substr(at + 1, semicolon - at - 1);
    static constexpr std::pair<std::string_view, uint32_t> kNamed[] = {
        {"amp", '&'},     {"lt", '<'},      {"gt", '>'},      {"quot", '"'},   {"apos", '\''},
        {"nbsp", 0xA0},   {"ndash", 0x2013}, {"mdash", 0x2014}, {"laquo", 0xAB}, {"raquo", 0xBB},
        {"hellip", 0x2026}, {"copy", 0xA9}, {"sharp", 0x266F}, {"flat", 0x266D}};
    for (const auto& [n, cp] : kNamed)
        if (name == n) {
            appendUtf8(out, cp);
            return semicolon - at + 1;
        }
    if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        uint32_t cp = 0;
        const std::string_view digits = name.substr(hex ? 2 : 1);
        if (digits.empty() || digits.size() > 7)
            return 0;
        for (char c : digits) {
            const int d = c >= '0' && c <= '9' ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
            if (d < 0)
                return 0;
            cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
        }
        appendUtf8(out, cp);
        return semicolon - at + 1;
    }
    return 0;
}

// The text of HTML (without the <pre> choice): tags out, breaks in, entities decoded.
std::string htmlToText(std::string_view html)
{
    static constexpr std::string_view kBreaking[] = {"br", "/p", "p", "/div", "/li", "/tr", "/h1", "/h2", "/h3",
                                                     "/h4", "/h5", "/h6", "/pre", "/table"};
    std::string out;
    for (size_t i = 0; i < html.size();) {
        const char c = html[i];
        if (c == '<') {
            if (html.substr(i).starts_with("<!--")) {
                const size_t end = html.find("-->", i + 4);
                i = end == std::string_view::npos ? html.size() : end + 3;
                continue;
            }
            const size_t close = html.find('>', i + 1);
            if (close == std::string_view::npos) {
                out += c;
                ++i;
                continue;
            }
            // The tag's name, lower case, with the slash of an end tag.
            size_t n = i + 1;
            if (n < close && html[n] == '/')
                ++n;
            while (n < close && std::isalnum(static_cast<unsigned char>(html[n])))
                ++n;
            std::string name;
            for (size_t k = i + 1; k < n; ++k)
                name += lowerAscii(html[k]);
            i = close + 1;
            if (name == "script" || name == "style") { // their content is no text
                const size_t end = findNoCase(html, "</" + name, i);
                const size_t endClose = end == std::string_view::npos ? end : html.find('>', end);
                i = endClose == std::string_view::npos ? html.size() : endClose + 1;
                continue;
            }
            if (std::find(std::begin(kBreaking), std::end(kBreaking), name) != std::end(kBreaking))
                out += '\n';
            continue;
        }
        if (c == '&') {
            if (const size_t len = entity(html, i, out)) {
                i += len;
                continue;
            }
        }
        // Line breaks of the HTML source are layout, except inside <pre>, which the caller keeps.
        out += c;
        ++i;
    }
    return out;
}

// HTML outside <pre>: its own line breaks and runs of blanks are one blank.
std::string collapsedBlanks(std::string_view html)
{
    std::string out;
    bool blank = false;
    for (char c : html) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            blank = true;
            continue;
        }
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

std::string_view trimmedBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// "[ch]Am[/ch]" as "Am", in any letter case.
std::string withoutChordMarks(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '[' && (startsWithNoCase(s, i, "[ch]") || startsWithNoCase(s, i, "[/ch]"))) {
            i += s[i + 1] == '/' ? 5 : 4;
            continue;
        }
        out += s[i++];
    }
    return out;
}

// A line of UTF-8 with no-break spaces as blanks and tabs widened to the next multiple of 8 columns
// (a column is a character).
std::string plainLine(std::string_view line)
{
    std::string out;
    size_t column = 0;
    for (size_t i = 0; i < line.size();) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '\t') {
            const size_t to = (column / 8 + 1) * 8;
            out.append(to - column, ' ');
            column = to;
            ++i;
            continue;
        }
        if (c == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) == 0xA0) {
            out += ' ';
            ++column;
            i += 2;
            continue;
        }
        if (c == 0xE2 && line.substr(i).starts_with("\u202F")) {
            out += ' ';
            ++column;
            i += 3;
            continue;
        }
        out += static_cast<char>(c);
        column += (c & 0xC0) != 0x80;
        ++i;
    }
    while (!out.empty() && (out.back() == ' ' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// "Группа - Название" (1251): the group and the title, when the line reads so.
bool groupAndTitle(std::string_view line, std::string& group, std::string& title)
{
    for (const char* dash : {" - ", " \x96 ", " \x97 "}) {
        const size_t at = line.find(dash);
        if (at == std::string_view::npos)
            continue;
        const std::string_view g = trimmedBlanks(line.substr(0, at));
        const std::string_view t = trimmedBlanks(line.substr(at + 3));
        if (g.empty() || t.empty())
            continue;
        group = std::string(g);
        title = std::string(t);
        return true;
    }
    return false;
}

std::string textOf(std::string_view html);

} // namespace

std::string HtmlText(std::string_view page)
{
    // Scripts, styles and comments are no text, and may hold what looks like tags.
    std::string html;
    for (size_t i = 0; i < page.size();) {
        if (page[i] == '<' && page.substr(i).starts_with("<!--")) {
            const size_t end = page.find("-->", i + 4);
            i = end == std::string_view::npos ? page.size() : end + 3;
            continue;
        }
        if (page[i] == '<' && (startsWithNoCase(page, i, "<script") || startsWithNoCase(page, i, "<style"))) {
            const std::string_view name = startsWithNoCase(page, i, "<script") ? "</script" : "</style";
            const size_t end = findNoCase(page, name, i);
            const size_t close = end == std::string_view::npos ? end : page.find('>', end);
            i = close == std::string_view::npos ? page.size() : close + 1;
            continue;
        }
        html += page[i++];
    }
    return textOf(html);
}

namespace {

std::string textOf(std::string_view html)
{
    // A page that lays the song out in <pre> blocks: those are the song, their blanks as they are.
    std::string pre;
    for (size_t at = findNoCase(html, "<pre", 0); at != std::string_view::npos; at = findNoCase(html, "<pre", at)) {
        const size_t open = html.find('>', at);
        if (open == std::string_view::npos)
            break;
        const size_t end = findNoCase(html, "</pre", open + 1);
        const std::string_view inner = html.substr(open + 1, (end == std::string_view::npos ? html.size() : end) - open - 1);
        if (!pre.empty())
            pre += "\n\n";
        pre += htmlToText(inner);
        at = end == std::string_view::npos ? html.size() : end;
    }
    if (!pre.empty()) {
        // The heading over the song names it, as a first line of its own.
        const size_t firstPre = findNoCase(html, "<pre", 0);
        size_t heading = std::string_view::npos;
        for (const char* h : {"<h1", "<h2", "<h3"})
            for (size_t at = findNoCase(html, h, 0); at != std::string_view::npos && at < firstPre; at = findNoCase(html, h, at + 1))
                heading = heading == std::string_view::npos ? at : std::max(heading, at);
        if (heading != std::string_view::npos) {
            const size_t end = findNoCase(html, "</h", heading);
            if (end != std::string_view::npos && end < firstPre) {
                std::string title = htmlToText(collapsedBlanks(html.substr(heading, end - heading)));
                std::erase(title, '\n');
                if (title.find_first_not_of(' ') != std::string::npos)
                    return title + "\n\n" + pre;
            }
        }
        return pre;
    }
    // Otherwise the page's text: its own line breaks are layout, the tags make the lines.
    const size_t bodyAt = findNoCase(html, "<body", 0);
    return htmlToText(collapsedBlanks(bodyAt == std::string_view::npos ? html : html.substr(bodyAt)));
}

} // namespace

PastedSong ParsePastedSong(std::string_view utf8, bool html)
{
    const std::string source = html ? HtmlText(utf8) : std::string(utf8);
    const std::string unmarked = withoutChordMarks(source);
    std::vector<std::string> lines;
    for (std::string_view line : song::LineBodies(unmarked))
        lines.push_back(plainLine(line));
    // What stands around the song is no part of it.
    while (!lines.empty() && trimmedBlanks(lines.back()).empty())
        lines.pop_back();
    size_t first = 0;
    while (first < lines.size() && trimmedBlanks(lines[first]).empty())
        ++first;

    std::string all;
    for (size_t i = first; i < lines.size(); ++i)
        all += lines[i] + "\n";
    song::Cp1251Fit fit = song::FitToCp1251(all);
    PastedSong pasted;
    pasted.lacking = std::move(fit.lacking);
    pasted.lookAlikes = std::move(fit.lookAlikes);

    std::vector<std::string> cp;
    for (std::string_view line : song::LineBodies(fit.bytes))
        cp.emplace_back(line);
    while (!cp.empty() && cp.back().empty())
        cp.pop_back();

    // The first line names the song when it reads as a name: "Группа - Название" with an empty line
    // or chords after it, or a short line of words with an empty line after it.
    size_t from = 0;
    if (!cp.empty()) {
        const std::string head(trimmedBlanks(cp.front()));
        const song::LineKind kind = song::KindOf(head);
        const bool words = kind == song::LineKind::Lyrics && head.size() <= 100;
        const bool apart = cp.size() < 2 || trimmedBlanks(cp[1]).empty() || song::IsChordRow(song::KindOf(cp[1]));
        if (words && apart && groupAndTitle(head, pasted.group, pasted.title)) {
            from = 1;
        } else if (words && head.size() <= 60 && cp.size() > 2 && trimmedBlanks(cp[1]).empty()) {
            pasted.title = head;
            from = 1;
        }
        while (from > 0 && from < cp.size() && trimmedBlanks(cp[from]).empty())
            ++from;
    }
    for (size_t i = from; i < cp.size(); ++i)
        pasted.text += cp[i] + "\r\n";
    return pasted;
}

} // namespace exchange
