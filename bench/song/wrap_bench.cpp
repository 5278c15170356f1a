// The wrap layout of a 300-line song for the widths a phone, the playing view at a large font and a
// terminal give: each laid out well under a millisecond (a view lays out again at every resize).
// Exits 1 when a median is over 1 ms.

#include "song/analysed.h"
#include "song/wrap.h"

#include "../measure.h"
#include "../rng.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const kChords[] = {"Am", "C", "G", "Em", "Dm", "E7", "F", "Hm7/5-", "D7", "A7", "Cmaj7", "|", "x2"};
// Lyric words in code page 1251: "ветер", "дорога", "уходит", "домой", "и", "старый", "напев".
const char* const kWords[] = {"\xE2\xE5\xF2\xE5\xF0", "\xE4\xEE\xF0\xEE\xE3\xE0", "\xF3\xF5\xEE\xE4\xE8\xF2",
                              "\xE4\xEE\xEC\xEE\xE9", "\xE8", "\xF1\xF2\xE0\xF0\xFB\xE9", "\xED\xE0\xEF\xE5\xE2"};

// 300 lines: a chord row over a long lyric in turn, a heading and an empty line now and then.
std::string song300(Rng& rng)
{
    std::string text;
    for (int line = 0; line < 300;) {
        if (line % 20 == 0) {
            text += "\xCF\xF0\xE8\xEF\xE5\xE2:\r\n\r\n"; // "Припев:"
            line += 2;
            continue;
        }
        std::string lyric;
        const int words = rng.range(8, 14);
        for (int w = 0; w < words; ++w)
            lyric += std::string(w ? " " : "") + rng.pick(kWords);
        std::string row;
        while (row.size() + 8 < lyric.size())
            row += std::string(row.empty() ? "" : std::string(static_cast<size_t>(rng.range(2, 9)), ' ')) + rng.pick(kChords);
        text += row + "\r\n" + lyric + "\r\n";
        line += 2;
    }
    return text;
}

} // namespace

int main()
{
    Rng rng{7};
    const std::string text = song300(rng);
    const song::AnalysedSong song = song::Analyse(text);
    bool slow = false;
    for (size_t width : {20u, 32u, 40u, 60u, 80u}) {
        std::vector<double> ms;
        size_t rows = 0;
        for (int i = 0; i < 300; ++i) {
            const auto start = std::chrono::steady_clock::now();
            rows = song::Layout(song, width).size();
            ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        const Figures f = figures(ms);
        std::printf("layout of %zu lines for width %2zu: %zu rows, min %.3f ms, median %.3f ms, max %.3f ms\n",
                    song.lines.size(), width, rows, f.min, f.median, f.max);
        slow = slow || f.median > 1.0;
    }
    return slow ? 1 : 0;
}
