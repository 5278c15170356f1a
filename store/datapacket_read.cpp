// Reading a data-packet file: the whole file through pugixml, in UTF-8 or 1251, change-log rows
// and foreign row attributes included. A file of our writer's shape goes to the fast reader first
// (datapacket_fast.cpp); what it is not sure of comes back here.
#include "store/datapacket_internal.h"

#include "song/codepage.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

using song::Cp1251ToUtf8;
using song::FirstInvalidUtf8;
using song::Utf8ToCp1251;

using namespace detail;

namespace detail {

// Joins the action, the quoted path and the system's text for err, giving for example Cannot open
// file "/t/a.xml": and then strerror's words for ENOENT. err is passed in because errno may change
// between the failing call and this one.
std::string systemError(const std::string& what, const std::string& path, int err)
{
    return what + " \"" + path + "\": " + std::strerror(err);
}

// What a symbolic link names, as written in it.
std::string linkTarget(const std::string& path)
{
    // readlink adds no terminating NUL and returns the byte count, so the string is cut to that
    // count. A target longer than 4096 bytes comes back cut at 4096, and a failing call (n is -1)
    // gives an empty string.
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return target;
}

} // namespace detail

namespace {

// Compares whole NUL-terminated names with strcasecmp, so "ROWDATA" and "RowData" match but "ROW"
// and "ROWS" do not.
bool equalsNoCase(const char* a, const char* b)
{
    return strcasecmp(a, b) == 0;
}

// The value of an attribute whose name matches in any letter case.
const char* attrNoCase(const pugi::xml_node& node, const char* name)
{
    // Returns the first match in attribute order, or nullptr when none matches, which callers tell
    // apart from a present but empty value.
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        if (equalsNoCase(a.name(), name))
            return a.value();
    return nullptr;
}

} // namespace

namespace detail {

// Only element children count, so text and comments are skipped. The first match wins, and when
// none matches a null node comes back, so callers can chain lookups and test once.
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
    // Only a declaration at the very start counts, after an optional UTF-8 byte-order mark. For
    // <?xml version="1.0" encoding='Windows-1251'?> the text up to ?> is taken, the first quote
    // after encoding is ', the matching ' closes it, and the result is windows-1251. A declaration
    // with no closing ?> or no encoding still sets hasDeclaration and returns empty.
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
    // Either quote may open the value; the closing quote must be the same character.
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

} // namespace detail

namespace {

// Names and attributes are found in any letter case, and the name is turned from UTF-8 into 1251,
// the form the table keeps. WIDTH goes through atoi, so a missing or non-numeric width is 0. Any
// type other than string, or bin.hex with SUBTYPE Text, becomes Other and keeps the raw fieldtype,
// SUBTYPE and WIDTH, so renderHead writes them back as read.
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

} // namespace

