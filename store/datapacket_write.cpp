// Writing a data-packet file: the head with the field list, the rows escaped into UTF-8 through
// one table of every 1251 byte's form, and the footer; a large table is rendered in pieces on two
// threads straight into an atomic file (atomic_file.cpp), staged so that several files can change
// together.
#include "store/datapacket_internal.h"

#include "song/codepage.h"

#include <cstring>
#include <exception>
#include <thread>

namespace store {

using song::Cp1251ToUtf8;

using namespace detail;

namespace {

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
                         const std::vector<const std::vector<std::string>*>& rows, unsigned newMode)
{
    StageDataPacketFile(path, fields, rows, newMode)->Commit();
}

struct StagedFile::File : AtomicFile {
    using AtomicFile::AtomicFile;
};

StagedFile::StagedFile(std::unique_ptr<File> file) : file_(std::move(file)) {}

StagedFile::~StagedFile() = default;

void StagedFile::Commit() { file_->place(); }

std::unique_ptr<StagedFile> StageDataPacketFile(const std::string& path, const std::vector<FieldDef>& fields,
                                                const std::vector<const std::vector<std::string>*>& rows,
                                                unsigned newMode)
{
    // Rendered in pieces of a few megabytes straight into the file, two pieces at a time on two
    // threads: memory stays small, escaping, the costly part, goes twice as fast, and the disk
    // takes one round while the next is rendered.
    constexpr size_t kPiece = size_t{4} << 20;
    auto staged = std::make_unique<StagedFile::File>(path, true, newMode);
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

} // namespace store
