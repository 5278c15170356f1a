/*
 * Builds the player's view of a song once from the stored analysis, and formats the capo status
 * line from it.
 */
#include "song/played.h"

#include "song/capo.h"

namespace song {

PlayedSong Played(const AnalysedSong& song, int shift, int capo)
{
    PlayedSong p;
    p.shift = shift;
    p.capo = capo;
    p.shapes = ShapesSong(song, shift, capo);
    const AnalysedSong& shapes = p.shapes.Analysed();
    p.shapesKey = KeyOf(shapes);
    // Without a capo the shapes are the sounding chords, so their key is reused; otherwise the
    // song is moved by the shift alone.
    p.soundingKey = capo == 0 ? p.shapesKey : KeyOf(Moved(song, shift).Analysed());
    p.chords = DistinctChords(shapes);
    p.notation = TonalityOf(shapes).notation;
    return p;
}

std::string CapoLine(const PlayedSong& played)
{
    if (played.capo <= 0)
        return {};
    std::string line = "Каподастр " + std::to_string(played.capo);
    if (!played.soundingKey.empty())
        line += " · Звучит: " + played.soundingKey;
    if (!played.shapesKey.empty())
        line += " · Аппликатуры: " + played.shapesKey;
    return line;
}

} // namespace song
