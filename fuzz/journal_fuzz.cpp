// The journal read back at start on any bytes, as a damaged disk could leave it: replay never
// crashes, never reads outside the file, and a journal that cannot be applied whole changes no
// table and no side file.
//
// The first byte chooses how the rest is taken:
//   odd  - the journal file as it stands; its marks name files of no folder here, so nothing changes
//          (the seeds that are whole journals start with 'S', which is odd);
//   even - the changes of entries after a first entry that names this catalogue's own files, so
//          they are replayed: each entry is two bytes of length (little-endian) and that many
//          bytes of operations, framed with the right length and check.

#include "edit/catalogue_edit.h"
#include "store/catalogue.h"
#include "store/journal.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kFiles[] = {store::kGroupsFile, store::kSongsFile, store::kAlbumsFile,
                              store::kPlaySettingsFile, store::kSetListFile, store::kJournalFile};

// A small catalogue with sets and play settings, in a folder per process (in memory where the
// system has a folder for that); never written again, so its files stay the ones the marks name.
const std::string& folder()
{
    // Never destroyed: the exit handler below still needs it.
    static const std::string& dir = *new std::string([] {
        std::string d = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/strumbook-fuzz-journal-"
                        + std::to_string(::getpid()) + "/";
        ::mkdir(d.c_str(), 0700);
        {
            store::Catalogue c;
            c.AppDir = d;
            c.OpenGroups();
            c.OpenAlbums();
            c.OpenSongs();
            auto add = [](store::TClientDataSet& t, std::initializer_list<std::pair<const char*, const char*>> values) {
                t.Insert();
                for (const auto& [field, value] : values)
                    t.FieldByName(field).SetAsString(value);
                t.Post();
            };
            add(c.ClientDataSet1, {{"Groop", "A"}});
            add(c.ClientDataSet1, {{"Groop", "B"}});
            add(c.ClientDataSet2, {{"Groop", "A"}, {"Soong", "X"}, {"Text", "Am"}});
            add(c.ClientDataSet2, {{"Groop", "A"}, {"Soong", "Y"}, {"Text", "C"}});
            add(c.ClientDataSet2, {{"Groop", "B"}, {"Soong", "X"}, {"Text", "Dm"}});
            add(c.ClientDataSet3, {{"Groop", "A"}, {"Alboom", "L"}, {"Year", "1999"}});
            c.Sets().Create("S");
            c.Sets().Add("S", {"A", "X"});
            c.Play().Set("A", "X", store::PlayState{1, 2, 3, 20});
            c.CloseTables();
        }
        std::atexit([] {
            for (const auto& e : std::filesystem::directory_iterator(folder()))
                ::unlink(e.path().c_str());
            ::rmdir(folder().c_str());
        });
        return d;
    }());
    return dir;
}

uint64_t check(const char* data, size_t size)
{
    uint64_t h = 1469598103934665603ULL;
    for (size_t i = 0; i < size; ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ULL;
    }
    return h;
}

void put(std::string& out, uint64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

void putEntry(std::string& out, const std::string& payload)
{
    put(out, payload.size());
    put(out, check(payload.data(), payload.size()));
    out += payload;
}

void putIdentity(std::string& out, const std::string& path)
{
    const store::FileIdentity id = store::FileIdentity::Of(path);
    put(out, id.valid ? 1 : 0);
    put(out, id.device);
    put(out, id.inode);
    put(out, id.size);
    put(out, static_cast<uint64_t>(id.mtimeNs));
}

// The journal as the program would have begun it over this folder, then the fuzzer's entries.
std::string framed(const std::string& dir, const uint8_t* data, size_t size)
{
    std::string out = "SBJOUR01";
    std::string marks;
    for (int t = 0; t < 3; ++t) {
        marks += 'M';
        marks += static_cast<char>(t);
        putIdentity(marks, dir + kFiles[t]);
    }
    for (int s = 0; s < 2; ++s) {
        marks += 'N';
        marks += static_cast<char>(s);
        putIdentity(marks, dir + kFiles[3 + s]);
    }
    putEntry(out, marks);
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t n = std::min<size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
        putEntry(out, std::string(reinterpret_cast<const char*>(data) + at + 2, n));
        at += 2 + n;
    }
    return out;
}

struct Shape {
    int records[3];
    size_t sets, setSongs;
    bool played;
    bool operator==(const Shape&) const = default;
};

Shape shapeOf(store::Catalogue& c)
{
    Shape s{{c.ClientDataSet1.AllRecordCount(), c.ClientDataSet2.AllRecordCount(), c.ClientDataSet3.AllRecordCount()},
            c.Sets().Names().size(),
            c.Sets().Find("S") ? c.Sets().Find("S")->songs.size() : 99,
            c.Play().Find("A", "X").has_value()};
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string& dir = folder();
    const bool replayed = (data[0] & 1) == 0;
    const std::string journal = replayed ? framed(dir, data + 1, size - 1)
                                         : std::string(reinterpret_cast<const char*>(data), size);
    const std::string path = dir + store::kJournalFile;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(journal.data(), 1, journal.size(), f) != journal.size() || std::fclose(f) != 0)
        std::abort();

    store::Catalogue c;
    c.AppDir = dir;
    c.OpenGroups();
    c.OpenAlbums();
    c.OpenSongs();
    const Shape before = shapeOf(c);
    const store::JournalReplay r = store::ReplayJournal(c, edit::ReplayCommand);
    const bool holds = c.ClientDataSet1.HoldsChanges() || c.ClientDataSet2.HoldsChanges()
                       || c.ClientDataSet3.HoldsChanges() || c.Play().HoldsChanges() || c.Sets().HoldsChanges();
    // Set aside, or marks of no file here: the tables and side files are as their files have them.
    if ((!r.setAside.empty() || !replayed) && (holds || shapeOf(c) != before))
        std::abort();
    if (!r.setAside.empty() && (r.message.empty() || ::unlink(r.setAside.c_str()) != 0))
        std::abort();
    // Nothing is written back: the next input finds the same files.
    for (store::TClientDataSet* t : {&c.ClientDataSet1, &c.ClientDataSet2, &c.ClientDataSet3})
        t->SetFileName("");
    c.Play().SetPath("");
    c.Sets().SetPath("");
    return 0;
}
