#include "store/datapacket.h"

#include "song/codepage.h"

#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

using song::Cp1251ToUtf8;
using song::FirstInvalidUtf8;
using song::IsValidUtf8;
using song::UnicodeToCp1251;
using song::Utf8ToCp1251;

namespace {

const unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes;

std::string systemError(const std::string& what, const std::string& path, int err)
{
    return what + " \"" + path + "\": " + std::strerror(err);
}

// What a symbolic link names, as written in it.
std::string linkTarget(const std::string& path)
{
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return target;
}

bool equalsNoCase(const char* a, const char* b)
{
    return strcasecmp(a, b) == 0;
}

// The value of an attribute whose name matches in any letter case.
const char* attrNoCase(const pugi::xml_node& node, const char* name)
{
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (equalsNoCase(a.name(), name))
            return a.value();
    return nullptr;
}

pugi::xml_node childNoCase(const pugi::xml_node& node, const char* name)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && equalsNoCase(c.name(), name))
            return c;
    return {};
}

// Reads the encoding named by the XML declaration, lower-cased; empty when there is none.
std::string declaredEncoding(const std::string& bytes, bool& hasDeclaration)
{
    hasDeclaration = false;
    size_t start = 0;
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3;
    if (bytes.compare(start, 5, "<?xml") != 0)
        return {};
    hasDeclaration = true;
    const size_t end = bytes.find("?>", start);
    if (end == std::string::npos)
        return {};
    const std::string decl = bytes.substr(start, end - start);
    const size_t at = decl.find("encoding");
    if (at == std::string::npos)
        return {};
    size_t q = decl.find_first_of("\"'", at);
    if (q == std::string::npos)
        return {};
    const size_t q2 = decl.find(decl[q], q + 1);
    if (q2 == std::string::npos)
        return {};
    std::string enc = decl.substr(q + 1, q2 - q - 1);
    for (char& c : enc)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return enc;
}

FieldDef fieldFromXml(const pugi::xml_node& node, const std::string& name)
{
    const char* attrname = attrNoCase(node, "attrname");
    if (!attrname)
        throw EngineError("File \"" + name + "\" is not a table file: a field has no name");
    FieldDef def;
    def.name = Utf8ToCp1251(attrname);
    const char* type = attrNoCase(node, "fieldtype");
    const char* subtype = attrNoCase(node, "SUBTYPE");
    const char* width = attrNoCase(node, "WIDTH");
    def.xmlType = type ? type : "";
    def.xmlSubtype = subtype ? subtype : "";
    def.size = width ? std::atoi(width) : 0;
    if (equalsNoCase(def.xmlType.c_str(), "string"))
        def.type = FieldType::String;
    else if (equalsNoCase(def.xmlType.c_str(), "bin.hex") && equalsNoCase(def.xmlSubtype.c_str(), "Text"))
        def.type = FieldType::Memo;
    else
        def.type = FieldType::Other;
    return def;
}

// The escaped UTF-8 form of every 1251 byte, padded to eight bytes so one store writes any of them.
struct EscapeTable {
    alignas(8) char forms[256][8] = {};
    unsigned char length[256] = {};
    EscapeTable()
    {
        for (int b = 0; b < 256; ++b) {
            std::string form;
            if (b == 0) {
                form = ""; // XML cannot carry NUL
            } else if (b < 0x20) {
                form = "&#" + std::to_string(b) + ";";
            } else if (b == '&') {
                form = "&amp;";
            } else if (b == '<') {
                form = "&lt;";
            } else if (b == '>') {
                form = "&gt;";
            } else if (b == '"') {
                form = "&quot;";
            } else {
                form = Cp1251ToUtf8(std::string(1, static_cast<char>(b)));
            }
            std::memcpy(forms[b], form.data(), form.size());
            length[b] = static_cast<unsigned char>(form.size());
        }
    }
};

const EscapeTable& escapeTable()
{
    static const EscapeTable table;
    return table;
}

size_t escapedLength(const std::string& value)
{
    const unsigned char* length = escapeTable().length;
    size_t n = 0;
    for (char ch : value)
        n += length[static_cast<unsigned char>(ch)];
    return n;
}

// Writes the escaped value at o, which has at least eight bytes to spare past its end.
char* writeEscaped(char* o, const std::string& value)
{
    const EscapeTable& t = escapeTable();
    for (char ch : value) {
        const auto b = static_cast<unsigned char>(ch);
        std::memcpy(o, t.forms[b], 8);
        o += t.length[b];
    }
    return o;
}

void appendEscaped(std::string& out, const std::string& value)
{
    const size_t at = out.size();
    out.resize(at + escapedLength(value) + 8);
    out.resize(static_cast<size_t>(writeEscaped(out.data() + at, value) - out.data()));
}

