// Chord recognition and transposition over generated song texts: the search index asks every line of a
// catalogue whether it is a chord line, and the text window transposes a whole song per key press.

#include "chords/chords.h"
#include "song/transpose.h"

#include "../rng.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

const char* const kChords[] = {"Am", "C", "G", "Em", "Dm", "E", "F", "D", "A", "E7", "A7", "Hm", "H7", "G7",
                               "Fm", "Cm", "Gm", "Bb", "Dm7", "Am7", "F#m7b5", "C/E", "Dsus4", "|", "x2"};
// Lyric words in code page 1251: "я иду домой", "ветер", "Ася", "А" and a few Latin ones.
const char* const kWords[] = {"\xFF", "\xE8\xE4\xF3", "\xE4\xEE\xEC\xEE\xE9", "\xE2\xE5\xF2\xE5\xF0",
                              "\xC0\xF1\xFF", "\xC0", "Am", "I", "here", "\xED\xE5\xE1\xEE"};

// About `bytes` of song text: chord lines and lyric lines in turn, CR LF breaks.
std::string songText(Rng& rng, std::size_t bytes)
{
    std::string text;
    while (text.size() < bytes) {
        const int chords = rng.range(2, 5);
        for (int c = 0; c < chords; ++c)
            text += std::string(c ? "   " : "") + rng.pick(kChords);
        text += "\r\n";
        const int words = rng.range(4, 8);
        for (int w = 0; w < words; ++w)
            text += std::string(w ? " " : "") + rng.pick(kWords);
        text += "\r\n";
    }
    return text;
}

std::vector<std::string_view> linesOf(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t p = 0; p < text.size();) {
        std::size_t e = text.find('\n', p);
        if (e == std::string_view::npos)
            e = text.size();
        lines.push_back(text.substr(p, e - p));
        p = e + 1;
    }
    return lines;
}

void isChordLineEveryLine(benchmark::State& state)
{
    Rng rng{1};
    const std::string text = songText(rng, 1 << 20);
    const std::vector<std::string_view> lines = linesOf(text);
    for (auto _ : state) {
        std::size_t chordLines = 0;
        for (std::string_view l : lines)
            chordLines += chords::isChordLine(l);
        benchmark::DoNotOptimize(chordLines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(isChordLineEveryLine);

void transposeOneSong(benchmark::State& state)
{
    Rng rng{2};
    const std::string text = songText(rng, static_cast<std::size_t>(state.range(0)));
    int shift = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(song::Transpose(text, ++shift));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(transposeOneSong)->Arg(2 << 10)->Arg(64 << 10);

} // namespace

BENCHMARK_MAIN();
