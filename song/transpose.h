#pragma once
// Moving a whole song to another key.

#include "song/analysed.h"

#include <string>
#include <string_view>

namespace song {

// The song with every chord moved by the given semitones: chord lines keep their chords over the
// same columns, chords in square brackets move too, everything else and every line break stays byte
// for byte. Sharps or flats follow the key of the song's first chord after the move. A shift of 0
// (mod 12) gives the text back unchanged.
std::string Transpose(const AnalysedSong& song, int semitones);
std::string Transpose(std::string_view text, int semitones);

// True when the text writes B natural as H (some chord is an H), so that B there means B flat.
bool UsesHNotation(std::string_view text);

} // namespace song