void appendAttribute(std::string& out, const char* name, const std::string& value)
{
    out.push_back(' ');
    out.append(name);
    out.append("=\"");
    appendEscaped(out, value);
    out.push_back('"');
}

// Appends a row attribute that no field names, in the one form both readers give it.
void appendExtra(std::string& extras, std::string_view name, std::string_view utf8Value)
{
    extras.push_back(' ');
    extras.append(name);
    extras.append("=\"");
    for (const char ch : utf8Value) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '&')
            extras.append("&amp;");
        else if (c == '<')
            extras.append("&lt;");
        else if (c == '>')
            extras.append("&gt;");
        else if (c == '"')
            extras.append("&quot;");
        else if (c < 0x20)
            extras.append("&#" + std::to_string(c) + ";");
        else
            extras.push_back(ch);
    }
    extras.push_back('"');
}

// The fields and records of a parsed data-packet document.
DataPacket packetFromDocument(const pugi::xml_document& doc, const std::string& name)
{
    const pugi::xml_node packet = childNoCase(doc, "DATAPACKET");
    const pugi::xml_node metadata = packet ? childNoCase(packet, "METADATA") : pugi::xml_node();
    const pugi::xml_node fieldsNode = metadata ? childNoCase(metadata, "FIELDS") : pugi::xml_node();
    if (!fieldsNode)
        throw EngineError("File \"" + name + "\" is not a table file: no field list");

    DataPacket out;
    for (pugi::xml_node f = fieldsNode.first_child(); f; f = f.next_sibling()) {
        if (f.type() != pugi::node_element || !equalsNoCase(f.name(), "FIELD"))
            continue;
        out.fields.push_back(fieldFromXml(f, name));
    }
    // Attribute names of rows are the fields' names as written in UTF-8.
    std::vector<std::string> utf8Names;
    for (const FieldDef& def : out.fields)
        utf8Names.push_back(Cp1251ToUtf8(def.name));

    const pugi::xml_node rowdata = childNoCase(packet, "ROWDATA");
    if (!rowdata)
        return out;
    const size_t n = out.fields.size();
    std::vector<std::string> original;
    bool haveOriginal = false;
    for (pugi::xml_node r = rowdata.first_child(); r; r = r.next_sibling()) {
        if (r.type() != pugi::node_element || !equalsNoCase(r.name(), "ROW"))
            continue;
        int rowState = 0;
        std::vector<std::string> values(n);
        std::vector<bool> present(n, false);
        std::string extras;
        for (pugi::xml_attribute a = r.first_attribute(); a; a = a.next_attribute()) {
            const char* attr = a.name();
            if (equalsNoCase(attr, "RowState")) {
                rowState = a.as_int();
                continue;
            }
            size_t i = 0;
            while (i < n && std::strcmp(attr, utf8Names[i].c_str()) != 0)
                ++i;
            if (i < n) {
                values[i] = Utf8ToCp1251(a.value());
                present[i] = true;
            } else {
                appendExtra(extras, attr, a.value());
            }
        }
        if (!extras.empty())
            values.push_back(std::move(extras));
        // Change-log rows: originals and deletions are history, not records.
        if (rowState & 2) {
            haveOriginal = false;
            continue;
        }
        if (rowState & 1) {
            original = std::move(values);
            haveOriginal = true;
            continue;
        }
        if ((rowState & 8) && haveOriginal) {
            for (size_t i = 0; i < n; ++i)
                if (!present[i])
                    values[i] = original[i];
        }
        haveOriginal = false;
        out.rows.push_back(std::move(values));
    }
    return out;
}

