#include "chords/shapes.h"

#include <algorithm>

namespace chords {

namespace {

struct KindInfo {
    Kind kind;
    std::string_view suffix;
    std::array<int, 5> tones; // above the root; -1 pads
    bool fifthOptional;
};

constexpr int kNone = -1;
constexpr std::array<KindInfo, 17> kInfo = {{
    {Kind::Major, "", {0, 4, 7, kNone, kNone}, false},
    {Kind::Minor, "m", {0, 3, 7, kNone, kNone}, false},
    {Kind::Seventh, "7", {0, 4, 7, 10, kNone}, true},
    {Kind::Minor7, "m7", {0, 3, 7, 10, kNone}, true},
    {Kind::Major7, "maj7", {0, 4, 7, 11, kNone}, true},
    {Kind::Sixth, "6", {0, 4, 7, 9, kNone}, true},
    {Kind::Minor6, "m6", {0, 3, 7, 9, kNone}, true},
    {Kind::Ninth, "9", {0, 4, 7, 10, 2}, true},
    {Kind::Add9, "add9", {0, 4, 7, 2, kNone}, true},
    {Kind::Sus2, "sus2", {0, 2, 7, kNone, kNone}, false},
    {Kind::Sus4, "sus4", {0, 5, 7, kNone, kNone}, false},
    {Kind::SevenSus4, "7sus4", {0, 5, 7, 10, kNone}, true},
    {Kind::Dim, "dim", {0, 3, 6, kNone, kNone}, false},
    {Kind::Dim7, "dim7", {0, 3, 6, 9, kNone}, false},
    {Kind::Aug, "aug", {0, 4, 8, kNone, kNone}, false},
    {Kind::Minor7Flat5, "m7b5", {0, 3, 6, 10, kNone}, false},
    {Kind::Power, "5", {0, 7, kNone, kNone, kNone}, false},
}};

const KindInfo& infoOf(Kind kind) { return kInfo[static_cast<size_t>(kind)]; }

// Other ways songs write the kinds; the usual ones are the suffixes above.
struct Alias {
    std::string_view suffix;
    Kind kind;
};
constexpr std::array<Alias, 17> kAliases = {{
    {"maj", Kind::Major}, {"M", Kind::Major}, {"min", Kind::Minor}, {"min7", Kind::Minor7},
    {"M7", Kind::Major7}, {"sus", Kind::Sus4}, {"7sus", Kind::SevenSus4}, {"\xB0", Kind::Dim},
    {"\xB0" "7", Kind::Dim7}, {"+", Kind::Aug}, {"+5", Kind::Aug}, {"#5", Kind::Aug}, {"5+", Kind::Aug},
    {"m7-5", Kind::Minor7Flat5}, {"m7/5-", Kind::Minor7Flat5}, {"m7(b5)", Kind::Minor7Flat5},
    {"min7b5", Kind::Minor7Flat5},
}};

std::optional<Kind> kindOfSuffix(std::string_view suffix)
{
    for (const KindInfo& k : kInfo)
        if (k.suffix == suffix)
            return k.kind;
    for (const Alias& a : kAliases)
        if (a.suffix == suffix)
            return a.kind;
    return std::nullopt;
}

constexpr int kStrings = 6;
constexpr int kHighestWindow = 12; // a shape never starts above the twelfth fret
constexpr int kOpenReach = 3;      // the highest fret of a shape with open strings

// What one chord's search looks for: the notes allowed and required, the bass, and how few strings do.
struct Wanted {
    std::array<bool, 12> allowed{};
    std::vector<int> required;
    int bass = 0;
    int minStrings = 4;
};

int pitchAt(int string, int fret) { return (kOpenStrings[static_cast<size_t>(string)] + fret) % 12; }

// Fingers for the fretted strings, with a barre only when four fingers are not enough; false when the
// hand cannot hold it.
bool finger(Shape& s)
{
    std::vector<int> fretted;
    for (int i = 0; i < kStrings; ++i)
        if (s.frets[static_cast<size_t>(i)] > 0)
            fretted.push_back(i);
    auto byFret = [&s](int a, int b) {
        const int fa = s.frets[static_cast<size_t>(a)], fb = s.frets[static_cast<size_t>(b)];
        return fa != fb ? fa < fb : a < b;
    };
    std::sort(fretted.begin(), fretted.end(), byFret);
    s.fingers.fill(0);
    if (fretted.size() <= 4) {
        int next = 1;
        for (int i : fretted)
            s.fingers[static_cast<size_t>(i)] = next++;
        return true;
    }
    const int low = *std::min_element(s.frets.begin(), s.frets.end(), [](int a, int b) {
        return (a > 0 ? a : 99) < (b > 0 ? b : 99);
    });
    int from = kStrings, to = -1;
    for (int i = 0; i < kStrings; ++i) {
        if (s.frets[static_cast<size_t>(i)] == low) {
            from = std::min(from, i);
            to = std::max(to, i);
        }
    }
    if (to <= from)
        return false;
    for (int i = 0; i < kStrings; ++i) {
        const int f = s.frets[static_cast<size_t>(i)];
        if (f == 0 || (i >= from && i <= to && f < low))
            return false; // an open string under or beside a barre, or a muted one under it
    }
    int next = 2;
    for (int i : fretted) {
        if (s.frets[static_cast<size_t>(i)] == low && i >= from && i <= to) {
            s.fingers[static_cast<size_t>(i)] = 1;
            continue;
        }
        if (next > 4)
            return false;
        s.fingers[static_cast<size_t>(i)] = next++;
    }
    s.barreFret = low;
    s.barreFrom = from;
    s.barreTo = to;
    return true;
}

// How hard a fingering is to play and read; the smallest wins.
int cost(const Shape& s, const Wanted& w)
{
    int lowest = kStrings, highest = -1, minFret = 99, maxFret = 0, open = 0, fingers = 0;
    for (int i = 0; i < kStrings; ++i) {
        const int f = s.frets[static_cast<size_t>(i)];
        if (f < 0)
            continue;
        lowest = std::min(lowest, i);
        highest = std::max(highest, i);
        if (f == 0) {
            ++open;
        } else {
            minFret = std::min(minFret, f);
            maxFret = std::max(maxFret, f);
        }
        fingers += s.fingers[static_cast<size_t>(i)] > 1 || (s.fingers[static_cast<size_t>(i)] == 1 && !s.Barre());
    }
    int inner = 0;
    for (int i = lowest; i <= highest; ++i)
        inner += s.frets[static_cast<size_t>(i)] < 0;
    const int sounding = highest - lowest + 1 - inner;
    int c = 0;
    c += s.Barre() ? 8 : 0;
    c += 12 * inner;
    c += w.minStrings > 3 ? 10 * (kStrings - 1 - highest) : 0; // a muted high string needs damping
    c += 3 * lowest;
    c += fingers + (fingers == 4 && !s.Barre() ? 1 : 0);
    c += maxFret == 0 ? 0 : minFret;
    if (maxFret - (minFret == 99 ? 0 : minFret) > 2)
        c += s.Barre() ? 3 : 4; // a stretch over four frets
    c -= open + sounding;
    return c;
}

bool soundsRight(const Shape& s, const Wanted& w, int& strings)
{
    std::array<bool, 12> heard{};
    strings = 0;
    int lowest = -1, inner = 0, gap = 0;
    for (int i = 0; i < kStrings; ++i) {
        const int f = s.frets[static_cast<size_t>(i)];
        if (f < 0) {
            gap += lowest >= 0;
            continue;
        }
        if (lowest < 0)
            lowest = i;
        inner += gap;
        gap = 0;
        heard[static_cast<size_t>(pitchAt(i, f))] = true;
        ++strings;
    }
    if (lowest < 0 || strings < w.minStrings || inner > 1)
        return false;
    // Open strings ring beside first-position shapes only.
    const bool open = std::find(s.frets.begin(), s.frets.end(), 0) != s.frets.end();
    if (open && *std::max_element(s.frets.begin(), s.frets.end()) > kOpenReach)
        return false;
    return std::all_of(w.required.begin(), w.required.end(), [&](int p) { return heard[static_cast<size_t>(p)]; });
}

std::optional<Shape> search(const Wanted& w)
{
    std::optional<Shape> best;
    int bestCost = 0;
    for (int window = 1; window <= kHighestWindow; ++window) {
        const bool openAllowed = window == 1;
        std::array<std::vector<int>, kStrings> options;
        for (int i = 0; i < kStrings; ++i) {
            options[static_cast<size_t>(i)].push_back(-1);
            if (openAllowed && w.allowed[static_cast<size_t>(pitchAt(i, 0))])
                options[static_cast<size_t>(i)].push_back(0);
            for (int f = window; f < window + kShapeFrets; ++f)
                if (w.allowed[static_cast<size_t>(pitchAt(i, f))])
                    options[static_cast<size_t>(i)].push_back(f);
        }
        Shape s;
        auto walk = [&](auto&& self, int string, bool sounding) -> void {
            if (string == kStrings) {
                int strings = 0;
                Shape candidate = s;
                if (!soundsRight(candidate, w, strings) || !finger(candidate))
                    return;
                const int c = cost(candidate, w);
                if (!best || c < bestCost) {
                    best = candidate;
                    bestCost = c;
                }
                return;
            }
            for (int f : options[static_cast<size_t>(string)]) {
                // The lowest string that sounds plays the bass.
                if (f >= 0 && !sounding && pitchAt(string, f) != w.bass)
                    continue;
                s.frets[static_cast<size_t>(string)] = f;
                self(self, string + 1, sounding || f >= 0);
            }
        };
        walk(walk, 0, false);
    }
    if (best) {
        const int maxFret = *std::max_element(best->frets.begin(), best->frets.end());
        int minFret = 99;
        for (int f : best->frets)
            if (f > 0)
                minFret = std::min(minFret, f);
        best->baseFret = maxFret <= kShapeFrets ? 1 : minFret;
    }
    return best;
}

} // namespace

std::string_view SuffixOf(Kind kind) { return infoOf(kind).suffix; }

Tones TonesOf(Kind kind)
{
    const KindInfo& info = infoOf(kind);
    Tones t;
    for (int tone : info.tones) {
        if (tone < 0)
            continue;
        (tone == 7 && info.fifthOptional ? t.optional : t.required).push_back(tone);
    }
    return t;
}

std::optional<ChordName> ReadChordName(std::string_view chord, Notation notation)
{
    const std::optional<std::vector<Word>> words = chordLineWords(chord);
    if (!words || words->size() != 1 || (*words)[0].chords.size() != 1)
        return std::nullopt;
    const Chord& c = (*words)[0].chords[0];
    if (c.begin != 0 || c.end != chord.size())
        return std::nullopt;
    const std::size_t suffixEnd = c.bass ? c.bass->begin - 1 : c.end;
    const std::optional<Kind> kind = kindOfSuffix(chord.substr(c.root.end, suffixEnd - c.root.end));
    if (!kind)
        return std::nullopt;
    ChordName name;
    name.root = pitchOf(nameOf(c.root, notation));
    name.kind = *kind;
    if (c.bass) {
        const int bass = pitchOf(nameOf(*c.bass, notation));
        if (bass != name.root)
            name.bass = bass;
    }
    return name;
}

std::optional<Shape> ShapeOf(const ChordName& chord)
{
    const Tones tones = TonesOf(chord.kind);
    Wanted w;
    for (int t : tones.required) {
        w.required.push_back((chord.root + t) % 12);
        w.allowed[static_cast<size_t>((chord.root + t) % 12)] = true;
    }
    for (int t : tones.optional)
        w.allowed[static_cast<size_t>((chord.root + t) % 12)] = true;
    w.minStrings = chord.kind == Kind::Power ? 3 : 4;
    w.bass = chord.root;
    if (chord.bass) {
        Wanted withBass = w;
        withBass.bass = *chord.bass;
        withBass.allowed[static_cast<size_t>(*chord.bass)] = true;
        if (std::optional<Shape> s = search(withBass))
            return s;
        std::optional<Shape> own = search(w);
        if (own)
            own->bassNoted = true;
        return own;
    }
    return search(w);
}

std::optional<Shape> ShapeOf(std::string_view chord, Notation notation)
{
    const std::optional<ChordName> name = ReadChordName(chord, notation);
    if (!name)
        return std::nullopt;
    return ShapeOf(*name);
}

std::vector<int> SoundingPitches(const Shape& shape)
{
    std::vector<int> out;
    for (int i = 0; i < kStrings; ++i)
        if (shape.frets[static_cast<size_t>(i)] >= 0)
            out.push_back(pitchAt(i, shape.frets[static_cast<size_t>(i)]));
    return out;
}

} // namespace chords
