#include "song/capo.h"

#include "chords/shapes.h"
#include "song/transpose.h"

#include <algorithm>

namespace song {

std::string ShapesText(std::string_view text, int shift, int capo) { return Transpose(text, shift - capo); }

std::string KeyOf(std::string_view text)
{
    const AnalysedSong song = Analyse(text);
    if (DistinctChords(song).empty())
        return {};
    const Tonality t = TonalityOf(song);
    chords::Spelling spelling;
    spelling.notation = t.notation;
    spelling.germanBFlatWithSign = t.germanBFlatWithSign;
    return chords::written(t.tonic, spelling) + (t.key.minor ? "m" : "");
}

std::vector<std::string> DistinctChords(const AnalysedSong& song)
{
    std::vector<std::string> out;
    for (const SongLine& line : song.lines)
        for (chords::Token& t : line.Chords())
            if (std::find(out.begin(), out.end(), t.text) == out.end())
                out.push_back(std::move(t.text));
    return out;
}

int HardShapes(std::string_view text)
{
    const AnalysedSong song = Analyse(text);
    const chords::Notation notation = TonalityOf(song).notation;
    int hard = 0;
    for (const std::string& name : DistinctChords(song)) {
        const std::optional<chords::Shape> shape = chords::ShapeOf(name, notation);
        hard += !shape || shape->Barre();
    }
    return hard;
}

int EasiestCapo(std::string_view text, int shift)
{
    int best = 0;
    int fewest = HardShapes(ShapesText(text, shift, 0));
    for (int capo = 1; capo <= kMaxChosenCapo && fewest > 0; ++capo) {
        const int hard = HardShapes(ShapesText(text, shift, capo));
        if (hard < fewest) {
            fewest = hard;
            best = capo;
        }
    }
    return best;
}

} // namespace song