// Offset of the first character reference that XML forbids and pugixml would decode into a
// damaged value (NUL, which cuts the value short, a surrogate, or past U+10FFFF); npos if none.
size_t firstForbiddenCharacterReference(std::string_view s)
{
    for (size_t at = s.find("&#"); at != std::string_view::npos; at = s.find("&#", at + 2)) {
        size_t i = at + 2;
        const bool hex = i < s.size() && s[i] == 'x';
        if (hex)
            ++i;
        const size_t first = i;
        uint32_t cp = 0;
        for (; i < s.size(); ++i) {
            const char c = s[i];
            uint32_t d;
            if (c >= '0' && c <= '9')
                d = static_cast<uint32_t>(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                d = static_cast<uint32_t>(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                d = static_cast<uint32_t>(c - 'A' + 10);
            else
                break;
            cp = std::min<uint32_t>(cp * (hex ? 16 : 10) + d, 0x110000);
        }
        if (i == first || i >= s.size() || s[i] != ';')
            continue; // not a reference: pugixml keeps it as text
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return at;
    }
    return std::string_view::npos;
}

// ---------------------------------------------------------------- fast reader
// Our writer's files are large and regular: the rows are read straight from the bytes into 1251
// values, without a document tree. Anything the fast reader is not sure of (another encoding,
// change-log rows, elements with content, unusual entities) makes it give up, and the whole file
// goes through pugixml as before, so both ways give the same table or the same error.

// 1251 byte of each code point below U+0800, '?' when the code page has none.
struct TwoByteTable {
    char byteOf[0x800];
    TwoByteTable()
    {
        for (char32_t cp = 0; cp < 0x800; ++cp) {
            const int b = UnicodeToCp1251(cp);
            byteOf[cp] = b < 0 ? '?' : static_cast<char>(b);
        }
    }
};

// Bytes copied unchanged into a value (which ends at its quote): ASCII but not NUL, '&' or '<'.
struct PlainTable {
    bool plain[256];
    PlainTable()
    {
        for (int b = 0; b < 256; ++b)
            plain[b] = b > 0 && b < 0x80 && b != '&' && b != '<';
    }
};

const TwoByteTable& twoByteTable()
{
    static const TwoByteTable t;
    return t;
}

const PlainTable& plainTable()
{
    static const PlainTable t;
    return t;
}

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isNameChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':'
        || c == '-' || c == '.' || c >= 0x80;
}

bool isNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

// Decodes a character reference or one of the five named entities at p ('&'); 0 when unsure.
size_t decodeEntity(const unsigned char* p, const unsigned char* e, char& out)
{
    const size_t left = static_cast<size_t>(e - p);
    auto is = [&](const char* form, size_t n) { return left >= n && std::memcmp(p, form, n) == 0; };
    if (left >= 4 && p[1] == '#') {
        char32_t cp = 0;
        size_t i = 2;
        const bool hex = p[2] == 'x';
        if (hex)
            ++i;
        const size_t first = i;
        for (; i < left && i < first + 6; ++i) {
            const unsigned char c = p[i];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                break;
            cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
        }
        if (i == first || i >= left || p[i] != ';' || cp == 0 || cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return 0;
        if (cp < 0x80) {
            out = static_cast<char>(cp);
        } else {
            const int b = UnicodeToCp1251(cp);
            out = b < 0 ? '?' : static_cast<char>(b);
        }
        return i + 1;
    }
    if (is("&lt;", 4)) { out = '<'; return 4; }
    if (is("&gt;", 4)) { out = '>'; return 4; }
    if (is("&amp;", 5)) { out = '&'; return 5; }
    if (is("&quot;", 6)) { out = '"'; return 6; }
    if (is("&apos;", 6)) { out = '\''; return 6; }
    return 0;
}

// Decodes the text of one attribute value into 1251 bytes at out; false when unsure.
bool decodeValue(const unsigned char* p, const unsigned char* e, char* out, size_t& length)
{
    const bool* plain = plainTable().plain;
    const char* two = twoByteTable().byteOf;
    char* o = out;
    while (p < e) {
        const unsigned char c = *p;
        if (plain[c]) {
            *o++ = static_cast<char>(c);
            ++p;
        } else if (c == '&') {
            const size_t n = decodeEntity(p, e, *o);
            if (n == 0)
                return false;
            ++o;
            p += n;
        } else if (c >= 0xC2 && c <= 0xDF && p + 1 < e && (p[1] & 0xC0) == 0x80) {
            *o++ = two[((c & 0x1F) << 6) | (p[1] & 0x3F)];
            p += 2;
        } else if (c >= 0x80) {
            // Longer sequences: the codec decides, over the run of non-ASCII bytes. A broken one
            // makes the file unreadable, which only the full reader reports.
            const unsigned char* q = p;
            while (q < e && *q >= 0x80)
                ++q;
            const std::string_view utf8(reinterpret_cast<const char*>(p), static_cast<size_t>(q - p));
            if (!IsValidUtf8(utf8))
                return false;
            const std::string run = Utf8ToCp1251(utf8);
            std::memcpy(o, run.data(), run.size());
            o += run.size();
            p = q;
        } else {
            return false; // NUL or '<'
        }
    }
    length = static_cast<size_t>(o - out);
    return true;
}

// Lets the kernel drop the pages of a read-only mapping already parsed, so they leave the resident set.
void releaseParsed(const char* base, const char* upTo, const char*& released)
{
    const uintptr_t page = 1 << 16;
    const uintptr_t from = reinterpret_cast<uintptr_t>(released);
    const uintptr_t to = reinterpret_cast<uintptr_t>(upTo) & ~(page - 1);
    if (to >= from + (16u << 20)) {
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        released = base + (to - reinterpret_cast<uintptr_t>(base));
    }
}

// Reads the whole file when it has our writer's shape; false leaves it to the full parser.
bool readFast(const char* data, size_t size, bool mapped, const std::string& name, DataPacket& out)
{
    const std::string_view all(data, size);
    if (all.compare(0, 5, "<?xml") != 0)
        return false;
    const size_t rowdataAt = all.substr(0, 1 << 20).find("<ROWDATA>");
    if (rowdataAt == std::string_view::npos)
        return false;
    std::string head(data, rowdataAt + 9);
    if (head.find('\0') != std::string::npos || !IsValidUtf8(head)
        || firstForbiddenCharacterReference(head) != std::string::npos)
        return false;
    bool hasDeclaration = false;
    const std::string enc = declaredEncoding(head, hasDeclaration);
    if (!hasDeclaration || !(enc.empty() || enc == "utf-8"))
        return false;
    // The head, closed, must be a data packet whose last element is this still-empty ROWDATA.
    head += "</ROWDATA></DATAPACKET>";
    pugi::xml_document doc;
    if (!doc.load_buffer_inplace(head.data(), head.size(), kParseOptions, pugi::encoding_utf8))
        return false;
    const pugi::xml_node packet = childNoCase(doc, "DATAPACKET");
    const pugi::xml_node rowdata = packet ? childNoCase(packet, "ROWDATA") : pugi::xml_node();
    if (!rowdata || packet != doc.last_child() || rowdata != packet.last_child() || rowdata.first_child())
        return false;
    try {
        out = packetFromDocument(doc, name);
    } catch (const EngineError&) {
        return false;
    }
    if (!out.rows.empty())
        return false;

    const size_t n = out.fields.size();
    std::vector<std::string> names;
    for (const FieldDef& def : out.fields)
        names.push_back(Cp1251ToUtf8(def.name));
    std::string scratch;
    const auto* p = reinterpret_cast<const unsigned char*>(data) + rowdataAt + 9;
    const auto* e = reinterpret_cast<const unsigned char*>(data) + size;
    const char* released = data;
    for (;;) {
        while (p < e && isSpace(*p))
            ++p;
        if (e - p < 5)
            return false;
        if (e - p >= 10 && std::memcmp(p, "</ROWDATA>", 10) == 0)
            break;
        if (std::memcmp(p, "<ROW", 4) != 0 || !(isSpace(p[4]) || p[4] == '/'))
            return false;
        p += 4;
        std::vector<std::string> values(n);
        std::string extras;
        for (;;) {
            while (p < e && isSpace(*p))
                ++p;
            if (p >= e)
                return false;
            if (*p == '/') {
                if (p + 1 >= e || p[1] != '>')
                    return false;
                p += 2;
                break;
            }
            if (!isNameStart(*p))
                return false;
            const unsigned char* nameStart = p;
            while (p < e && isNameChar(*p))
                ++p;
            if (e - p < 2 || *p != '=' || (p[1] != '"' && p[1] != '\''))
                return false;
            const std::string_view attr(reinterpret_cast<const char*>(nameStart),
                                        static_cast<size_t>(p - nameStart));
            if (!IsValidUtf8(attr))
                return false;
            const unsigned char quote = p[1];
            p += 2;
            const auto* close = static_cast<const unsigned char*>(std::memchr(p, quote, static_cast<size_t>(e - p)));
            if (!close || close + 1 >= e || !(isSpace(close[1]) || close[1] == '/'))
                return false;
            if (attr.size() == 8 && strncasecmp(attr.data(), "RowState", 8) == 0)
                return false; // change logs take the full reader
            size_t field = n;
            for (size_t i = 0; i < n; ++i)
                if (names[i] == attr) {
                    field = i;
                    break;
                }
            const size_t raw = static_cast<size_t>(close - p);
            if (scratch.size() < raw)
                scratch.resize(raw);
            size_t length = 0;
            if (!decodeValue(p, close, scratch.data(), length))
                return false;
            if (field < n) {
                values[field].assign(scratch.data(), length);
            } else {
                // Kept as the full reader keeps it; entities in it are left to that reader.
                const std::string_view rawValue(reinterpret_cast<const char*>(p), raw);
                if (rawValue.find('&') != std::string_view::npos)
                    return false;
                appendExtra(extras, attr, rawValue);
            }
            p = close + 1;
        }
        if (!extras.empty())
            values.push_back(std::move(extras));
        out.rows.push_back(std::move(values));
        if (mapped)
            releaseParsed(data, reinterpret_cast<const char*>(p), released);
    }
    p += 10;
    while (p < e && isSpace(*p))
        ++p;
    if (static_cast<size_t>(e - p) < 13 || std::memcmp(p, "</DATAPACKET>", 13) != 0)
        return false;
    p += 13;
    while (p < e && isSpace(*p))
        ++p;
    return p == e;
}

} // namespace

bool ReadDataPacketFast(std::string_view bytes, const std::string& name, DataPacket& out)
{
    return readFast(bytes.data(), bytes.size(), false, name, out);
}

void CheckRequiredFields(const std::vector<FieldDef>& fields, const std::vector<std::string>& required,
                         const std::string& name)
{
    for (const std::string& want : required) {
        const bool found = std::any_of(fields.begin(), fields.end(), [&](const FieldDef& f) {
            return f.name.size() == want.size() && strncasecmp(f.name.c_str(), want.c_str(), want.size()) == 0;
        });
        if (!found)
            throw EngineError("File \"" + name + "\" has no field '" + want + "'");
    }
}

DataPacket ParseDataPacket(std::string& bytes, const std::string& name)
{
    bool hasDeclaration = false;
    const std::string enc = declaredEncoding(bytes, hasDeclaration);
    const size_t badByte = FirstInvalidUtf8(bytes);
    const bool isCp1251 = enc == "windows-1251" || enc == "cp1251"
        || (!hasDeclaration && badByte != std::string::npos);
    // Read any other way, a broken byte would come back as "?" and be saved so.
    if (!isCp1251 && badByte != std::string::npos)
        throw EngineError("File \"" + name + "\" is not a valid UTF-8 file: invalid byte at offset "
                          + std::to_string(badByte));
    const size_t badReference = firstForbiddenCharacterReference(bytes);
    if (badReference != std::string::npos)
        throw EngineError("File \"" + name + "\" is not a valid XML file: invalid character reference at offset "
                          + std::to_string(badReference));
    if (isCp1251)
        bytes = Cp1251ToUtf8(bytes);

    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer_inplace(
        bytes.data(), bytes.size(), kParseOptions, pugi::encoding_utf8);
    if (!parsed)
        throw EngineError("File \"" + name + "\" is not a valid XML file: " + parsed.description()
                          + " at offset " + std::to_string(parsed.offset));
    return packetFromDocument(doc, name);
}

DataPacket ReadDataPacket(const std::string& path)
{
    // Without O_NONBLOCK a named pipe would hold the open until someone writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        struct stat link;
        if (err == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            throw EngineError("Cannot open file \"" + path + "\": it is a link to \"" + linkTarget(path)
                              + "\", which does not exist");
        throw EngineError(systemError("Cannot open file", path, err));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EngineError("Cannot open file \"" + path + "\": not a regular file");
    }
    const size_t size = static_cast<size_t>(st.st_size);
    std::string bytes;
    // A mapping reads the page cache in place; the fast reader never writes to it.
    void* map = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0) : MAP_FAILED;
    if (map != MAP_FAILED) {
        DataPacket fast;
        const bool done = readFast(static_cast<const char*>(map), size, true, path, fast);
        if (!done)
            bytes.assign(static_cast<const char*>(map), size);
        ::munmap(map, size);
        if (done) {
            ::close(fd);
            return fast;
        }
    } else {
        char buf[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                const int err = errno;
                ::close(fd);
                throw EngineError(systemError("Cannot read file", path, err));
            }
            if (n == 0)
                break;
            bytes.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return ParseDataPacket(bytes, path);
}

namespace {

// The file's head: declaration and field list, up to the opening of the rows.
std::string renderHead(const std::vector<FieldDef>& fields, std::vector<std::string>& names)
{
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    out += "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n";
    for (const FieldDef& def : fields) {
        names.push_back(Cp1251ToUtf8(def.name));
        out += "<FIELD";
        appendAttribute(out, "attrname", def.name);
        switch (def.type) {
        case FieldType::String:
            out += " fieldtype=\"string\" WIDTH=\"" + std::to_string(def.size) + "\"";
            break;
        case FieldType::Memo:
            out += " fieldtype=\"bin.hex\" SUBTYPE=\"Text\"";
            break;
        case FieldType::Other:
            appendAttribute(out, "fieldtype", def.xmlType);
            if (!def.xmlSubtype.empty())
                appendAttribute(out, "SUBTYPE", def.xmlSubtype);
            if (def.size > 0)
                out += " WIDTH=\"" + std::to_string(def.size) + "\"";
            break;
        }
        out += "/>\n";
    }
    out += "</FIELDS><PARAMS/></METADATA><ROWDATA>\n";
    return out;
}

constexpr char kFooter[] = "</ROWDATA></DATAPACKET>\n";

// The most a row can take once escaped (no form is longer than six bytes), without reading its values.
size_t rowBound(const std::vector<std::string>& row, const std::vector<std::string>& names)
{
    size_t total = 7;
    for (size_t i = 0; i < names.size() && i < row.size(); ++i)
        if (!row[i].empty())
            total += names[i].size() + 4 + 6 * row[i].size();
    if (row.size() > names.size())
        total += row[names.size()].size();
    return total;
}

size_t rowLength(const std::vector<std::string>& row, const std::vector<std::string>& names)
{
    size_t total = 7; // <ROW and />\n
    for (size_t i = 0; i < names.size() && i < row.size(); ++i)
        if (!row[i].empty())
            total += names[i].size() + 4 + escapedLength(row[i]);
    if (row.size() > names.size())
        total += row[names.size()].size();
    return total;
}

char* writeRow(char* o, const std::vector<std::string>& row, const std::vector<std::string>& names)
{
    std::memcpy(o, "<ROW", 4);
    o += 4;
    for (size_t i = 0; i < names.size() && i < row.size(); ++i) {
        const std::string& v = row[i];
        if (v.empty())
            continue; // null: no attribute
        *o++ = ' ';
        std::memcpy(o, names[i].data(), names[i].size());
        o += names[i].size();
        *o++ = '=';
        *o++ = '"';
        o = writeEscaped(o, v);
        *o++ = '"';
    }
    if (row.size() > names.size()) {
        const std::string& extras = row[names.size()]; // already attribute text
        std::memcpy(o, extras.data(), extras.size());
        o += extras.size();
    }
    std::memcpy(o, "/>\n", 3);
    return o + 3;
}

// The creation mode the process's umask leaves of 0666, as a plain open would give a new file.
mode_t newFileMode()
{
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "Umask:", 6) == 0) {
                mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
                break;
            }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// The file a save replaces: a symbolic link's final target, so the link itself stays a link.
std::string fileToReplace(const std::string& path)
{
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        throw FileWriteError("Cannot write file \"" + path + "\": it is a link to \"" + linkTarget(path)
                                 + "\", which does not exist",
                             WriteFailure::NotCreated, path);
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// Replaced files still held open, closed by helpers: the last close of a large file frees its
// blocks and pages, about a third of a second per gigabyte on this kind of disk.
struct Releases {
    std::mutex lock;
    std::condition_variable done;
    int pending = 0;
    int batches = 0;        // ReleaseBatch objects alive
    std::vector<int> held;  // replaced while one is
};

Releases& releases()
{
    static Releases* r = new Releases; // never destroyed: a helper may outlive main
    return *r;
}

void closeLater(std::vector<int> fds)
{
    Releases& r = releases();
    {
        std::lock_guard<std::mutex> hold(r.lock);
        ++r.pending;
    }
    auto close = [fds, &r] {
        for (const int fd : fds)
            ::close(fd);
        std::lock_guard<std::mutex> hold(r.lock);
        --r.pending;
        r.done.notify_all();
    };
    try {
        std::thread(close).detach();
    } catch (const std::system_error&) {
        close(); // no thread to be had: freed here, as a plain rename would
    }
}

void release(int fd)
{
    Releases& r = releases();
    {
        std::lock_guard<std::mutex> hold(r.lock);
        if (r.batches > 0) {
            r.held.push_back(fd);
            return;
        }
    }
    closeLater({fd});
}

// The temporary name beside `target`: its name and ".tmp-XXXXXX", the name cut where both would
// pass the longest name a file system takes.
std::string temporaryName(const std::string& target)
{
    constexpr size_t kMaxName = 255;
    constexpr std::string_view kTail = ".tmp-XXXXXX";
    const size_t slash = target.find_last_of('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    const size_t keep = std::min(target.size() - nameAt, kMaxName - kTail.size());
    return target.substr(0, nameAt + keep) + std::string(kTail);
}

// A temporary file beside the target that replaces it only when complete and synced. It takes
// the target's mode, owner and group, and is not made when the target could not be written itself.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& path, bool followLink = true)
        : path_(path), target_(followLink ? fileToReplace(path) : path), tmp_(temporaryName(target_))
    {
        struct stat st;
        // Not following: whatever stands at the name, a link included, is replaced by the file.
        const bool exists = (followLink ? ::stat(target_.c_str(), &st) : ::lstat(target_.c_str(), &st)) == 0
                            && (followLink || !S_ISLNK(st.st_mode));
        if (exists && !S_ISREG(st.st_mode))
            throw FileWriteError("Cannot write file \"" + path_ + "\": not a regular file", WriteFailure::NotCreated, path_);
        if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
            failCreating(errno);
        fd_ = mkstemp(tmp_.data());
        if (fd_ < 0)
            failCreating(errno);
        if (exists) {
            // Owner where the user may (root), else the group where the user is in it; the mode
            // last, since a change of owner clears set-id bits.
            if (::fchown(fd_, st.st_uid, st.st_gid) != 0)
                (void)!::fchown(fd_, static_cast<uid_t>(-1), st.st_gid); // failing: the user's own group
            ::fchmod(fd_, st.st_mode & 07777);
        } else {
            ::fchmod(fd_, newFileMode());
        }
    }
    ~AtomicFile()
    {
        finishEarlySync();
        if (fd_ >= 0)
            ::close(fd_);
        if ((fd_ >= 0 || synced_) && !placed_)
            ::unlink(tmp_.c_str());
    }
    void write(const char* data, size_t size)
    {
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd_, data + done, size - done);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                fail(errno);
            }
            done += static_cast<size_t>(n);
        }
        written_ += size;
    }
    // Starts the disk writing the bytes so far, so that it overlaps the rendering of the rest and
    // the closing sync has little left to wait for. Only a hint: commit still syncs everything.
    void startWriteback()
    {
        ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                          SYNC_FILE_RANGE_WRITE);
        started_ = written_;
        // Some disks (virtual ones above all) take long for every flush whatever its size: a flush
        // of what is written so far, on a helper, overlaps the rendering of the rest, and the
        // closing sync has only the tail left.
        constexpr size_t kEarlySyncEvery = size_t{32} << 20;
        if (written_ - earlySynced_ >= kEarlySyncEvery && !earlySyncRunning_.load()) {
            finishEarlySync();
            earlySynced_ = written_;
            earlySyncRunning_ = true;
            earlySync_ = std::thread([this] {
                if (::fdatasync(fd_) != 0)
                    earlySyncError_ = errno;
                earlySyncRunning_ = false;
            });
        }
    }
    void commit()
    {
        sync();
        place();
    }
    // The new file whole on disk, still beside its name.
    void sync()
    {
        finishEarlySync();
        // A failed early flush may have taken the error that the closing sync would report.
        if (earlySyncError_ != 0)
            fail(earlySyncError_);
        if (::fsync(fd_) != 0)
            fail(errno);
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            const int err = errno;
            ::unlink(tmp_.c_str());
            fail(err);
        }
        synced_ = true;
    }
    // Renames the synced file over its name.
    void place()
    {
        // The replaced file stays held over the rename so that freeing it happens on a helper
        // and the save returns as soon as the new file is in place.
        const int replaced = ::open(target_.c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW);
        if (std::rename(tmp_.c_str(), target_.c_str()) != 0) {
            const int err = errno;
            ::unlink(tmp_.c_str());
            if (replaced >= 0)
                ::close(replaced);
            fail(err);
        }
        placed_ = true;
        if (replaced >= 0)
            release(replaced);
        // Make the rename itself durable.
        const size_t slash = target_.find_last_of('/');
        const std::string dir = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
        const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }

