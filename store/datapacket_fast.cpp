// The fast reader of data-packet files.
// Our writer's files are large and regular: the rows are read straight from the bytes into 1251
// values, without a document tree. Anything the fast reader is not sure of (another encoding,
// change-log rows, elements with content, unusual entities) makes it give up, and the whole file
// goes through pugixml as before, so both ways give the same table or the same error.
#include "store/datapacket_internal.h"

#include "song/codepage.h"

#include <cstdint>
#include <cstring>
#include <strings.h>
#include <sys/mman.h>

namespace store {

using song::Cp1251ToUtf8;
using song::IsValidUtf8;
using song::UnicodeToCp1251;
using song::Utf8ToCp1251;

using namespace detail;

namespace {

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

} // namespace

namespace detail {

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

} // namespace detail

bool ReadDataPacketFast(std::string_view bytes, const std::string& name, DataPacket& out)
{
    return readFast(bytes.data(), bytes.size(), false, name, out);
}

} // namespace store
