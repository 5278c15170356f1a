// Any bytes as an OpenLyrics file: reading, writing the song back and reading that again.

#include "exchange/song_xml.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<exchange::XmlSong> read = exchange::ParseOpenLyrics(bytes);
    if (!read)
        return 0;
    // Every line of a read song ends with CR LF.
    if (!read->text.empty() && !read->text.ends_with("\r\n"))
        std::abort();
    const song::Song s{read->group, read->title, read->album, {}, read->year, read->text};
    // What we write we read again.
    if (!exchange::ParseOpenLyrics(exchange::OpenLyricsFileBytes(s)))
        std::abort();
    return 0;
}