private:
    [[noreturn]] void failCreating(int err)
    {
        throw FileWriteError(systemError("Cannot create file", path_, err), WriteFailure::NotCreated, path_);
    }
    [[noreturn]] void fail(int err)
    {
        throw FileWriteError(systemError("Cannot write file", path_, err), WriteFailure::NotWritten, path_);
    }
    void finishEarlySync()
    {
        if (earlySync_.joinable())
            earlySync_.join();
    }

    std::string path_;   // as the caller named it, for messages
    std::string target_; // the file replaced
    std::string tmp_;
    int fd_ = -1;
    size_t written_ = 0, started_ = 0;
    std::thread earlySync_;
    std::atomic<bool> earlySyncRunning_ = false;
    int earlySyncError_ = 0; // read only after the helper is joined
    size_t earlySynced_ = 0;
    bool synced_ = false, placed_ = false;
};

} // namespace

std::string RenderDataPacket(const std::vector<FieldDef>& fields,
                             const std::vector<const std::vector<std::string>*>& rows)
{
    std::vector<std::string> names;
    std::string out = renderHead(fields, names);
    size_t total = out.size() + sizeof kFooter - 1;
    for (const auto* row : rows)
        total += rowLength(*row, names);
    const size_t headSize = out.size();
    out.resize(total + 8); // room for the last eight-byte store
    char* o = out.data() + headSize;
    for (const auto* row : rows)
        o = writeRow(o, *row, names);
    std::memcpy(o, kFooter, sizeof kFooter - 1);
    out.resize(total);
    return out;
}

