#pragma once
// A song as the player has it in front of him: moved by the shift, read in the capo's shapes, with the
// keys the view's status line and strumbook-cli show name. The playing view and the command line take
// it from here.

#include "chords/chords.h"
#include "song/analysed.h"
#include "song/transpose.h"

#include <string>
#include <vector>

namespace song {

struct PlayedSong {
    int shift = 0;
    int capo = 0;
    // What is read: every chord moved by shift - capo, analysed from the stored song's analysis.
    HeldSong shapes;
    // The key the song sounds in (moved by the shift) and the key of the shapes, as their chords write
    // notes ("Am", "F#", "Hm"); empty for a song without chords.
    std::string soundingKey;
    std::string shapesKey;
    // The shapes' chords, each once, in the order they first appear, and how they write B.
    std::vector<std::string> chords;
    chords::Notation notation = chords::Notation::International;
};

// The song moved by `shift` and read with a capo at `capo`; the stored song is not read again.
PlayedSong Played(const AnalysedSong& song, int shift, int capo);

// "Каподастр 2 · Звучит: Am · Аппликатуры: Em" (UTF-8): what a song played with a capo shows first;
// empty without a capo.
std::string CapoLine(const PlayedSong& played);

} // namespace song
