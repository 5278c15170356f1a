#include "store/datapacket.h"

#include "store/codepage.h"

#include <pugixml.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

std::string systemError(const std::string& what, const std::string& path, int err)
{
    return what + " \"" + path + "\": " + std::strerror(err);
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

void appendEscaped(std::string& out, const std::string& value)
{
    static const struct Table {
        char forms[256][8];
        unsigned char length[256];
        Table()
        {
            for (int b = 0; b < 256; ++b) {
                std::string form;
                if (b == 0) {
                    form = "";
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
    } table;
    for (char ch : value) {
        const auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x80 && b != '&' && b != '<' && b != '>' && b != '"')
            out.push_back(ch);
        else
            out.append(table.forms[b], table.length[b]);
    }
}

void appendAttribute(std::string& out, const char* name, const std::string& value)
{
    out.push_back(' ');
    out.append(name);
    out.append("=\"");
    appendEscaped(out, value);
    out.push_back('"');
}

} // namespace

DataPacket ParseDataPacket(std::string& bytes, const std::string& name)
{
    bool hasDeclaration = false;
    const std::string enc = declaredEncoding(bytes, hasDeclaration);
    const bool isCp1251 = enc == "windows-1251" || enc == "cp1251"
        || (!hasDeclaration && !IsValidUtf8(bytes));
    if (isCp1251)
        bytes = Cp1251ToUtf8(bytes);

    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer_inplace(
        bytes.data(), bytes.size(), pugi::parse_cdata | pugi::parse_escapes, pugi::encoding_utf8);
    if (!parsed)
        throw EngineError("File \"" + name + "\" is not a valid XML file: " + parsed.description()
                          + " at offset " + std::to_string(parsed.offset));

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
        for (pugi::xml_attribute a = r.first_attribute(); a; a = a.next_attribute()) {
            const char* attr = a.name();
            if (equalsNoCase(attr, "RowState")) {
                rowState = a.as_int();
                continue;
            }
            for (size_t i = 0; i < n; ++i) {
                if (std::strcmp(attr, utf8Names[i].c_str()) == 0) {
                    values[i] = Utf8ToCp1251(a.value());
                    present[i] = true;
                    break;
                }
            }
        }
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

DataPacket ReadDataPacket(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        throw EngineError(systemError("Cannot open file", path, errno));
    std::string bytes;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0)
            bytes.resize(static_cast<size_t>(size));
        std::fseek(f, 0, SEEK_SET);
    }
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f);
    const int readError = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (readError)
        throw EngineError(systemError("Cannot read file", path, readError));
    bytes.resize(got);
    return ParseDataPacket(bytes, path);
}

std::string RenderDataPacket(const std::vector<FieldDef>& fields,
                             const std::vector<const std::vector<std::string>*>& rows)
{
    std::string out;
    size_t estimate = 512;
    for (const auto* row : rows)
        for (const std::string& v : *row)
            estimate += v.size() * 2 + 16;
    out.reserve(estimate);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    out += "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n";
    std::vector<std::string> names;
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
    for (const auto* row : rows) {
        out += "<ROW";
        for (size_t i = 0; i < fields.size() && i < row->size(); ++i) {
            const std::string& v = (*row)[i];
            if (v.empty())
                continue; // null: no attribute
            out.push_back(' ');
            out += names[i];
            out += "=\"";
            appendEscaped(out, v);
            out.push_back('"');
        }
        out += "/>\n";
    }
    out += "</ROWDATA></DATAPACKET>\n";
    return out;
}

void WriteFileAtomically(const std::string& path, const std::string& content)
{
    std::string tmpl = path + ".tmp-XXXXXX";
    const int fd = mkstemp(tmpl.data());
    if (fd < 0)
        throw EngineError(systemError("Cannot create file", path, errno));
    fchmod(fd, 0644);
    size_t done = 0;
    int err = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err)
        err = errno;
    if (!err && std::rename(tmpl.c_str(), path.c_str()) != 0)
        err = errno;
    if (err) {
        ::unlink(tmpl.c_str());
        throw EngineError(systemError("Cannot write file", path, err));
    }
    // Make the rename itself durable.
    std::string dir = path;
    const size_t slash = dir.find_last_of('/');
    dir = slash == std::string::npos ? "." : dir.substr(0, slash + 1);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace store
