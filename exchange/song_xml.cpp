#include "exchange/song_xml.h"

#include "exchange/sheet.h"
#include "song/codepage.h"
#include "song/lines.h"
#include "song/transpose.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace exchange {

namespace {

constexpr const char* kNamespace = "http://openlyrics.info/namespace/2009/song";

// The chord kinds OpenLyrics names by a code, with the suffixes chord charts write for them.
struct Structure {
    const char* code;
    std::initializer_list<const char*> suffixes; // the first is what a read chord gets
};
const Structure kStructures[] = {
    {"min", {"m", "min"}},          {"power", {"5"}},          {"aug", {"+", "aug"}},
    {"dim", {"dim", "\xB0"}},       {"dom7", {"7"}},           {"maj7", {"maj7", "M7"}},
    {"min7", {"m7", "min7"}},       {"dim7", {"dim7"}},        {"halfdim7", {"m7b5", "m7-5", "m7/5-"}},
    {"minmaj7", {"mmaj7", "mM7"}},  {"augmaj7", {"+maj7"}},    {"aug7", {"7+", "+7", "aug7", "7#5"}},
    {"maj6", {"6"}},                {"maj6b", {"6b"}},         {"min6", {"m6"}},
    {"min6b", {"m6b"}},             {"dom9", {"9"}},           {"dom9b", {"7b9"}},
    {"maj9", {"maj9"}},             {"min9", {"m9"}},          {"minmaj9", {"mmaj9"}},
    {"aug9", {"+9"}},               {"halfdim9", {"m9b5"}},    {"sus4", {"sus4", "sus"}},
    {"sus2", {"sus2"}},             {"add9", {"add9"}},
};

std::string utf8(std::string_view cp1251) { return song::Cp1251ToUtf8(cp1251); }

// XML text: markup characters escaped, control characters XML cannot hold made '?'.
std::string escaped(std::string_view cp1251Text)
{
    std::string out;
    for (char c : utf8(cp1251Text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            out += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? '?' : c;
        }
    }
    return out;
}

// A chord (1251, international notation) as an OpenLyrics element: root, structure and bass, or
// the name as OpenLyrics 0.8 wrote it when its kind has no code.
std::string chordElement(const std::string& name)
{
    const std::optional<std::vector<chords::Word>> words = chords::chordLineWords(name);
    if (words && words->size() == 1 && (*words)[0].chords.size() == 1 && (*words)[0].chords[0].end == name.size()) {
        const chords::Chord& c = (*words)[0].chords[0];
        const std::string root = name.substr(c.root.begin, c.root.end - c.root.begin);
        const std::string suffix = name.substr(c.root.end, (c.bass ? c.bass->begin - 1 : c.end) - c.root.end);
        const char* code = nullptr;
        for (const Structure& s : kStructures)
            for (const char* written : s.suffixes)
                if (suffix == written && !code)
                    code = s.code;
        if (suffix.empty() || code) {
            std::string out = "<chord root=\"" + escaped(root) + "\"";
            if (code)
                out += std::string(" structure=\"") + code + "\"";
            if (c.bass)
                out += " bass=\"" + escaped(name.substr(c.bass->begin, c.bass->end - c.bass->begin)) + "\"";
            return out + "/>";
        }
    }
    return "<chord name=\"" + escaped(name) + "\"/>";
}

bool isChorusHeading(const SheetLine& line)
{
    return line.kind == song::LineKind::Heading && song::UpperText(line.text).starts_with(song::Utf8ToCp1251("ПРИПЕВ"));
}

std::string linesElement(const std::vector<SheetLine>& block)
{
    std::string out = "<lines>";
    bool lineOpen = false;
    for (const SheetLine& line : block) {
        if (line.kind == song::LineKind::Heading && line.chords.empty()) {
            // A section's label is no lyric: a comment, which readers do not project.
            out += "<comment>" + escaped(line.text) + "</comment>";
            lineOpen = false;
            continue;
        }
        if (lineOpen)
            out += "<br/>";
        size_t p = 0;
        for (const PlacedChord& c : line.chords) {
            out += escaped(std::string_view(line.text).substr(p, c.column - p));
            out += chordElement(c.name);
            p = c.column;
        }
        out += escaped(std::string_view(line.text).substr(std::min(p, line.text.size())));
        lineOpen = true;
    }
    return out + "</lines>";
}

} // namespace

