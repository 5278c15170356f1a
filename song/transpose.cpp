#include "song/transpose.h"

namespace song {

namespace {

// The song's first chord, where its key is read from.
const chords::Chord* firstChord(const AnalysedSong& song)
{
    for (const SongLine& line : song.lines) {
        for (const chords::Word& w : line.words)
            if (!w.chords.empty())
                return &w.chords.front();
        if (!line.bracketed.empty())
            return &line.bracketed.front();
    }
    return nullptr;
}

} // namespace

std::string Transpose(const AnalysedSong& song, int semitones)
{
    const int shift = (semitones % 12 + 12) % 12;
    chords::Spelling spelling;
    spelling.hNotation = song.hNotation;
    if (const chords::Chord* first = firstChord(song))
        spelling.flats = chords::flatKey((chords::pitchOf(first->root, spelling.hNotation) + shift) % 12, first->minor);

    std::string out;
    for (const SongLine& line : song.lines) {
        const std::string_view body = line.body;
        if (shift != 0 && line.holdsChordRow())
            out += chords::movedChordLine(body, line.words, shift, spelling);
        else if (shift != 0 && line.kind == LineKind::Inline)
            out += chords::movedRange(body, 0, body.size(), line.bracketed, shift, spelling);
        else
            out.append(body);
        out.append(line.lineBreak);
    }
    return out;
}

std::string Transpose(std::string_view text, int semitones)
{
    if ((semitones % 12 + 12) % 12 == 0)
        return std::string(text);
    return Transpose(Analyse(text), semitones);
}

bool UsesHNotation(std::string_view text) { return Analyse(text).hNotation; }

} // namespace song
