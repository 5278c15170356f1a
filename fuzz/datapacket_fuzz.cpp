// The data-packet reader on any bytes: the fast reader and the full one never crash or read
// outside the input; whatever both accept they read alike; and what is read is written back so
// that it reads the same again.

#include "store/datapacket.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace store;

namespace {

[[noreturn]] void finding(const char* what)
{
    std::fprintf(stderr, "FINDING: %s\n", what);
    std::abort();
}

bool sameFields(const std::vector<FieldDef>& a, const std::vector<FieldDef>& b, bool exact)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].type != b[i].type)
            return false;
        // The writer spells the catalogue's types its own way, so only their sizes come back.
        if (exact && (a[i].size != b[i].size || a[i].xmlType != b[i].xmlType || a[i].xmlSubtype != b[i].xmlSubtype))
            return false;
        if (!exact && a[i].type == FieldType::String && a[i].size != b[i].size)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    DataPacket fast;
    const bool fastRead = ReadDataPacketFast(bytes, "input", fast);

    DataPacket full;
    bool fullRead = false;
    try {
        std::string copy(bytes);
        full = ParseDataPacket(copy, "input");
        fullRead = true;
    } catch (const EngineError&) {
    }

    if (fastRead) {
        if (!fullRead)
            finding("the fast reader accepted a file the full reader refuses");
        if (!sameFields(fast.fields, full.fields, true) || fast.rows != full.rows)
            finding("the fast and the full reader read the file differently");
    }
    if (!fullRead)
        return 0;

    // Written and read back, the table is the same (the writer's own spelling of types aside).
    std::vector<const std::vector<std::string>*> rows;
    for (const auto& row : full.rows)
        rows.push_back(&row);
    std::string written = RenderDataPacket(full.fields, rows);
    DataPacket back;
    if (!ReadDataPacketFast(written, "written", back)) {
        try {
            back = ParseDataPacket(written, "written");
        } catch (const EngineError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            finding("a table read from a file is written so that it cannot be read");
        }
    }
    if (!sameFields(full.fields, back.fields, false) || full.rows != back.rows)
        finding("a table read from a file reads differently once written");
    return 0;
}
