// Any bytes as an OpenSong file.

#include "exchange/song_xml.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<exchange::XmlSong> read = exchange::ParseOpenSong(bytes);
    // Every line of a read song ends with CR LF.
    if (read && !read->text.empty() && !read->text.ends_with("\r\n"))
        std::abort();
    return 0;
}
