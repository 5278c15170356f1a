#pragma once
// What the OpenLyrics and OpenSong readers share: finding elements whatever their namespace prefix,
// parsing with a depth limit, and the file's text fitted to code page 1251.

#include "exchange/song_xml.h"
#include "song/cp1251_fit.h"

#include <pugixml.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

namespace exchange::xml_reading {

inline constexpr const char* kNamespace = "http://openlyrics.info/namespace/2009/song";

// A name of an element without its namespace prefix.
inline std::string_view localName(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

inline pugi::xml_node child(const pugi::xml_node& node, std::string_view name)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && localName(c) == name)
            return c;
    return {};
}

// The bytes parsed into `doc`, blank text between elements kept: it may part two chords.
inline bool parse(pugi::xml_document& doc, std::string_view bytes)
{
    const unsigned options = (pugi::parse_default | pugi::parse_ws_pcdata) & ~pugi::parse_doctype;
    return static_cast<bool>(doc.load_buffer(bytes.data(), bytes.size(), options, pugi::encoding_auto));
}

// True when some node lies deeper than kMaxXmlDepth; walked without recursion.
inline bool tooDeep(const pugi::xml_document& doc)
{
    int depth = 0;
    pugi::xml_node n = doc.first_child();
    while (n) {
        if (pugi::xml_node c = n.first_child()) {
            if (++depth > kMaxXmlDepth)
                return true;
            n = c;
            continue;
        }
        while (n && !n.next_sibling()) {
            n = n.parent();
            --depth;
            if (n == doc)
                return false;
        }
        if (n)
            n = n.next_sibling();
    }
    return false;
}

inline pugi::xml_node songRoot(const pugi::xml_document& doc)
{
    const pugi::xml_node root = doc.document_element();
    return localName(root) == "song" ? root : pugi::xml_node();
}

// Text of the file (UTF-8) as 1251, fitted as the windows fit typed text, naming what 1251 lacks.
struct Reader {
    XmlSong song;
    std::string cp(std::string_view utf8Text)
    {
        song::Cp1251Fit fit = song::FitToCp1251(utf8Text);
        if (!fit.lacking.empty()) {
            song::Cp1251Fit all{{}, std::move(song.lacking), std::move(song.lookAlikes)};
            song::AddLacking(all, fit);
            song.lacking = std::move(all.lacking);
            song.lookAlikes = std::move(all.lookAlikes);
            song.replaced = static_cast<int>(song.lacking.size());
        }
        return std::move(fit.bytes);
    }
    static std::string_view trimmed(std::string_view t)
    {
        while (!t.empty() && std::string_view(" \t\r\n").find(t.front()) != std::string_view::npos)
            t.remove_prefix(1);
        while (!t.empty() && std::string_view(" \t\r\n").find(t.back()) != std::string_view::npos)
            t.remove_suffix(1);
        return t;
    }
    std::string trimmedText(const pugi::xml_node& node) { return cp(trimmed(node.child_value())); }
};

inline XmlSongFormat formatOf(const pugi::xml_node& root)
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
inline std::unique_ptr<Opened> opened(std::string_view bytes, XmlSongFormat format, std::string* refusal)
{
    auto o = std::make_unique<Opened>();
    if (!parse(o->doc, bytes) || formatOf(songRoot(o->doc)) != format)
        return nullptr;
    if (tooDeep(o->doc)) {
        if (refusal)
            *refusal = kTooDeep;
        return nullptr;
    }
    o->root = songRoot(o->doc);
    return o;
}


} // namespace exchange::xml_reading