std::string OpenLyricsFileBytes(const song::Song& s)
{
    // The text in blocks at its empty lines.
    std::vector<std::vector<SheetLine>> blocks(1);
    for (SheetLine& line : SheetOf(s.text)) {
        if (line.kind == song::LineKind::Empty) {
            if (!blocks.back().empty())
                blocks.emplace_back();
        } else {
            blocks.back().push_back(std::move(line));
        }
    }
    if (blocks.back().empty())
        blocks.pop_back();

    struct Verse {
        std::string name, lines;
    };
    std::vector<Verse> verses;
    std::vector<std::string> order;
    std::string lastChorus;
    int choruses = 0;
    int others = 0;
    for (const std::vector<SheetLine>& block : blocks) {
        const bool chorus = isChorusHeading(block.front());
        if (chorus && block.size() == 1 && !lastChorus.empty()) {
            order.push_back(lastChorus); // "Припев:" alone: the chorus again
            continue;
        }
        const std::string lines = linesElement(block);
        const auto same = std::find_if(verses.begin(), verses.end(), [&](const Verse& v) { return v.lines == lines; });
        if (same != verses.end()) {
            order.push_back(same->name);
            continue;
        }
        Verse v{chorus ? "c" + std::to_string(++choruses) : "v" + std::to_string(++others), lines};
        if (chorus)
            lastChorus = v.name;
        order.push_back(v.name);
        verses.push_back(std::move(v));
    }
    if (verses.empty())
        verses.push_back({"v1", "<lines></lines>"}), order.push_back("v1");

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += std::string("<song xmlns=\"") + kNamespace
           + "\" version=\"0.9\" createdIn=\"Strumbook\" modifiedIn=\"Strumbook\" chordNotation=\"english\">\n";
    out += "  <properties>\n    <titles>\n      <title>" + escaped(s.title) + "</title>\n    </titles>\n";
    if (!s.group.empty())
        out += "    <authors>\n      <author>" + escaped(s.group) + "</author>\n    </authors>\n";
    if (!s.year.empty() && s.year != song::kUnknownYear)
        out += "    <released>" + escaped(s.year) + "</released>\n";
    if (const std::string key = KeyName(song::Analyse(s.text)); !key.empty())
        out += "    <key>" + escaped(key) + "</key>\n";
    std::string verseOrder;
    for (const std::string& name : order)
        verseOrder += (verseOrder.empty() ? "" : " ") + name;
    out += "    <verseOrder>" + verseOrder + "</verseOrder>\n";
    if (!s.album.empty() && s.album != song::UnknownAlbum())
        out += "    <songbooks>\n      <songbook name=\"" + escaped(s.album) + "\"/>\n    </songbooks>\n";
    out += "  </properties>\n  <lyrics>\n";
    for (const Verse& v : verses)
        out += "    <verse name=\"" + v.name + "\">\n      " + v.lines + "\n    </verse>\n";
    out += "  </lyrics>\n</song>\n";
    return out;
}

namespace {

// A name of an element without its namespace prefix.
std::string_view localName(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node child(const pugi::xml_node& node, std::string_view name)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c) == name)
            return c;
    return {};
}

// The bytes parsed into `doc`, blank text between elements kept: it may part two chords.
bool parse(pugi::xml_document& doc, std::string_view bytes)
{
    const unsigned options = (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_doctype;
    return static_cast<bool>(doc.load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_auto));
}

pugi::xml_node songRoot(const pugi::xml_document& doc)
{
    const pugi::xml_node root = doc.document_element();
    return localName(root) == "song" ? root : pugi::xml_node();
}

// Text of the file (UTF-8) as 1251, counting what 1251 cannot hold.
struct Reader {
    XmlSong song;
    std::string cp(std::string_view utf8Text) { return song::Utf8ToCp1251(utf8Text, &song.replaced); }
    std::string trimmedText(const pugi::xml_node& node)
    {
        std::string_view t = node.child_value();
        while (!t.empty() && std::string_view(" \t\r\n").find(t.front()) != std::string_view::npos)
            t.remove_prefix(1);
        while (!t.empty() && std::string_view(" \t\r\n").find(t.back()) != std::string_view::npos)
            t.remove_suffix(1);
        return cp(t);
    }
};

std::string releasedYear(std::string_view released)
{
    if (released.size() >= 4 && std::all_of(released.begin(), released.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }))
        return std::string(released.substr(0, 4));
    return {};
}

// The lines of one <lines> element, built as sheet lines.
class LinesReader {
public:
    explicit LinesReader(Reader& r) : r_(r) {}

