#include "song/transpose.h"

#include <array>
#include <optional>

namespace song {

namespace {

using chords::Notation;

template <typename F>
void forEachChord(const AnalysedSong& song, F&& f)
{
    for (const SongLine& line : song.lines) {
        for (const chords::Word& w : line.words)
            for (const chords::Chord& c : w.chords)
                f(c);
        for (const chords::Chord& c : line.bracketed)
            f(c);
    }
}

// The song's chords read in one notation: the key they fit, and how the song spells their roots.
class Reading {
public:
    explicit Reading(Notation notation) : notation_(notation) {}

    Notation notation() const { return notation_; }

    void add(const chords::Chord& c)
    {
        const chords::Name root = chords::nameOf(c.root, notation_);
        const int pitch = chords::pitchOf(root);
        keys_.add(pitch, c.quality);
        if (!tonicSharp_[pitch])
            tonicSharp_[pitch] = root.accidental > 0;
        sharps_ += root.accidental > 0;
        flats_ += root.accidental < 0;
        if (c.bass)
            keys_.addBass(chords::pitchOf(chords::nameOf(*c.bass, notation_)));
    }

    chords::KeyFinder::Fit best() const { return keys_.best(); }

    // The key's tonic spelled with the fewest accidentals; F# or Gb (D#m or Ebm) as the song writes its
    // tonic chord, or else with the sign it writes more.
    chords::Name tonic(chords::Key key) const
    {
        return chords::tonicName(key, tonicSharp_[key.tonic].value_or(sharps_ >= flats_));
    }

private:
    Notation notation_;
    chords::KeyFinder keys_;
    std::array<std::optional<bool>, 12> tonicSharp_{};
    int sharps_ = 0;
    int flats_ = 0;
};

bool isBareB(const chords::Note& n) { return n.letter == 'B' && n.accidental == 0; }
// B flat written so in both notations: "Bb" or "A#".
bool isSignedBFlat(const chords::Note& n)
{
    return (n.letter == 'B' && n.accidental < 0) || (n.letter == 'A' && n.accidental > 0);
}

// How many notes the song writes otherwise than the key would: A# in F, Gb in B minor.
int misspelled(const AnalysedSong& song, const Reading& reading, chords::Key key)
{
    const chords::Name tonic = reading.tonic(key);
    int count = 0;
    auto check = [&](const chords::Note& n) {
        const chords::Name name = chords::nameOf(n, reading.notation());
        count += chords::inKey(name, key, tonic) != name;
    };
    forEachChord(song, [&](const chords::Chord& c) {
        check(c.root);
        if (c.bass)
            check(*c.bass);
    });
    return count;
}

// Whether a text without H means B flat by its B: read so, its chords fit a key better, counting
// against each reading the notes its key would write otherwise ("B D#m" is B major, not B flat).
bool bMeansBFlat(const AnalysedSong& song, const Reading& german, const Reading& international)
{
    constexpr int kMisspelling = 8;
    const chords::KeyFinder::Fit g = german.best();
    const chords::KeyFinder::Fit i = international.best();
    return g.score - kMisspelling * misspelled(song, german, g.key)
           > i.score - kMisspelling * misspelled(song, international, i.key);
}

} // namespace

Tonality TonalityOf(const AnalysedSong& song)
{
    Reading german(Notation::German);
    Reading international(Notation::International);
    bool bareB = false;
    bool signedBFlat = false;
    bool writesBb = false;
    forEachChord(song, [&](const chords::Chord& c) {
        bareB = bareB || isBareB(c.root) || (c.bass && isBareB(*c.bass));
        signedBFlat = signedBFlat || isSignedBFlat(c.root) || (c.bass && isSignedBFlat(*c.bass));
        writesBb = writesBb || (c.root.letter == 'B' && c.root.accidental < 0);
        german.add(c);
        if (!song.hNotation) // else read one way only
            international.add(c);
    });
    Tonality t;
    // A German text writes B flat one way, B; one that also writes Bb or A# means B natural by its B.
    if (song.hNotation || (bareB && !signedBFlat && bMeansBFlat(song, german, international)))
        t.notation = Notation::German;
    const Reading& reading = t.notation == Notation::German ? german : international;
    t.germanBFlatWithSign = t.notation == Notation::German && writesBb && !bareB;
    t.key = reading.best().key;
    t.tonic = reading.tonic(t.key);
    return t;
}

namespace {

std::string moved(const AnalysedSong& song, const chords::Move* move)
{
    std::size_t size = 0;
    for (const SongLine& line : song.lines)
        size += line.body.size() + line.lineBreak.size();
    std::string out;
    out.reserve(size + size / 8); // room for the signs a move adds
    for (const SongLine& line : song.lines) {
        const std::string_view body = line.body;
        if (move && line.holdsChordRow())
            chords::appendMovedChordLine(out, body, line.words, *move);
        else if (move && line.kind == LineKind::Inline)
            chords::appendMovedRange(out, body, 0, body.size(), line.bracketed, *move);
        else
            out.append(body);
        out.append(line.lineBreak);
    }
    return out;
}

// A German song moved to where it writes B flat as B and has no H: only its chords can tell the next
// reader what that B is.
bool bLeftToTheChords(const AnalysedSong& song, const chords::Move& move)
{
    bool plainB = false;
    bool h = false;
    auto look = [&](const chords::Note& n) {
        plainB = plainB || move(n) == "B";
        h = h || move(n) == "H";
    };
    forEachChord(song, [&](const chords::Chord& c) {
        look(c.root);
        if (c.bass)
            look(*c.bass);
    });
    return plainB && !h;
}

} // namespace

std::string Transpose(const AnalysedSong& song, int semitones)
{
    const int shift = (semitones % 12 + 12) % 12;
    if (shift == 0)
        return moved(song, nullptr);
    const Tonality t = TonalityOf(song);
    chords::Spelling spelling;
    spelling.notation = t.notation;
    spelling.germanBFlatWithSign = t.germanBFlatWithSign;
    spelling.from = t.key;
    spelling.tonic = t.tonic;
    const chords::Key target{(t.key.tonic + shift) % 12, t.key.minor};
    spelling.move = chords::intervalBetween(t.tonic, chords::tonicName(target, semitones > 0));
    const chords::Move move(spelling);
    std::string out = moved(song, &move);
    if (t.notation == Notation::German && !spelling.germanBFlatWithSign && bLeftToTheChords(song, move)
        && TonalityOf(Reanalysed(out, song)).notation != Notation::German) {
        // Its chords would read that B as B natural: B flat is written Bb there, right in both notations.
        spelling.germanBFlatWithSign = true;
        const chords::Move withSign(spelling);
        out = moved(song, &withSign);
    }
    return out;
}

std::string Transpose(std::string_view text, int semitones)
{
    if ((semitones % 12 + 12) % 12 == 0)
        return std::string(text);
    return Transpose(Analyse(text), semitones);
}

HeldSong::HeldSong(std::string text) : text_(std::make_shared<const std::string>(std::move(text)))
{
    song_ = Analyse(*text_);
}

HeldSong Moved(const AnalysedSong& song, int semitones)
{
    return HeldSong(Transpose(song, semitones), [&song](std::string_view text) { return Reanalysed(text, song); });
}

bool UsesHNotation(std::string_view text) { return TonalityOf(Analyse(text)).notation == Notation::German; }

} // namespace song