namespace {

// A run of consecutive rows rendered into one buffer.
struct Piece {
    size_t first = 0, last = 0; // rows [first, last)
    size_t bound = 0;
    std::vector<char> bytes;
    size_t used = 0;
};

void renderPiece(Piece& piece, const std::vector<const std::vector<std::string>*>& rows,
                 const std::vector<std::string>& names)
{
    // Every store may reach eight bytes past what it writes, hence the slack.
    piece.bytes.resize(piece.bound + 16);
    char* o = piece.bytes.data();
    for (size_t i = piece.first; i < piece.last; ++i)
        o = writeRow(o, *rows[i], names);
    piece.used = static_cast<size_t>(o - piece.bytes.data());
}

} // namespace

void WriteDataPacketFile(const std::string& path, const std::vector<FieldDef>& fields,
                         const std::vector<const std::vector<std::string>*>& rows)
{
    StageDataPacketFile(path, fields, rows)->Commit();
}

struct StagedFile::File : AtomicFile {
    using AtomicFile::AtomicFile;
};

StagedFile::StagedFile(std::unique_ptr<File> file) : file_(std::move(file)) {}

StagedFile::~StagedFile() = default;

void StagedFile::Commit() { file_->place(); }

std::unique_ptr<StagedFile> StageDataPacketFile(const std::string& path, const std::vector<FieldDef>& fields,
                                                const std::vector<const std::vector<std::string>*>& rows)
{
    // Rendered in pieces of a few megabytes straight into the file, two pieces at a time on two
    // threads: memory stays small, escaping, the costly part, goes twice as fast, and the disk
    // takes one round while the next is rendered.
    constexpr size_t kPiece = size_t{4} << 20;
    auto staged = std::make_unique<StagedFile::File>(path);
    AtomicFile& file = *staged;
    std::vector<std::string> names;
    const std::string head = renderHead(fields, names);
    file.write(head.data(), head.size());

    auto nextPiece = [&](size_t from, Piece& piece) {
        piece.first = from;
        piece.bound = 0;
        size_t i = from;
        while (i < rows.size()) {
            const size_t bound = rowBound(*rows[i], names);
            if (i > from && piece.bound + bound > kPiece)
                break;
            piece.bound += bound;
            ++i;
        }
        piece.last = i;
    };
    struct Round {
        Piece a, b;
        std::exception_ptr failure[2];
        bool empty() const { return a.last == a.first; }
    };
    Round rounds[2];
    size_t next = 0;
    auto plan = [&](Round& r) {
        nextPiece(next, r.a);
        nextPiece(r.a.last, r.b);
        next = r.b.last;
        r.failure[0] = r.failure[1] = nullptr;
    };
    auto render = [&](Piece& piece, std::exception_ptr& failure) {
        try {
            renderPiece(piece, rows, names);
        } catch (...) {
            failure = std::current_exception(); // reported by the writing thread, old file kept
        }
    };
    auto write = [&](Round& r) {
        for (const std::exception_ptr& f : r.failure)
            if (f)
                std::rethrow_exception(f);
        file.write(r.a.bytes.data(), r.a.used);
        if (r.b.last > r.b.first)
            file.write(r.b.bytes.data(), r.b.used);
        file.startWriteback();
    };
    plan(rounds[0]);
    render(rounds[0].a, rounds[0].failure[0]);
    render(rounds[0].b, rounds[0].failure[1]);
    for (int cur = 0; !rounds[cur].empty(); cur = 1 - cur) {
        Round& ahead = rounds[1 - cur];
        plan(ahead);
        std::thread first, second;
        if (!ahead.empty()) {
            first = std::thread([&] { render(ahead.a, ahead.failure[0]); });
            second = std::thread([&] { render(ahead.b, ahead.failure[1]); });
        }
        try {
            write(rounds[cur]);
        } catch (...) {
            if (first.joinable())
                first.join();
            if (second.joinable())
                second.join();
            throw;
        }
        if (first.joinable())
            first.join();
        if (second.joinable())
            second.join();
    }
    file.write(kFooter, sizeof kFooter - 1);
    file.sync();
    return std::unique_ptr<StagedFile>(new StagedFile(std::move(staged)));
}