    void read(const pugi::xml_node& node)
    {
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                text(c.value());
                continue;
            }
            if (c.type() != pugi::node_element)
                continue;
            const std::string_view name = localName(c);
            if (name == "br") {
                endLine();
            } else if (name == "chord") {
                current_.chords.push_back({current_.text.size(), chordName(c)});
                open_ = true;
                read(c);
            } else if (name == "comment") {
                endLine();
                SheetLine comment;
                comment.text = r_.trimmedText(c);
                lines_.push_back(std::move(comment));
            } else {
                read(c); // <beat>, <tag>: their content
            }
        }
    }
    std::vector<SheetLine> finish()
    {
        endLine();
        return std::move(lines_);
    }

private:
    // Text as XML holds it: a line break with the blanks around it is layout of the file, one space.
    void text(std::string_view t)
    {
        std::string out;
        for (size_t i = 0; i < t.size();) {
            size_t j = i;
            bool newline = false;
            for (; j < t.size() && std::string_view(" \t\r\n").find(t[j]) != std::string_view::npos; ++j)
                newline = newline || t[j] == '\n';
            if (j > i && newline) {
                out += ' ';
                i = j;
            } else if (j > i) {
                out.append(t.substr(i, j - i));
                i = j;
            } else {
                out += t[i++];
            }
        }
        if (!open_) { // a line starts with no layout blanks
            const size_t first = out.find_first_not_of(' ');
            if (first == std::string::npos && current_.text.empty() && std::any_of(t.begin(), t.end(), [](char c) { return c == '\n'; }))
                return;
        }
        current_.text += r_.cp(out);
        open_ = true;
    }
    void endLine()
    {
        if (open_) {
            // The layout blanks before a line and after it are no part of it.
            std::string& t = current_.text;
            size_t lead = 0;
            while (lead < t.size() && t[lead] == ' ' && (current_.chords.empty() || current_.chords.front().column > lead))
                ++lead;
            if (lead > 0 && layoutLead_) {
                t.erase(0, lead);
                for (PlacedChord& c : current_.chords)
                    c.column -= lead;
            }
            while (!t.empty() && t.back() == ' ')
                t.pop_back();
            lines_.push_back(std::move(current_));
        }
        current_ = {};
        open_ = false;
    }
    std::string chordName(const pugi::xml_node& c)
    {
        if (const char* name = c.attribute("name").value(); *name)
            return r_.cp(name);
        std::string out = r_.cp(c.attribute("root").value());
        const std::string_view structure = c.attribute("structure").value();
        for (const Structure& s : kStructures)
            if (structure == s.code)
                out += *s.suffixes.begin();
        if (const char* bass = c.attribute("bass").value(); *bass)
            out += "/" + r_.cp(bass);
        return out;
    }

    Reader& r_;
    std::vector<SheetLine> lines_;
    SheetLine current_;
    bool open_ = false;

public:
    bool layoutLead_ = false; // the file lays its lines out with blanks before them
};

} // namespace

namespace {

XmlSongFormat formatOf(const pugi::xml_node& root)
{
    if (!root)
        return XmlSongFormat::None;
    if (std::string_view(root.attribute("xmlns").value()) == kNamespace || child(root, "properties"))
        return XmlSongFormat::OpenLyrics;
    if (child(root, "lyrics") && child(root, "title"))
        return XmlSongFormat::OpenSong;
    return XmlSongFormat::None;
}

// The song element of a file in the given format, in its parsed document.
struct Opened {
    pugi::xml_document doc;
    pugi::xml_node root;
};
std::unique_ptr<Opened> opened(std::string_view bytes, XmlSongFormat format)
{
    auto o = std::make_unique<Opened>();
    if (!parse(o->doc, bytes) || formatOf(songRoot(o->doc)) != format)
        return nullptr;
    o->root = songRoot(o->doc);
    return o;
}

} // namespace

XmlSongFormat XmlSongFormatOf(std::string_view bytes)
{
    pugi::xml_document doc;
    return parse(doc, bytes) ? formatOf(songRoot(doc)) : XmlSongFormat::None;
}