namespace detail {

// Appends a row attribute that no field names, in the one form both readers give it.
void appendExtra(std::string& extras, std::string_view name, std::string_view utf8Value)
{
    // The value stays UTF-8 and is escaped here, so the stored text is ready attribute text that
    // writeRow copies unchanged after the named fields. Bytes of 0x80 and above pass through, and
    // control bytes become decimal references: name x with value a<b and a tab gives a space, then
    // x="a&lt;b&#9;".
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
    // A missing DATAPACKET, METADATA or FIELDS element ends in the same error. A file with a field
    // list and no ROWDATA gives the fields and no records.
    const pugi::xml_node packet = childNoCase(doc, "DATAPACKET");
    const pugi::xml_node metadata = packet ? childNoCase(packet, "METADATA") : pugi::xml_node();
    const pugi::xml_node fieldsNode = metadata ? childNoCase(metadata, "FIELDS") : pugi::xml_node();
    if (!fieldsNode)
        throw EngineError("File \"" + name + "\" is not a table file: no field list");

    DataPacket out;
    // Only FIELD elements count, in document order, and that order fixes each field's index in
    // every row.
    for (pugi::xml_node f = fieldsNode.first_child(); f; f = f.next_sibling()) {
        if (f.type() != pugi::node_element || !equalsNoCase(f.name(), "FIELD"))
            continue;
        out.fields.push_back(fieldFromXml(f, name));
    }
    // Attribute names of rows are the fields' names as written in UTF-8.
    std::vector<std::string> utf8Names;
    for (const FieldDef& def : out.fields)
        utf8Names.push_back(Cp1251ToUtf8(def.name));

    // packet is certainly set here, since FIELDS was found under it.
    const pugi::xml_node rowdata = childNoCase(packet, "ROWDATA");
    if (!rowdata)
        return out;
    const size_t n = out.fields.size();
    // original holds the values of the last RowState 1 row until the next row uses or drops it.
    std::vector<std::string> original;
    bool haveOriginal = false;
    for (pugi::xml_node r = rowdata.first_child(); r; r = r.next_sibling()) {
        if (r.type() != pugi::node_element || !equalsNoCase(r.name(), "ROW"))
            continue;
        int rowState = 0;
        std::vector<std::string> values(n);
        std::vector<bool> present(n, false);
        std::string extras;
        // Row attributes match field names exactly, case included, unlike the element and FIELD
        // lookups. With two fields of one name, only the first is ever filled. RowState is read as
        // an integer and stays 0 when absent.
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
        // Foreign attributes become one extra value at index n, so a row has n values or n + 1,
        // and the dataset finds them at values[fields.size()].
        if (!extras.empty())
            values.push_back(std::move(extras));
        // Change-log rows: originals and deletions are history, not records.
        if (rowState & 2) {
            // A deletion also ends any pending original, so that original cannot fill a later row.
            haveOriginal = false;
            continue;
        }
        // An original is held, not emitted; a state that also has bit 2 was already dropped above.
        if (rowState & 1) {
            original = std::move(values);
            haveOriginal = true;
            continue;
        }
        // A modified row (bit 8) right after its original takes the original's value for every
        // field it does not carry. Original F1="a" F2="b", then RowState 8 with F2="c", gives one
        // record: a, c. Only the first n values are taken, so the original's foreign attributes
        // are not carried. Rows of any other state, or a bit 8 row with no original just before
        // it, are kept as they stand.
        if ((rowState & 8) && haveOriginal) {
            for (size_t i = 0; i < n; ++i)
                if (!present[i])
                    values[i] = original[i];
        }
        // An original pairs only with the row directly after it.
        haveOriginal = false;
        out.rows.push_back(std::move(values));
    }
    return out;
}

// Offset of the first character reference that XML forbids and pugixml would decode into a
// damaged value (NUL, which cuts the value short, a surrogate, or past U+10FFFF); npos if none.
size_t firstForbiddenCharacterReference(std::string_view s)
{
    // Works on raw bytes, before any 1251 conversion; references are ASCII, so the offset points
    // into the file as read. Only a lowercase x marks hex, so &#X41; has no decimal digits and is
    // skipped as text.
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
            // Saturating at 0x110000 keeps a long run of digits from wrapping 32 bits:
            // &#99999999999; stays at 0x110000 and is reported, where a wrapped value could land
            // in range.
            cp = std::min<uint32_t>(cp * (hex ? 16 : 10) + d, 0x110000);
        }
        if (i == first || i >= s.size() || s[i] != ';')
            continue; // not a reference: pugixml keeps it as text
        // For example, &#0;, &#xD800; and &#x110000; are reported, while &#65; and &#x10FFFF;
        // pass.
        if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return at;
    }
    return std::string_view::npos;
}

} // namespace detail

// Each required name must match a field's name in full, letters in any case. The first missing
// name throws, and an empty list passes.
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

// bytes is changed in place: it is converted from 1251 when that is chosen, then parsed in place
// by pugixml, whose document points into it while packetFromDocument copies the values out.
DataPacket ParseDataPacket(std::string& bytes, const std::string& name)
{
    bool hasDeclaration = false;
    const std::string enc = declaredEncoding(bytes, hasDeclaration);
    const size_t badByte = FirstInvalidUtf8(bytes);
    // A declared windows-1251 or cp1251 reads as 1251, even when the bytes are also valid UTF-8.
    // With no declaration, a byte that is not valid UTF-8 makes the file 1251. A declaration
    // naming UTF-8, another encoding or none, together with an invalid byte, is refused below.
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
    // After conversion the text is UTF-8 and pugixml is told so, whatever the declaration names.
    // The offset in a parse error then counts in the converted text, not the file.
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

// Opens the file, checks that it is regular, then tries the fast reader on a read-only mapping.
// The full parse runs on a copy of the bytes when the fast reader declines, when the file is
// empty, or when mapping fails and the file is read in 64 KiB chunks.
DataPacket ReadDataPacket(const std::string& path)
{
    // Without O_NONBLOCK a named pipe would hold the open until someone writes to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // errno is saved at once, since lstat and building the message may change it. Only ENOENT
        // on a path that is itself a symbolic link is reported as a link to a missing target, and
        // the message names that target.
        const int err = errno;
        struct stat link;
        if (err == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            throw EngineError("Cannot open file \"" + path + "\": it is a link to \"" + linkTarget(path)
                              + "\", which does not exist");
        throw EngineError(systemError("Cannot open file", path, err));
    }
    struct stat st;
    // Directories, devices and the FIFOs that O_NONBLOCK lets open are refused here; a failing
    // fstat gets the same message.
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
        // The bytes are copied out before munmap, because the full parse converts and parses its
        // own writable buffer and the read-only mapping is about to go.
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
            // EINTR retries the read. Any other error is saved before close, which may set errno,
            // and ends the read; 0 marks the end of the file.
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

} // namespace store
