/*
 * Finds a guitar fingering for a chord name. ReadChordName turns text into a root, a kind and an
 * optional bass; ShapeOf builds the notes a shape must and may sound; commonShape then either
 * moves a teacher's template up the neck or calls search, which tries every fret combination in a
 * window of frets. finger gives fingers and a barre and rejects shapes a hand cannot hold, while
 * cost and Standing choose among the shapes that pass. FretsText and SoundingPitches read a
 * finished shape back.
 */
#include "chords/shapes.h"

#include <algorithm>
#include <tuple>

namespace chords {

namespace {

// One row per kind: the suffix written for it, its tones in semitones above the root, and whether
// a shape may leave out the fifth.
struct KindInfo {
    Kind kind;
    std::string_view suffix;
    std::array<int, 5> tones; // above the root; -1 pads
    bool fifthOptional;
};

constexpr int kNone = -1;
// infoOf indexes this table by the kind's value, so the rows must stand in the same order as
// Kind's enumerators.
constexpr std::array<KindInfo, 21> kInfo = {{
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
    {Kind::SevenSharp5, "7#5", {0, 4, 8, 10, kNone}, false},
    {Kind::SixNine, "6/9", {0, 4, 7, 9, 2}, true},
    {Kind::Major9, "maj9", {0, 4, 7, 11, 2}, true},
    {Kind::Minor9, "m9", {0, 3, 7, 10, 2}, true},
}};

const KindInfo& infoOf(Kind kind) { return kInfo[static_cast<size_t>(kind)]; }

// Other ways songs write the kinds; the usual ones are the suffixes above.
struct Alias {
    std::string_view suffix;
    Kind kind;
};
// Further exact spellings of the kinds; each entry is compared as a whole suffix, so every variant
// needs its own row.
constexpr std::array<Alias, 31> kAliases = {{
    {"maj", Kind::Major}, {"M", Kind::Major}, {"min", Kind::Minor}, {"min7", Kind::Minor7},
    {"M7", Kind::Major7}, {"sus", Kind::Sus4}, {"7sus", Kind::SevenSus4}, {"\xB0", Kind::Dim},
    {"\xB0" "7", Kind::Dim7}, {"+", Kind::Aug}, {"+5", Kind::Aug}, {"#5", Kind::Aug}, {"5+", Kind::Aug},
    {"m7-5", Kind::Minor7Flat5}, {"m7/5-", Kind::Minor7Flat5}, {"m7(b5)", Kind::Minor7Flat5},
    {"min7b5", Kind::Minor7Flat5},
    // The older notation: "E7/9" is E9, "C7+" an augmented seventh.
    {"7/9", Kind::Ninth}, {"7+", Kind::SevenSharp5}, {"7/5+", Kind::SevenSharp5}, {"7+5", Kind::SevenSharp5},
    {"+7", Kind::SevenSharp5}, {"aug7", Kind::SevenSharp5}, {"7(#5)", Kind::SevenSharp5},
    {"69", Kind::SixNine}, {"6add9", Kind::SixNine}, {"M9", Kind::Major9}, {"maj7/9", Kind::Major9},
    {"min9", Kind::Minor9}, {"m7/9", Kind::Minor9}, {"m7(9)", Kind::Minor9},
}};

// The suffix must match byte for byte. The table's own suffixes are tried before the aliases, and
// the empty suffix matches Major. An unknown spelling gives nothing, and ReadChordName then
// rejects the chord.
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
    // allowed: pitch classes a sounding string may play; required: pitch classes that must all be
    // heard; bass: the pitch class the lowest sounding string must play.
    std::array<bool, 12> allowed{};
    std::vector<int> required;
    int bass = 0;
    // Lowered to three for power chords; cost charges muted high strings only when this is above
    // three.
    int minStrings = 4;
};

// The open string's pitch plus the fret, mod 12.
int pitchAt(int string, int fret) { return (kOpenStrings[static_cast<size_t>(string)] + fret) % 12; }

// Fingers for the fretted strings, with the index across several strings only when four fingers are not
// enough. `partial` lets one finger also hold the highest fret's neighbouring strings (the ring finger of
// x13331, x13333). False when the hand cannot hold it.
bool finger(Shape& s, bool partial = false)
{
    // Strings are sorted by fret, then from low string to high, so the lowest fret takes finger 1
    // and finger numbers rise with the fret.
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
    s.barreFret = s.barreFrom = s.barreTo = 0;
    // With up to four fretted strings each gets its own finger in that order and there is no
    // barre: in x32010 the strings at frets 1, 2 and 3 get fingers 1, 2 and 3.
    if (fretted.size() <= 4) {
        int next = 1;
        for (int i : fretted)
            s.fingers[static_cast<size_t>(i)] = next++;
        return true;
    }
    // With five or six fretted strings, the index lies across every string from the lowest to the
    // highest that sit at the lowest fret.
    const int low = s.frets[static_cast<size_t>(fretted.front())];
    int from = kStrings, to = -1;
    for (int i = 0; i < kStrings; ++i) {
        if (s.frets[static_cast<size_t>(i)] == low) {
            from = std::min(from, i);
            to = std::max(to, i);
        }
    }
    // A single string at the lowest fret makes no barre; only partial placing goes on, with the
    // index on that one string.
    if (to <= from && !partial)
        return false;
    for (int i = from; i <= to; ++i)
        if (s.frets[static_cast<size_t>(i)] < low)
            return false; // an open or muted string under the barre
    // Any open string fails here, whether it lies under the barre's span or beside it.
    if (std::find(s.frets.begin(), s.frets.end(), 0) != s.frets.end())
        return false; // an open string beside a barre

    // rest keeps the byFret order, so its last entry holds the highest fret.
    std::vector<int> rest;
    for (int i : fretted) {
        if (s.frets[static_cast<size_t>(i)] == low && i >= from && i <= to)
            s.fingers[static_cast<size_t>(i)] = 1;
        else
            rest.push_back(i);
    }
    // The highest fret's strings under one finger when they lie side by side.
    int runFrom = kStrings, runTo = -1;
    // Only with partial and more than three strings left: the strings at the highest fret must
    // form one unbroken run of at least two. In x13333 the index holds string 1 alone and the ring
    // finger holds the four strings at fret 3.
    if (rest.size() > 3 && partial) {
        const int high = s.frets[static_cast<size_t>(rest.back())];
        for (int i : rest)
            if (s.frets[static_cast<size_t>(i)] == high) {
                runFrom = std::min(runFrom, i);
                runTo = std::max(runTo, i);
            }
        for (int i = runFrom; i <= runTo; ++i)
            if (s.frets[static_cast<size_t>(i)] != high)
                return false;
        if (runTo <= runFrom)
            return false;
    }
    // Fingers 2 to 4 take the remaining strings, one each; needing a fifth finger fails.
    int next = 2;
    for (int i : rest) {
        if (i >= runFrom && i <= runTo)
            continue;
        if (next > 4)
            return false;
        s.fingers[static_cast<size_t>(i)] = next++;
    }
    if (runTo > runFrom) {
        // The run takes the ring finger, or the little finger when fingers 2 and 3 are already
        // used.
        const int runFinger = std::max(3, next);
        if (runFinger > 4)
            return false;
        for (int i = runFrom; i <= runTo; ++i)
            s.fingers[static_cast<size_t>(i)] = runFinger;
    }
    // Only one barre is recorded: the index's when it covers two or more strings, otherwise the
    // run's.
    if (to > from) {
        s.barreFret = low;
        s.barreFrom = from;
        s.barreTo = to;
    } else if (runTo > runFrom) {
        s.barreFret = s.frets[static_cast<size_t>(runFrom)];
        s.barreFrom = runFrom;
        s.barreTo = runTo;
    }
    return true;
}

// How hard a fingering is to play and read; the smallest wins.
int cost(const Shape& s, const Wanted& w)
{
    // Lower is better. For x32010 with the fingers from finger: the lowest string at index 1 adds
    // 3, three fingered strings add 3 and the lowest fret adds 1; two open and five sounding
    // strings take off 7, giving a cost of 0.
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
        // This counts strings, not fingers: each string under fingers 2 to 4, and a string under
        // finger 1 only when there is no barre, so every string of a run counts.
        fingers += s.fingers[static_cast<size_t>(i)] > 1 || (s.fingers[static_cast<size_t>(i)] == 1 && !s.Barre());
    }
    // Muted strings between the lowest and the highest sounding string; each costs 12.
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
    // With no fretted string, minFret stays 99 and counts as 0 here, so the span is 0.
    if (maxFret - (minFret == 99 ? 0 : minFret) > 2)
        c += s.Barre() ? 3 : 4; // a stretch over four frets
    // Open and sounding strings lower the cost, so among otherwise equal shapes the fuller and
    // more open one wins.
    c -= open + sounding;
    return c;
}