std::optional<XmlSong> ParseOpenLyrics(std::string_view bytes)
{
    const std::unique_ptr<Opened> file = opened(bytes, XmlSongFormat::OpenLyrics);
    if (!file)
        return std::nullopt;
    const pugi::xml_node root = file->root;
    Reader r;
    const pugi::xml_node properties = child(root, "properties");
    if (const pugi::xml_node title = child(child(properties, "titles"), "title"))
        r.song.title = r.trimmedText(title);
    std::string authors;
    for (pugi::xml_node a = child(child(properties, "authors"), "author"); a; a = a.next_sibling())
        if (localName(a) == "author" && !r.trimmedText(a).empty())
            authors += (authors.empty() ? "" : ", ") + r.trimmedText(a);
    r.song.group = authors;
    if (const pugi::xml_node book = child(child(properties, "songbooks"), "songbook"))
        r.song.album = r.cp(book.attribute("name").value());
    r.song.year = releasedYear(child(properties, "released").child_value());

    // The verses by name, in the file's order, and the order they are sung in.
    std::vector<std::pair<std::string, pugi::xml_node>> verses;
    for (pugi::xml_node v = child(root, "lyrics").first_child(); v; v = v.next_sibling())
        if (v.type() == pugi::node_element && (localName(v) == "verse" || localName(v) == "instrument"))
            verses.emplace_back(v.attribute("name").value(), v);
    std::vector<pugi::xml_node> sung;
    std::istringstream order(child(properties, "verseOrder").child_value());
    for (std::string name; order >> name;)
        for (const auto& [n, v] : verses)
            if (n == name) {
                sung.push_back(v);
                break;
            }
    if (sung.empty())
        for (const auto& [n, v] : verses)
            sung.push_back(v);

    std::vector<pugi::xml_node> given;
    for (const pugi::xml_node& verse : sung) {
        std::vector<SheetLine> lines;
        for (pugi::xml_node l = verse.first_child(); l; l = l.next_sibling()) {
            if (l.type() != pugi::node_element || localName(l) != "lines")
                continue;
            LinesReader reader(r);
            reader.layoutLead_ = std::string_view(l.child_value()).find('\n') != std::string_view::npos;
            reader.read(l);
            for (SheetLine& line : reader.finish())
                lines.push_back(std::move(line));
        }
        if (lines.empty())
            continue;
        const bool again = std::find(given.begin(), given.end(), verse) != given.end();
        given.push_back(verse);
        // A chorus sung again is its heading alone, as song books write it.
        if (again && lines.front().chords.empty() && song::KindOf(lines.front().text) == song::LineKind::Heading)
            lines.resize(1);
        if (!r.song.text.empty())
            r.song.text += "\r\n";
        for (const SheetLine& line : lines)
            AppendCatalogueLines(r.song.text, line);
    }
    return r.song;
}

std::optional<XmlSong> ParseOpenSong(std::string_view bytes)
{
    const std::unique_ptr<Opened> file = opened(bytes, XmlSongFormat::OpenSong);
    if (!file)
        return std::nullopt;
    const pugi::xml_node root = file->root;
    Reader r;
    r.song.title = r.trimmedText(child(root, "title"));
    r.song.group = r.trimmedText(child(root, "author"));
    std::string_view lyrics = child(root, "lyrics").child_value();
    const std::map<char, const char*> sections = {{'V', "Куплет"}, {'C', "Припев"}, {'B', "Бридж"}, {'P', "Предприпев"},
                                                  {'T', "Тэг"},    {'I', "Вступление"}, {'O', "Кода"}};
    std::string chordLine; // a "." line waiting for its lyric line
    auto flushChords = [&] {
        if (!chordLine.empty())
            r.song.text += chordLine + "\r\n";
        chordLine.clear();
    };
    for (std::string_view line : song::LineBodies(lyrics)) {
        if (!line.empty() && line.front() == '.') {
            flushChords();
            chordLine = r.cp(line.substr(1));
            while (!chordLine.empty() && chordLine.back() == ' ')
                chordLine.pop_back();
            continue;
        }
        if (!line.empty() && line.front() == '[') {
            flushChords();
            const size_t close = line.find(']');
            const std::string_view mark = line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1);
            if (!r.song.text.empty())
                r.song.text += "\r\n";
            std::string heading = r.cp(mark);
            if (!mark.empty()) {
                const auto known = sections.find(static_cast<char>(std::toupper(static_cast<unsigned char>(mark.front()))));
                if (known != sections.end())
                    heading = song::Utf8ToCp1251(known->second)
                              + (mark.size() > 1 ? " " + r.cp(mark.substr(1)) : std::string());
            }
            r.song.text += heading + ":\r\n";
            continue;
        }
        std::string_view body = line;
        if (!body.empty() && (body.front() == ' ' || body.front() == ';' || (body.front() >= '1' && body.front() <= '9')))
            body.remove_prefix(1);
        const bool blank = body.find_first_not_of(" \t") == std::string_view::npos;
        if (blank && chordLine.empty())
            continue; // blank lines are layout; sections part the song
        flushChords();
        std::string text = r.cp(body);
        std::replace(text.begin(), text.end(), '|', ' ');
        std::replace(text.begin(), text.end(), '_', ' ');
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        r.song.text += text + "\r\n";
    }
    flushChords();
    return r.song;
}

} // namespace exchange
