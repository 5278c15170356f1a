#pragma once
// Moving a whole song to another key.

#include "chords/chords.h"
#include "song/analysed.h"

#include <memory>
#include <string>
#include <string_view>

namespace song {

// How a song's chords are read and which key they are in, decided once over all of them.
struct Tonality {
    chords::Notation notation = chords::Notation::International;
    // A German song that writes B flat as "Bb" and never as "B".
    bool germanBFlatWithSign = false;
    chords::Key key;
    // The key's tonic, spelled with the fewest accidentals (F# or Gb as the song has it).
    chords::Name tonic;
};

// A song that writes H is German; one that writes B but neither H nor Bb is read both ways and takes the
// reading whose chords fit a key better (Dm B C Dm is in D minor with B flat); any other is international.
// The key is the best fit of all its chords.
Tonality TonalityOf(const AnalysedSong& song);

// The song with every chord moved by the given semitones: every note by the same interval, from the
// song's key to the one of the fewest accidentals (F# or D#m moving up, Gb or Ebm moving down), written
// in the song's own notation. Chord lines keep their chords over the same columns, labels and repeat notes
// stay, chords in square brackets move too, everything else and every line break stays byte for byte. A
// shift of 0 (mod 12) gives the text back unchanged.
std::string Transpose(const AnalysedSong& song, int semitones);
std::string Transpose(std::string_view text, int semitones);

// A song text held with its analysis, which points into it: what a move gives, so that every reader of
// the moved song (the view, the key, the diagrams, the layout, the writers) takes it without reading it
// again. Copies share the text.
class HeldSong {
public:
    HeldSong() : text_(std::make_shared<const std::string>()) {}
    // Reads the text once.
    explicit HeldSong(std::string text);
    // A text and its analysis made elsewhere; `analyse` reads the held text.
    template <typename F>
    HeldSong(std::string text, F&& analyse) : text_(std::make_shared<const std::string>(std::move(text)))
    {
        song_ = analyse(std::string_view(*text_));
    }

    const std::string& Text() const { return *text_; }
    const AnalysedSong& Analysed() const { return song_; }

private:
    std::shared_ptr<const std::string> text_;
    AnalysedSong song_;
};

// The song with every chord moved by the given semitones, as Transpose writes it, analysed from the
// song's own analysis: its lines keep their kinds and only their chords are read again.
HeldSong Moved(const AnalysedSong& song, int semitones);

// True when B in the text means B flat: it writes H, or its B chords fit a key only as B flat.
bool UsesHNotation(std::string_view text);

} // namespace song
