// A song file of any bytes read as the import reads it, both as plain text and as ChordPro.

#include "exchange/import.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string pathFor(const char* extension)
{
    return std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/strumbook-fuzz-"
           + std::to_string(::getpid()) + extension;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const char* extension : {".txt", ".cho"}) {
        const std::string path = pathFor(extension);
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
            std::abort();
        exchange::Refusal refusal;
        if (const std::optional<exchange::SongFile> file = exchange::ReadSongFile(path, refusal)) {
            // What goes into the catalogue fits its fields.
            const song::Song& s = file->song;
            if (s.title.empty() || s.title.size() > 100 || s.group.size() > 100 || s.album.size() > 100
                || s.year.size() > 4 || s.text.empty())
                std::abort();
        } else if (refusal.reason.empty()) {
            std::abort();
        }
        ::unlink(path.c_str());
    }
    return 0;
}
