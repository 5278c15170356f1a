// The update installer's file choice on any bytes: loading the file, the recognition rule and the
// walk over its records that installing makes.

#include "maintenance/update_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// One file per process, in memory where the system has a folder for that; removed after each input.
const std::string& inputPath()
{
    static const std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp")
        + "/strumbook-fuzz-" + std::to_string(::getpid()) + ".xml";
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = inputPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0)
        std::abort();

    store::TClientDataSet update;
    try {
        const maint::UpdateFileChoice choice = maint::ChooseUpdateFile(update, path);
        if (choice.outcome == maint::UpdateFileChoice::Outcome::Accepted) {
            if (choice.records != update.RecordCount())
                std::abort();
            size_t bytes = 0;
            for (update.First(); !update.Eof(); update.Next())
                for (int i = 0; i < update.FieldCount(); ++i)
                    bytes += update.Fields(i).AsString().size();
            (void)bytes;
        }
        maint::ResetUpdateTable(update);
    } catch (const store::EngineError&) {
        // Refused with the engine's error: what the window shows.
    }
    ::unlink(path.c_str());
    return 0;
}