// Requires at least minStrings sounding strings, at most one muted string between sounding ones,
// open strings only when no fret is above kOpenReach, and every required pitch; strings receives
// the count of sounding strings. Allowed pitches are not checked here because search offers only
// allowed frets.
bool soundsRight(const Shape& s, const Wanted& w, int& strings)
{
    std::array<bool, 12> heard{};
    strings = 0;
    int lowest = -1, inner = 0, gap = 0;
    for (int i = 0; i < kStrings; ++i) {
        const int f = s.frets[static_cast<size_t>(i)];
        if (f < 0) {
            // A muted string becomes a gap only after the first sounding string, and counts as
            // inner only once a later string sounds, so muted top strings are never inner.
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

// Where a shape sits from its base fret.
void setBaseFret(Shape& s)
{
    const int maxFret = *std::max_element(s.frets.begin(), s.frets.end());
    int minFret = 99;
    for (int f : s.frets)
        if (f > 0)
            minFret = std::min(minFret, f);
    // A shape that fits within the first kShapeFrets frets is shown from fret 1; otherwise it is
    // shown from its lowest fretted fret.
    s.baseFret = maxFret <= kShapeFrets ? 1 : minFret;
}

std::optional<Shape> search(const Wanted& w)
{
    std::optional<Shape> best;
    int bestCost = 0;
    // For each string, a window offers muted, open (first window only, when the open pitch is
    // allowed) and each allowed fret among the kShapeFrets frets from the window. Windows overlap,
    // so a shape can come up more than once; the strict c < bestCost keeps the first shape found
    // among equal costs.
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
        // Walks the strings from low to high through every combination of options. Each complete
        // shape must sound right and take fingers without partial placing.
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
            // Muted is tried first on each string. Until some string sounds, a fretted or open
            // string must play the bass pitch, so the lowest sounding note is the bass.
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
    // Only the winning shape gets its base fret.
    if (best)
        setBaseFret(*best);
    return best;
}

// The shapes teachers show, as the open chord each is named after: an E-, A-, C- or D-shape moves up the
// neck with the index finger in place of the nut; an Open one is played where it stands only.
enum class Family : unsigned char { E, A, C, D, Open };

// A template is a shape at the open position, and its lowest sounding string gives the root it is
// placed by. placed moves every string that sounds by the same number of frets.
struct Template {
    Kind kind;
    Family family;
    std::string_view frets; // low E first; x muted
};

// The order matters: a template's 1-based place here breaks ties between shapes equal in rank,
// lowest fret and fingers.
constexpr Template kTemplates[] = {
    {Kind::Major, Family::E, "022100"}, {Kind::Major, Family::A, "x02220"}, {Kind::Major, Family::C, "x32010"},
    {Kind::Major, Family::D, "xx0232"}, {Kind::Major, Family::Open, "320003"},
    {Kind::Minor, Family::E, "022000"}, {Kind::Minor, Family::A, "x02210"}, {Kind::Minor, Family::D, "xx0231"},
    {Kind::Seventh, Family::E, "020100"}, {Kind::Seventh, Family::A, "x02020"}, {Kind::Seventh, Family::C, "x32310"},
    {Kind::Seventh, Family::D, "xx0212"}, {Kind::Seventh, Family::Open, "320001"},
    {Kind::Seventh, Family::Open, "x21202"},
    {Kind::Minor7, Family::E, "020000"}, {Kind::Minor7, Family::E, "022030"}, {Kind::Minor7, Family::A, "x02010"},
    {Kind::Minor7, Family::D, "xx0211"}, {Kind::Minor7, Family::Open, "x20202"},
    {Kind::Major7, Family::E, "021100"}, {Kind::Major7, Family::A, "x02120"}, {Kind::Major7, Family::C, "x32000"},
    {Kind::Major7, Family::D, "xx0222"}, {Kind::Major7, Family::Open, "320002"},
    {Kind::Major7, Family::Open, "xx3210"},
    {Kind::Sixth, Family::E, "022120"}, {Kind::Sixth, Family::A, "x02222"}, {Kind::Sixth, Family::C, "x32210"},
    {Kind::Sixth, Family::D, "xx0202"}, {Kind::Sixth, Family::Open, "320000"}, {Kind::Sixth, Family::Open, "xx3231"},
    {Kind::Minor6, Family::E, "022020"}, {Kind::Minor6, Family::A, "x02212"}, {Kind::Minor6, Family::D, "xx0201"},
    {Kind::Ninth, Family::E, "020102"}, {Kind::Ninth, Family::C, "x3233x"},
    {Kind::Add9, Family::C, "x32030"}, {Kind::Add9, Family::Open, "x02420"},
    {Kind::Sus2, Family::A, "x02200"}, {Kind::Sus2, Family::D, "xx0230"}, {Kind::Sus2, Family::Open, "024400"},
    {Kind::Sus4, Family::E, "022200"}, {Kind::Sus4, Family::A, "x02230"}, {Kind::Sus4, Family::D, "xx0233"},
    {Kind::SevenSus4, Family::E, "020200"}, {Kind::SevenSus4, Family::A, "x02030"},
    {Kind::SevenSus4, Family::D, "xx0213"},
    {Kind::Dim, Family::E, "0120xx"}, {Kind::Dim, Family::A, "x0121x"}, {Kind::Dim, Family::D, "xx0131"},
    {Kind::Dim7, Family::A, "x01212"}, {Kind::Dim7, Family::D, "xx0101"}, {Kind::Dim7, Family::Open, "012020"},
    {Kind::Aug, Family::E, "032110"}, {Kind::Aug, Family::A, "x0322x"}, {Kind::Aug, Family::C, "x3211x"},
    {Kind::Aug, Family::D, "xx0332"},
    {Kind::Minor7Flat5, Family::A, "x0101x"}, {Kind::Minor7Flat5, Family::D, "xx0111"},
    {Kind::Power, Family::E, "022xxx"}, {Kind::Power, Family::A, "x022xx"},
    {Kind::SevenSharp5, Family::E, "030110"}, {Kind::SevenSharp5, Family::A, "x03021"},
    {Kind::SixNine, Family::C, "x32233"}, {Kind::SixNine, Family::Open, "x04422"},
    {Kind::Major9, Family::C, "x30000"},
    {Kind::Minor9, Family::E, "020002"}, {Kind::Minor9, Family::C, "x3133x"},
};

constexpr int kHighestCommon = 7;   // a movable shape higher than this comes after those found fret by fret
constexpr int kHighestFret = 15;

// How a candidate ranks: its kind of shape first, then its fingers and position.
struct Standing {
    // rank 0 is a template at its open position; 1 an E or A shape moved up to kHighestCommon
    // frets; 2 a C or D shape moved as far; 3 a shape moved further or found by search. order is
    // the template's place, or 0 for search.
    int rank = 0;
    int first = 0;
    int second = 0;
    int order = 0;
    bool operator<(const Standing& o) const
    {
        return std::tie(rank, first, second, order) < std::tie(o.rank, o.first, o.second, o.order);
    }
};

// Counts distinct fingers 1 to 4, so a barre or a run counts once; finger values run 0 to 4,
// matching the size of used.
int fingersUsed(const Shape& s)
{
    std::array<bool, 5> used{};
    for (int f : s.fingers)
        used[static_cast<size_t>(f)] = true;
    return static_cast<int>(std::count(used.begin() + 1, used.end(), true));
}

// The lowest fretted fret, or 0 for a shape with only open and muted strings.
int lowestFret(const Shape& s)
{
    int low = 99;
    for (int f : s.frets)
        if (f > 0)
            low = std::min(low, f);
    return low == 99 ? 0 : low;
}

Standing standingOf(int rank, const Shape& s, int order)
{
    // Open shapes by their fingers; the others by their position first, a barre at the second fret
    // before one at the seventh with a finger less.
    return rank == 0 ? Standing{rank, fingersUsed(s), lowestFret(s), order}
                     : Standing{rank, lowestFret(s), fingersUsed(s), order};
}

// A template moved to the chord, if it sounds the chord and a hand can hold it.
std::optional<Shape> placed(const Template& t, const Wanted& w, int& shift)
{
    // 'x' becomes -1 and a digit its value; lowest is the first sounding string, whose pitch is
    // the template's root.
    std::array<int, 6> open{};
    int lowest = -1;
    for (int i = 0; i < kStrings; ++i) {
        const char c = t.frets[static_cast<size_t>(i)];
        open[static_cast<size_t>(i)] = c == 'x' ? -1 : c - '0';
        if (lowest < 0 && c != 'x')
            lowest = i;
    }
    const int root = pitchAt(lowest, open[static_cast<size_t>(lowest)]);
    // The frets to move so that the lowest string plays the wanted bass, from 0 to 11: a bass of 2
    // over a template root of 4 gives (-2 + 12) % 12 = 10.
    shift = ((w.bass - root) % 12 + 12) % 12;
    if (shift != 0 && t.family == Family::Open)
        return std::nullopt;
    Shape s;
    int high = 0, low = 99;
    for (int i = 0; i < kStrings; ++i) {
        const int f = open[static_cast<size_t>(i)];
        s.frets[static_cast<size_t>(i)] = f < 0 ? -1 : f + shift;
        if (s.frets[static_cast<size_t>(i)] > 0) {
            high = std::max(high, s.frets[static_cast<size_t>(i)]);
            low = std::min(low, s.frets[static_cast<size_t>(i)]);
        }
    }
    // Fails above kHighestFret, or when the fretted strings span kShapeFrets frets or more.
    if (high > kHighestFret || (high > 0 && high - low >= kShapeFrets))
        return std::nullopt;
    std::array<bool, 12> heard{};
    int strings = 0, last = -1;
    for (int i = 0; i < kStrings; ++i) {
        const int f = s.frets[static_cast<size_t>(i)];
        if (f < 0)
            continue;
        // Stricter than search: no muted string may lie between sounding ones, and every sounding
        // pitch must be allowed.
        if (last >= 0 && last + 1 != i)
            return std::nullopt; // a muted string between sounding ones
        last = i;
        const int p = pitchAt(i, f);
        if (!w.allowed[static_cast<size_t>(p)])
            return std::nullopt;
        heard[static_cast<size_t>(p)] = true;
        ++strings;
    }
    // Only templates may use partial fingering, where one finger holds a run at the highest fret.
    if (strings < w.minStrings
        || !std::all_of(w.required.begin(), w.required.end(), [&](int p) { return heard[static_cast<size_t>(p)]; })
        || !finger(s, true))
        return std::nullopt;
    setBaseFret(s);
    return s;
}

// The teacher's shape of a chord without a bass of its own; found fret by fret where none fits.
std::optional<Shape> commonShape(Kind kind, const Wanted& w)
{
    // Each template of the kind is placed on the bass, and the lowest Standing wins.
    std::optional<Shape> best;
    Standing bestStanding;
    auto consider = [&](const Shape& s, Standing st) {
        if (!best || st < bestStanding) {
            best = s;
            bestStanding = st;
        }
    };
    int order = 0;
    for (const Template& t : kTemplates) {
        ++order;
        if (t.kind != kind)
            continue;
        int shift = 0;
        const std::optional<Shape> s = placed(t, w, shift);
        if (!s)
            continue;
        const bool eOrA = t.family == Family::E || t.family == Family::A;
        // An A-shape moved 5 frets ranks 1, so it beats a D-shape moved by any amount.
        const int rank = shift == 0 ? 0 : shift > kHighestCommon ? 3 : eOrA ? 1 : 2;
        consider(*s, standingOf(rank, *s, order));
    }
    // Search runs only when no template fits or the best one is moved beyond kHighestCommon. Its
    // shape ranks 3 with order 0, so it beats a rank-3 template only at a lower fret, or with
    // fewer fingers at the same lowest fret, or when both are equal.
    if (!best || bestStanding.rank == 3)
        if (std::optional<Shape> found = search(w))
            consider(*found, standingOf(3, *found, 0));
    return best;
}

} // namespace

// The kind's main suffix, which is empty for Major.
std::string_view SuffixOf(Kind kind) { return infoOf(kind).suffix; }

Tones TonesOf(Kind kind)
{
    // Padding is dropped, and the fifth is optional only where the row allows it: Seventh gives
    // required 0, 4 and 10, and optional 7.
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
    // The text must be one word holding one chord that covers all of it, so "Am G", a repeat note
    // or trailing bytes give nothing.
    const std::optional<std::vector<Word>> words = chordLineWords(chord);
    if (!words || words->size() != 1 || (*words)[0].chords.size() != 1)
        return std::nullopt;
    const Chord& c = (*words)[0].chords[0];
    if (c.begin != 0 || c.end != chord.size())
        return std::nullopt;
    // The suffix lies between the root and the bass, without the one byte just before the bass:
    // "Am7/G" gives "m7".
    const std::size_t suffixEnd = c.bass ? c.bass->begin - 1 : c.end;
    const std::optional<Kind> kind = kindOfSuffix(chord.substr(c.root.end, suffixEnd - c.root.end));
    if (!kind)
        return std::nullopt;
    ChordName name;
    // Read in the given notation: in German, H is pitch 11 and B is pitch 10.
    name.root = pitchOf(nameOf(c.root, notation));
    name.kind = *kind;
    if (c.bass) {
        const int bass = pitchOf(nameOf(*c.bass, notation));
        // A bass equal to the root is dropped, so "C/C" reads as C.
        if (bass != name.root)
            name.bass = bass;
    }
    return name;
}

std::optional<Shape> ShapeOf(const ChordName& chord)
{
    const Tones tones = TonesOf(chord.kind);
    // Every tone is the root plus its offset, mod 12: for root 9 a fifth of 7 gives pitch 4.
    Wanted w;
    for (int t : tones.required) {
        w.required.push_back((chord.root + t) % 12);
        w.allowed[static_cast<size_t>((chord.root + t) % 12)] = true;
    }
    for (int t : tones.optional)
        w.allowed[static_cast<size_t>((chord.root + t) % 12)] = true;
    // Only power chords may sound on three strings.
    w.minStrings = chord.kind == Kind::Power ? 3 : 4;
    w.bass = chord.root;
    // With its own bass, the chord is looked for by search alone, with that bass allowed and as
    // its lowest note. If search finds nothing, the chord's usual shape without that bass is
    // returned, marked bassNoted.
    if (chord.bass) {
        Wanted withBass = w;
        withBass.bass = *chord.bass;
        withBass.allowed[static_cast<size_t>(*chord.bass)] = true;
        if (std::optional<Shape> s = search(withBass))
            return s;
        std::optional<Shape> own = commonShape(chord.kind, w);
        if (own)
            own->bassNoted = true;
        return own;
    }
    return commonShape(chord.kind, w);
}

// Nothing when the text is not a single chord with a known suffix.
std::optional<Shape> ShapeOf(std::string_view chord, Notation notation)
{
    const std::optional<ChordName> name = ReadChordName(chord, notation);
    if (!name)
        return std::nullopt;
    return ShapeOf(*name);
}

std::string FretsText(const Shape& shape)
{
    // Frets above 9 take two digits, so every fret is then set off by '-': x32010 stays "x32010",
    // while frets {-1,10,12,12,11,-1} give "x-10-12-12-11-x".
    const bool high = *std::max_element(shape.frets.begin(), shape.frets.end()) > 9;
    std::string out;
    for (int f : shape.frets) {
        if (high && !out.empty())
            out += '-';
        out += f < 0 ? std::string("x") : std::to_string(f);
    }
    return out;
}

std::vector<int> SoundingPitches(const Shape& shape)
{
    // Pitch classes of the sounding strings, low string first; muted strings give none, and a
    // pitch that sounds twice appears twice.
    std::vector<int> out;
    for (int i = 0; i < kStrings; ++i)
        if (shape.frets[static_cast<size_t>(i)] >= 0)
            out.push_back(pitchAt(i, shape.frets[static_cast<size_t>(i)]));
    return out;
}

} // namespace chords
