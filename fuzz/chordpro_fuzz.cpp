// ChordPro text on any bytes: decoding, reading, writing the song back and reading that again.

#include "exchange/chordpro.h"
#include "exchange/text_decode.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const exchange::DecodedText decoded = exchange::DecodeText(std::string(reinterpret_cast<const char*>(data), size));
    const exchange::ChordProSong song = exchange::ParseChordPro(decoded.text);
    // Every line of a read song ends with CR LF, and no other line break is left in it.
    for (size_t i = 0; i < song.text.size(); ++i) {
        const char c = song.text[i];
        if ((c == '\r' && (i + 1 >= song.text.size() || song.text[i + 1] != '\n'))
            || (c == '\n' && (i == 0 || song.text[i - 1] != '\r')))
            std::abort();
    }
    if (!song.text.empty() && !song.text.ends_with("\r\n"))
        std::abort();
    const std::string written = exchange::WriteChordPro(song.artist, song.title, song.album, song.year, song.text);
    (void)exchange::ParseChordPro(written);
    return 0;
}
