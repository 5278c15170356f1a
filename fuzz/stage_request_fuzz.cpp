// Any bytes as the target of a request to the phone pages (path and query), with the right token in
// front or not: the answer never crashes, a stranger gets the one "not found" and nothing else, and
// every answer is UTF-8.
//
// Input: the first byte chooses the method (bit 0: POST instead of GET) and whether the right token
// goes in front (bit 1: "/<token>/" + the rest); the rest is the target.

#include "song/codepage.h"
#include "stage/core/pages.h"
#include "stage/core/request.h"
#include "stage/core/token.h"
#include "store/catalogue.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kToken = "00112233445566778899aabbccddeeff";

void writeFile(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
        std::abort();
}

// A small catalogue, written once per process into memory where the system has a folder for that.
store::Catalogue& catalogue()
{
    static store::Catalogue* cat = [] {
        const std::string d = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp")
                              + "/strumbook-fuzz-stage-" + std::to_string(::getpid()) + "/";
        ::mkdir(d.c_str(), 0700);
        const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\">";
        writeFile(d + store::kGroupsFile, head + R"(<METADATA><FIELDS><FIELD attrname="Groop" fieldtype="string" WIDTH="100"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW Groop="G"/><ROW Groop="Я"/></ROWDATA></DATAPACKET>)");
        writeFile(d + store::kSongsFile, head + R"(<METADATA><FIELDS><FIELD attrname="Groop" fieldtype="string" WIDTH="100"/><FIELD attrname="Soong" fieldtype="string" WIDTH="100"/><FIELD attrname="Alboom" fieldtype="string" WIDTH="100"/><FIELD attrname="Style" fieldtype="string" WIDTH="100"/><FIELD attrname="Year" fieldtype="string" WIDTH="4"/><FIELD attrname="Text" fieldtype="bin.hex" SUBTYPE="Text"/></FIELDS><PARAMS/></METADATA><ROWDATA><ROW Groop="G" Soong="T" Alboom="A" Style="S" Year="2000" Text="Am   C  G/H  F#m7&#13;&#10;Слова песни идут под аккордами&#13;&#10;Припев:&#13;&#10;[Am]Дорога [C]уходит&#13;&#10;"/><ROW Groop="Я" Soong="SECRET" Text="секрет"/></ROWDATA></DATAPACKET>)");
        writeFile(d + store::kAlbumsFile, head + R"(<METADATA><FIELDS><FIELD attrname="Groop" fieldtype="string" WIDTH="100"/><FIELD attrname="Alboom" fieldtype="string" WIDTH="100"/><FIELD attrname="Year" fieldtype="string" WIDTH="4"/></FIELDS><PARAMS/></METADATA><ROWDATA></ROWDATA></DATAPACKET>)");
        auto* c = new store::Catalogue; // never destroyed: nothing is written back
        c->AppDir = d;
        c->OpenGroups();
        c->OpenAlbums();
        c->OpenSongs();
        for (const char* name : {store::kGroupsFile, store::kSongsFile, store::kAlbumsFile})
            ::unlink((d + name).c_str());
        ::rmdir(d.c_str());
        return c;
    }();
    return *cat;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static stage::Pages pages(catalogue(), {{"index.html", "text/html; charset=utf-8", "page"}}, kToken);
    const bool post = data[0] & 1;
    const bool withToken = data[0] & 2;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string target = withToken ? "/" + kToken + "/" + rest : rest;

    const stage::Response r = pages.Answer(post ? "POST" : "GET", target);
    if (!song::IsValidUtf8(r.body))
        std::abort();
    // Without the token in front there is nothing but the one "not found".
    const bool tokenInFront = target.rfind("/" + kToken, 0) == 0;
    if (!tokenInFront && (r.status != 404 || r.body != stage::kNotFoundText || !r.delay))
        std::abort();
    if (r.status == 200 && post)
        std::abort();
    stage::Target t;
    if (stage::ParseTarget(target, t) == stage::TargetProblem::None && pages.IsSocketTarget(target) != (t.segments.size() == 2 && t.segments[0] == kToken && t.segments[1] == "ws"))
        std::abort();
    return 0;
}