FileWriteError::FileWriteError(const std::string& message, WriteFailure failure, std::string path)
    : EngineError(message), failure_(failure), path_(std::move(path))
{
}

std::string FileWriteError::UserText() const
{
    if (failure_ == WriteFailure::NotAFolder)
        return "Не удалось записать файлы в папку \"" + path_ + "\": это не папка.";
    const char* what = failure_ == WriteFailure::NotCreated ? "Не удалось создать файл" : "Не удалось записать файл";
    return std::string(what) + " \"" + path_ + "\".";
}

void WriteFileAtomically(const std::string& path, const std::string& content, LinkAtName link)
{
    AtomicFile file(path, link == LinkAtName::Follow);
    file.write(content.data(), content.size());
    file.commit();
}

ReleaseBatch::ReleaseBatch()
{
    Releases& r = releases();
    std::lock_guard<std::mutex> hold(r.lock);
    ++r.batches;
}

ReleaseBatch::~ReleaseBatch()
{
    Releases& r = releases();
    std::vector<int> fds;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        if (--r.batches == 0)
            fds.swap(r.held);
    }
    if (!fds.empty())
        closeLater(std::move(fds));
}

void SettleReleasedFiles()
{
    Releases& r = releases();
    std::unique_lock<std::mutex> hold(r.lock);
    r.done.wait(hold, [&] { return r.pending == 0; });
}

} // namespace store
