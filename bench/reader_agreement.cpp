// The data-packet reader has a fast way for large files and falls back to pugixml for the rest;
// this checks, on random tables and on hand-varied file texts, that both ways give the same table
// (or both refuse the file). Exits non-zero on the first disagreement.

#include "song/codepage.h"
#include "store/datapacket.h"
#include "store/dataset.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "rng.h"

using namespace store;
using song::Utf8ToCp1251;

namespace {


// Reads in binary so that CR LF reaches the readers as written; a file that cannot be opened gives
// an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Both readers on one file: the same fields and rows, or the same refusal.
bool agree(const std::string& path, const std::string& what)
{
    // Refusals are kept as message text, so two refusals agree only when their messages match.
    std::string fastError, fullError;
    DataPacket fast, full;
    try {
        // ReadDataPacket works from the path and ParseDataPacket from the bytes; a reader that
        // throws leaves its packet empty.
        fast = ReadDataPacket(path);
    } catch (const EngineError& e) {
        fastError = e.what();
    }
    try {
        std::string bytes = readAll(path);
        full = ParseDataPacket(bytes, path);
    } catch (const EngineError& e) {
        fullError = e.what();
    }
    // Two refusals agree too: both messages match and both packets are empty. Fields are compared
    // by name, type and size, in order.
    bool same = fastError == fullError && fast.rows == full.rows && fast.fields.size() == full.fields.size();
    for (size_t i = 0; same && i < fast.fields.size(); ++i)
        same = fast.fields[i].name == full.fields[i].name && fast.fields[i].type == full.fields[i].type
            && fast.fields[i].size == full.fields[i].size;
    if (!same)
        std::fprintf(stderr, "readers disagree on %s: '%s' / '%s', %zu / %zu rows\n", what.c_str(),
                     fastError.c_str(), fullError.c_str(), fast.rows.size(), full.rows.size());
    return same;
}

// Two calls in three take a character from the sample, the rest a byte from 1 to 255, never zero;
// memo values run up to 299 characters, others up to 39.
std::string randomValue(Rng& rng, bool memo)
{
    // Cyrillic letters, CR LF, a tab and the XML-special characters, in the code page the tables
    // store.
    static const std::string common = song::Utf8ToCp1251("Am  C\r\nЁжик в тумане ёлка — «ура» №5 € & < > \" '\t");
    std::string v;
    const size_t len = rng.below(memo ? 300 : 40);
    for (size_t i = 0; i < len; ++i)
        v.push_back(rng.below(3) ? common[rng.below(common.size())] : static_cast<char>(1 + rng.below(255)));
    return v;
}

void replaceAll(std::string& s, const std::string& from, const std::string& to)
{
    // Searching again after the inserted text keeps a replacement that contains its target, such
    // as "<ROW " becoming "<ROW RowState=\"4\" ", from being replaced over and over.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

} // namespace

int main()
{
    char dirTemplate[] = "/tmp/reader_agreement-XXXXXX";
    if (!::mkdtemp(dirTemplate))
        return 1;
    const std::string dir = dirTemplate;
    const std::string path = dir + "/t.xml";
    // A fixed seed gives the same tables and cuts on each run, so any disagreement can be
    // repeated.
    Rng rng{7};
    int failures = 0;

    for (int round = 0; round < 40; ++round) {
        TClientDataSet t;
        t.AddFieldDef("Groop", FieldType::String, 100);
        // A non-ASCII field name, in the stored code page, so the readers also compare such names.
        t.AddFieldDef(song::Utf8ToCp1251("Песня"), FieldType::String, 100);
        t.AddFieldDef("Text", FieldType::Memo);
        t.CreateDataSet();
        std::vector<std::vector<std::string>> expected;
        for (int r = 0; r < 30; ++r) {
            t.Insert();
            std::vector<std::string> row;
            for (int f = 0; f < 3; ++f) {
                // One value in five is left empty; only the third field, Text, gets memo lengths.
                std::string v = rng.below(5) ? randomValue(rng, f == 2) : std::string();
                t.Fields(f).SetAsString(v);
                // The expected row takes what the field holds after SetAsString, not the value
                // given.
                row.push_back(t.Fields(f).AsString());
            }
            t.Post();
            expected.push_back(row);
        }
        t.SaveToFile(path);
        const std::string saved = readAll(path);
        // When the readers already disagree on the saved table, this round's variants and cuts are
        // skipped.
        if (!agree(path, "a saved table, round " + std::to_string(round))) {
            ++failures;
            continue;
        }
        if (ReadDataPacket(path).rows != expected) {
            std::fprintf(stderr, "a saved table does not come back as it was, round %d\n", round);
            ++failures;
        }
        // The same text as other writers might put it: each variant must be read alike both ways.
        const std::vector<std::pair<std::string, std::string>> variants = {
            {"&#13;", "&#x0D;"}, {"&#10;", "&#xa;"}, {"&amp;", "&#38;"}, {"&quot;", "&#34;"},
            {"&gt;", ">"}, {"&lt;", "<"}, {"&amp;", "&bogus;"}, {"&#9;", "&#0;"}, {"&#13;", "&#X0D;"},
            {"&#10;", "&#1114112;"}, {"&#10;", "&#xD800;"}, {"&#10;", "&#10"}, {"\xD0\x81", "\xD0"},
            {"\xD0\x81", "\xE2\x80\x94"}, {"\xD0\x81", "\xF0\x9F\x8E\xB8"}, {"\xD1\x91", "\x81\x81"},
            {"<ROW ", "<ROW RowState=\"4\" "}, {"<ROW ", "<Row "}, {"<ROW ", "<ROW\t"}, {"/>\n", " />\r\n"},
            {"/>\n", "></ROW>\n"}, {"=\"", " = \""}, {"Groop=", "groop="}, {"</ROWDATA>", "</ROWDATA >"},
            {"</DATAPACKET>\n", "</DATAPACKET>\n<!-- end -->\n"}, {"</DATAPACKET>\n", "</DATAPACKET"},
            {"encoding=\"UTF-8\"", "encoding=\"windows-1251\""}, {"<ROWDATA>", "<ROWDATA><!-- x -->"},
            {"\" ", "\"x=\"1\" "}, {"Text=\"", "Text='"}, {"<?xml", "\xEF\xBB\xBF<?xml"}, {"&#13;", "\x00"},
        };
        // Each variant starts again from the saved text, so only one kind of change is tested at a
        // time; a missing target leaves the file as saved.
        for (const auto& [from, to] : variants) {
            std::string text = saved;
            replaceAll(text, from, to);
            writeAll(path, text);
            if (!agree(path, "\"" + from + "\" written as \"" + to + "\", round " + std::to_string(round)))
                ++failures;
        }
        // Cut anywhere: both ways must refuse, or agree on what they read.
        for (int cut = 0; cut < 5; ++cut) {
            // The length is 0 to one byte short of the whole, so the file is never left whole and
            // may be empty.
            writeAll(path, saved.substr(0, rng.below(saved.size())));
            if (!agree(path, "a cut file, round " + std::to_string(round)))
                ++failures;
        }
    }
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
    // Counts every disagreement over all rounds; any at all gives exit code 1.
    if (failures)
        std::fprintf(stderr, "%d disagreement(s)\n", failures);
    else
        std::printf("both readers agree\n");
    return failures ? 1 : 0;
}
