/*
 * Derives what a capo player reads from an analysed song: the shapes are the song moved by shift
 * minus capo, KeyOf spells the tonic TonalityOf finds, and CountShapes looks each distinct chord
 * up in the shape library. EasiestCapo chains these, rebuilding and counting the shapes for each
 * fret.
 */
#include "song/capo.h"

#include "chords/shapes.h"

#include <algorithm>
#include <tuple>

namespace song {

HeldSong ShapesSong(const AnalysedSong& song, int shift, int capo) { return Moved(song, shift - capo); }

std::string ShapesText(std::string_view text, int shift, int capo) { return Transpose(text, shift - capo); }

std::string KeyOf(const AnalysedSong& song)
{
    bool any = false;
    for (const SongLine& line : song.lines)
        any = any || !line.bracketed.empty()
              || std::any_of(line.words.begin(), line.words.end(), [](const chords::Word& w) { return !w.chords.empty(); });
    // With no chord on any line, whether in words or brackets, the key is empty rather than a
    // guessed tonality.
    if (!any)
        return {};
    const Tonality t = TonalityOf(song);
    chords::Spelling spelling;
    spelling.notation = t.notation;
    spelling.germanBFlatWithSign = t.germanBFlatWithSign;
    return chords::written(t.tonic, spelling) + (t.key.minor ? "m" : "");
}

std::string KeyOf(std::string_view text) { return KeyOf(Analyse(text)); }

std::vector<std::string> DistinctChords(const AnalysedSong& song)
{
    std::vector<std::string> out;
    for (const SongLine& line : song.lines)
        for (chords::Token& t : line.Chords())
            if (std::find(out.begin(), out.end(), t.text) == out.end())
                out.push_back(std::move(t.text));
    return out;
}

ShapeCounts CountShapes(const AnalysedSong& song)
{
    const chords::Notation notation = TonalityOf(song).notation;
    ShapeCounts counts;
    for (const std::string& name : DistinctChords(song)) {
        const std::optional<chords::Shape> shape = chords::ShapeOf(name, notation);
        counts.barre += shape && shape->Barre();
        counts.missing += !shape;
    }
    return counts;
}

int HardShapes(std::string_view text)
{
    const ShapeCounts c = CountShapes(Analyse(text));
    return c.barre + c.missing;
}

CapoChoice EasiestCapo(const AnalysedSong& song, int shift)
{
    CapoChoice best;
    for (int capo = 0; capo <= kMaxChosenCapo; ++capo) {
        const ShapeCounts c = CountShapes(ShapesSong(song, shift, capo).Analysed());
        // Capo 0 always seeds best. The strict lexicographic < compares barre first, then missing,
        // and leaves ties with the lower fret. Example: capo 0 {2,0} and capo 2 {0,1} give capo 2.
        if (capo == 0 || std::tie(c.barre, c.missing) < std::tie(best.shapes.barre, best.shapes.missing))
            best = CapoChoice{capo, c};
        if (best.shapes == ShapeCounts{})
            break; // nothing is easier than no barre and no chord missing
    }
    return best;
}

int EasiestCapo(std::string_view text, int shift) { return EasiestCapo(Analyse(text), shift).capo; }

std::string EasiestCapoNote(const CapoChoice& choice)
{
    // Capo 0 with hard shapes still gets the second wording, which names capo 0.
    if (choice.capo == 0 && choice.shapes == ShapeCounts{})
        return "Каподастр не нужен";
    return "Проще всего: каподастр " + std::to_string(choice.capo);
}

} // namespace song
