#include "chords/chords.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace chords {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The Latin letter a root byte stands for, 0 when it is none; look-alikes are the Cyrillic А В С Е Н.
char noteLetter(unsigned char c, bool lookAlikes)
{
    if (c >= 'A' && c <= 'H')
        return static_cast<char>(c);
    if (!lookAlikes)
        return 0;
    switch (c) {
    case 0xC0: return 'A';
    case 0xC2: return 'B';
    case 0xD1: return 'C';
    case 0xC5: return 'E';
    case 0xCD: return 'H';
    default: return 0;
    }
}

bool isSpace(unsigned char c) { return c <= 0x20 || c == 0xA0; }

// Marks that may stand between and around chords in a chord line; 0x85, 0x96 and 0x97 are the ellipsis
// and the two dashes of code page 1251.
bool isMark(unsigned char c)
{
    switch (c) {
    case '|': case ':': case '%': case '(': case ')': case '-': case '/': case '.': case ',':
    case 0x85: case 0x96: case 0x97:
        return true;
    default:
        return false;
    }
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// x, X and the Cyrillic х, Х of repeat counts such as "x2", "2x", "х3".
bool isTimes(unsigned char c) { return c == 'x' || c == 'X' || c == 0xF5 || c == 0xD5; }

// Small Cyrillic letters for the words of a repeat note, which may be written in capitals.
unsigned char lowerCyrillic(unsigned char c)
{
    return c >= 0xC0 && c <= 0xDF ? static_cast<unsigned char>(c + 0x20) : c;
}

class Parser {
public:
    Parser(std::string_view s, std::size_t pos) : s_(s), q_(pos) {}

    std::size_t pos() const { return q_; }

    bool eat(std::string_view w)
    {
        if (q_ < s_.size() && s_[q_] == w.front() && s_.substr(q_).starts_with(w)) {
            q_ += w.size();
            return true;
        }
        return false;
    }

    template <std::size_t N>
    bool eatAny(const std::array<std::string_view, N>& words)
    {
        for (std::string_view w : words)
            if (eat(w))
                return true;
        return false;
    }

    std::optional<Note> note(bool lookAlikes)
    {
        if (q_ >= s_.size())
            return std::nullopt;
        Note n;
        n.begin = q_;
        n.letter = noteLetter(static_cast<unsigned char>(s_[q_]), lookAlikes);
        if (!n.letter)
            return std::nullopt;
        ++q_;
        if (eat("#"))
            n.accidental = 1;
        else if (eat("b"))
            n.accidental = -1;
        n.end = q_;
        return n;
    }

    // The extensions that may follow a quality, in any order after the first number: "7b9", "m7b5", "add9".
    bool alteration()
    {
        if (q_ >= s_.size())
            return false;
        switch (s_[q_]) {
        case 'a': case 'b': case '#': case '-': case '+':
            break;
        default:
            return false;
        }
        static constexpr std::array<std::string_view, 13> kAlterations = {
            "add13", "add11", "add9", "add4", "add2", "b13", "#11", "b5", "#5", "b9", "#9", "-5", "+5"};
        return eatAny(kAlterations);
    }

    bool number()
    {
        static constexpr std::array<std::string_view, 8> kNumbers = {"13", "11", "9", "7", "6", "5", "4", "2"};
        if (q_ >= s_.size() || !isDigit(static_cast<unsigned char>(s_[q_])))
            return false;
        if (eat("6")) {
            if (!eat("/9"))
                eat("9");
            return true;
        }
        return eatAny(kNumbers);
    }

    // The older notation's raised or lowered step right after a number: the "+" of "D7+", the "-" of
    // "7/5-". Not when a chord follows, as in "Am7-C".
    bool sign()
    {
        if (q_ == 0 || q_ >= s_.size() || (s_[q_] != '+' && s_[q_] != '-')
            || !isDigit(static_cast<unsigned char>(s_[q_ - 1])))
            return false;
        if (q_ + 1 < s_.size()) {
            const auto next = static_cast<unsigned char>(s_[q_ + 1]);
            if (!isSpace(next) && !isMark(next))
                return false;
        }
        ++q_;
        return true;
    }

    // The older notation's added or altered step after a slash: "E7/9", "Hm7/5-", "Esus4/9". A slash
    // followed by a note is a bass instead.
    bool addedStep()
    {
        const std::size_t start = q_;
        if (!eat("/"))
            return false;
        static constexpr std::array<std::string_view, 8> kSteps = {"13", "11", "9", "7", "6", "5", "4", "2"};
        if (!eatAny(kSteps)) {
            q_ = start;
            return false;
        }
        sign();
        return true;
    }

    // "(b9)", "(add9)", "(maj7)", "(9,11)": taken whole or not at all.
    bool parenthesised()
    {
        const std::size_t start = q_;
        if (!eat("("))
            return false;
        int items = 0;
        for (;;) {
            if (eat("maj") || eat("M")) {
                if (!number()) {
                    q_ = start;
                    return false;
                }
                ++items;
            } else if (alteration() || number() || eat("sus4") || eat("sus2")) {
                ++items;
            } else {
                break;
            }
            eat(",");
        }
        if (items == 0 || !eat(")")) {
            q_ = start;
            return false;
        }
        return true;
    }

    std::optional<Chord> chord(bool lookAlikes)
    {
        Chord c;
        c.begin = q_;
        std::optional<Note> root = note(lookAlikes);
        if (!root)
            return std::nullopt;
        c.root = *root;
        if (eat("maj")) {
        } else if (eat("min")) {
            c.quality = Quality::Minor;
        } else if (eat("dim") || eat("\xB0")) {
            c.quality = Quality::Diminished;
        } else if (eat("aug")) {
        } else if (eat("m")) {
            c.quality = Quality::Minor;
            if (!eat("maj"))
                eat("M");
        } else if (eat("M") || eat("+")) {
        }
        number();
        sign();
        if (!eat("sus4") && !eat("sus2"))
            eat("sus");
        while (alteration() || parenthesised() || addedStep() || sign()) {
        }
        if (c.quality == Quality::Minor && flatFifth(c.root.end, q_))
            c.quality = Quality::Diminished; // m7b5 is the half-diminished chord of the seventh step
        if (q_ < s_.size() && s_[q_] == '/') {
            const std::size_t slash = q_;
            ++q_;
            c.bass = note(lookAlikes);
            if (!c.bass)
                q_ = slash;
        }
        c.end = q_;
        return c;
    }

    // A repeat note "x2", "2x", "х3", "2р.", "2 раза", "3 раз" ending where a mark, a blank or the line does.
    bool repeatCount()
    {
        const std::size_t start = q_;
        auto digits = [this] {
            const std::size_t from = q_;
            while (q_ < s_.size() && isDigit(static_cast<unsigned char>(s_[q_])))
                ++q_;
            return q_ > from;
        };
        auto times = [this] {
            if (q_ < s_.size() && isTimes(static_cast<unsigned char>(s_[q_]))) {
                ++q_;
                return true;
            }
            return false;
        };
        auto word = [this](std::string_view lower) { // "раза", "раз", "р" in 1251
            if (s_.size() - q_ < lower.size())
                return false;
            for (std::size_t i = 0; i < lower.size(); ++i)
                if (lowerCyrillic(static_cast<unsigned char>(s_[q_ + i])) != static_cast<unsigned char>(lower[i]))
                    return false;
            q_ += lower.size();
            return true;
        };
        auto timesWord = [&] {
            const std::size_t after = q_;
            if (q_ < s_.size() && s_[q_] == ' ')
                ++q_;
            if (word("\xF0\xE0\xE7\xE0") || word("\xF0\xE0\xE7") || word("\xF0"))
                return true;
            q_ = after;
            return false;
        };
        if (times() && digits() && atPieceEnd())
            return true;
        q_ = start;
        if (digits() && (times() || timesWord()) && atPieceEnd())
            return true;
        q_ = start;
        return false;
    }

    bool atPieceEnd() const
    {
        if (q_ >= s_.size())
            return true;
        const auto c = static_cast<unsigned char>(s_[q_]);
        return isMark(c) || isSpace(c);
    }

private:
    // A lowered fifth among the chord's extensions: "b5", "-5", "5-".
    bool flatFifth(std::size_t from, std::size_t to) const
    {
        for (std::size_t i = from; i + 1 < to; ++i)
            if ((s_[i + 1] == '5' && (s_[i] == 'b' || s_[i] == '-')) || (s_[i] == '5' && s_[i + 1] == '-'))
                return true;
        return false;
    }

    std::string_view s_;
    std::size_t q_;
};

// Walks a line from `from` piece by piece: `onChord` for each chord, then `onWord(begin, end)` for each
// blank-separated word (a repeat note such as "2 раза" is one word). True for a chord line; what the
// callbacks were handed before a lyric word turned up is to be thrown away.
template <typename OnChord, typename OnWord>
bool scanChordLine(std::string_view line, std::size_t from, OnChord&& onChord, OnWord&& onWord)
{
    bool anyChord = false;
    std::size_t p = from;
    while (p < line.size()) {
        if (isSpace(static_cast<unsigned char>(line[p]))) {
            ++p;
            continue;
        }
        const std::size_t begin = p;
        while (p < line.size() && !isSpace(static_cast<unsigned char>(line[p]))) {
            const auto c = static_cast<unsigned char>(line[p]);
            if (isMark(c)) {
                ++p;
                continue;
            }
            if (isDigit(c) || isTimes(c)) {
                Parser count(line, p);
                if (count.repeatCount()) {
                    p = count.pos();
                    continue;
                }
            }
            const bool bracket = c == '[';
            Parser parser(line, p + bracket);
            const std::optional<Chord> chord = parser.chord(true);
            if (!chord || (bracket && !parser.eat("]")) || !parser.atPieceEnd())
                return false;
            anyChord = true;
            onChord(*chord);
            p = parser.pos();
        }
        onWord(begin, p);
    }
    return anyChord;
}

std::string_view withoutCr(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

} // namespace

std::optional<std::vector<Word>> chordLineWords(std::string_view line, std::size_t from)
{
    std::vector<Word> words;
    std::vector<Chord> chords;
    const bool chordLine = scanChordLine(
        line, from, [&chords](const Chord& c) { chords.push_back(c); },
        [&](std::size_t begin, std::size_t end) {
            words.push_back(Word{begin, end, std::move(chords)});
            chords.clear();
        });
    if (!chordLine)
        return std::nullopt;
    return words;
}

std::vector<Chord> bracketChords(std::string_view line)
{
    std::vector<Chord> found;
    for (std::size_t p = line.find('['); p != npos; p = line.find('[', p + 1)) {
        Parser parser(line, p + 1);
        std::optional<Chord> chord = parser.chord(false);
        if (chord && parser.eat("]"))
            found.push_back(*chord);
    }
    return found;
}

std::vector<Token> tokensOf(std::string_view line, const std::vector<Chord>& chords)
{
    std::vector<Token> tokens;
    tokens.reserve(chords.size());
    for (const Chord& c : chords)
        tokens.push_back(Token{c.begin, std::string(line.substr(c.begin, c.end - c.begin))});
    return tokens;
}

bool isChord(std::string_view word)
{
    Parser parser(word, 0);
    const std::optional<Chord> chord = parser.chord(true);
    return chord && parser.pos() == word.size();
}

bool isChordLine(std::string_view line)
{
    return scanChordLine(withoutCr(line), 0, [](const Chord&) {}, [](std::size_t, std::size_t) {});
}

std::vector<Token> chordTokens(std::string_view line)
{
    line = withoutCr(line);
    const std::optional<std::vector<Word>> words = chordLineWords(line);
    if (!words)
        return {};
    std::vector<Chord> all;
    for (const Word& w : *words)
        all.insert(all.end(), w.chords.begin(), w.chords.end());
    return tokensOf(line, all);
}

std::vector<Token> inlineChordTokens(std::string_view line) { return tokensOf(line, bracketChords(line)); }

// Notes, keys and intervals.

namespace {

constexpr std::string_view kLetters = "CDEFGAB";
constexpr std::array<int, 7> kNatural = {0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kFifths = {0, 2, 4, -1, 1, 3, 5}; // sharps (+) or flats (-) of the major key

// C = 0 ... B = 6, for the letters A-G.
int letterIndex(char letter)
{
    static constexpr int kIndex[7] = {5, 6, 0, 1, 2, 3, 4};
    return kIndex[letter - 'A'];
}

int mod(int v, int m) { return (v % m + m) % m; }

// The letter (index) whose plain note is at the pitch, -1 for a black key.
int naturalAt(int pitch)
{
    static constexpr int kAt[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
    return kAt[pitch];
}

// How well a chord fits a key, by its root's distance from the tonic and its quality: the key's own
// triads most, the secondary dominants and borrowed chords of Russian songs less (E7 in C, A7 in Am),
// roots a semitone or a tritone off the key below nothing. The fourth and fifth steps weigh the same, so
// that a song of I and IV alone is a tie for the first and last chords to settle.
constexpr int kFit[2][12][3] = {
    // major key: major, minor, diminished chord
    {{10, 2, 0}, {-3, -3, 0}, {3, 7, 1}, {1, -1, 0}, {3, 6, 0}, {9, 2, 0},
     {-3, -3, 1}, {9, 1, 0}, {1, -1, 0}, {2, 7, 0}, {2, -1, 0}, {-2, 0, 4}},
    // minor key
    {{3, 10, 0}, {-3, -3, 0}, {1, 1, 4}, {7, 0, 0}, {-2, -2, 0}, {2, 9, 0},
     {-3, -3, 0}, {9, 4, 0}, {7, -1, 0}, {-2, -2, 2}, {6, 1, 0}, {-2, -2, 4}},
};

// How well a bass note under a chord fits a key: the steps of a walking bass, the b7 of minor (C-Bb-Ab-G)
// above its leading tone, the 7 of major above its b7.
constexpr int kBassFit[2][12] = {
    {2, 0, 1, 0, 2, 1, 0, 2, 0, 1, 1, 2},
    {2, 0, 1, 2, 0, 1, 0, 2, 1, 1, 2, 1},
};

} // namespace

Name nameOf(const Note& n, Notation notation)
{
    if (n.letter == 'H')
        return Name{'B', n.accidental};
    if (n.letter == 'B' && notation == Notation::German)
        return Name{'B', n.accidental > 0 ? 0 : -1}; // B is already B flat; a "Bb" there means the same
    return Name{n.letter, n.accidental};
}

int pitchOf(Name n) { return mod(kNatural[letterIndex(n.letter)] + n.accidental, 12); }

void KeyFinder::add(int rootPitch, Quality quality)
{
    ++counts_[rootPitch][static_cast<int>(quality)];
    if (chords_++ == 0)
        first_ = Seen{rootPitch, quality};
    last_ = Seen{rootPitch, quality};
}

int KeyFinder::weight(Seen chord, Key key) const
{
    return kFit[key.minor][mod(chord.pitch - key.tonic, 12)][static_cast<int>(chord.quality)];
}

int KeyFinder::fit(Key key) const
{
    int sum = 0;
    for (int step = 0, p = key.tonic; step < 12; ++step, p = p == 11 ? 0 : p + 1) {
        const int* weights = kFit[key.minor][step];
        sum += counts_[p][0] * weights[0] + counts_[p][1] * weights[1] + counts_[p][2] * weights[2]
               + basses_[p] * kBassFit[key.minor][step];
    }
    return sum;
}

KeyFinder::Fit KeyFinder::best() const
{
    auto isTonic = [](Seen chord, Key key) {
        return chord.pitch == key.tonic && chord.quality == (key.minor ? Quality::Minor : Quality::Major);
    };
    Fit best;
    std::array<int, 6> bestRank{};
    for (int minor = 0; minor < 2; ++minor) {
        for (int tonic = 0; tonic < 12; ++tonic) {
            const Key k{tonic, minor == 1};
            const int score = fit(k);
            const std::array<int, 6> rank = {score, isTonic(first_, k), isTonic(last_, k), weight(first_, k),
                                             weight(last_, k), counts_[tonic][minor]};
            if ((tonic == 0 && minor == 0) || rank > bestRank) {
                best = Fit{k, score};
                bestRank = rank;
            }
        }
    }
    return best;
}

Name tonicName(Key key, bool up)
{
    Name best;
    int bestSignature = 99;
    for (int i = 0; i < 7; ++i) {
        for (int accidental = -1; accidental <= 1; ++accidental) {
            const Name n{kLetters[i], accidental};
            if (pitchOf(n) != key.tonic)
                continue;
            const int signature = kFifths[i] + 7 * accidental - (key.minor ? 3 : 0);
            const int size = std::abs(signature);
            const int bestSize = std::abs(bestSignature);
            if (size < bestSize || (size == bestSize && (signature > 0) == up)) {
                best = n;
                bestSignature = signature;
            }
        }
    }
    return best;
}

Interval intervalBetween(Name from, Name to)
{
    return Interval{mod(letterIndex(to.letter) - letterIndex(from.letter), 7), mod(pitchOf(to) - pitchOf(from), 12)};
}

Name inKey(Name n, Key key, Name tonic)
{
    // The step (0-6) of each distance from the tonic in the major scale and in minor with both sixths and
    // both sevenths, -1 off the scale.
    static constexpr int kSteps[2][12] = {{0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6},
                                          {0, -1, 1, 2, -1, 3, -1, 4, 5, 5, 6, 6}};
    const int step = kSteps[key.minor][mod(pitchOf(n) - key.tonic, 12)];
    if (step < 0)
        return n;
    const int letter = (letterIndex(tonic.letter) + step) % 7;
    // A double sharp or flat is kept here (F## in G#m): the letter is what the move needs.
    return Name{kLetters[letter], mod(pitchOf(n) - kNatural[letter] + 6, 12) - 6};
}

Name moved(Name n, Interval by)
{
    const int letter = (letterIndex(n.letter) + by.letters) % 7;
    const int pitch = (pitchOf(n) + by.semitones) % 12;
    const int accidental = mod(pitch - kNatural[letter] + 6, 12) - 6;
    if (std::abs(accidental) <= 1)
        return Name{kLetters[letter], accidental};
    if (const int natural = naturalAt(pitch); natural >= 0)
        return Name{kLetters[natural], 0};
    // A black key: the neighbour with the same kind of sign.
    const int sign = accidental > 0 ? 1 : -1;
    return Name{kLetters[naturalAt(mod(pitch - sign, 12))], sign};
}

Name movedName(const Note& n, const Spelling& spelling)
{
    return moved(inKey(nameOf(n, spelling.notation), spelling.from, spelling.tonic), spelling.move);
}

std::string written(Name n, const Spelling& spelling)
{
    // E#, B# and Fb, which chord charts do not write, as their plain neighbours. Cb stays: a B (or H) in
    // its place would read as B flat in a German text, or lose the letter the next move needs.
    if (n.accidental != 0 && n.letter != 'C' && naturalAt(pitchOf(n)) >= 0)
        n = Name{kLetters[naturalAt(pitchOf(n))], 0};
    if (spelling.notation == Notation::German && n.letter == 'B') {
        if (n.accidental == 0)
            return "H";
        if (n.accidental < 0)
            return spelling.germanBFlatWithSign ? "Bb" : "B";
        return "H#";
    }
    std::string out(1, n.letter);
    if (n.accidental > 0)
        out += '#';
    else if (n.accidental < 0)
        out += 'b';
    return out;
}

Move::Move(const Spelling& spelling) : spelling_(spelling)
{
    for (char letter = 'A'; letter <= 'H'; ++letter) {
        for (int accidental = -1; accidental <= 1; ++accidental) {
            Note n;
            n.letter = letter;
            n.accidental = accidental;
            moved_[index(n)] = movedName(n, spelling);
            const std::string w = written(moved_[index(n)], spelling);
            Written& slot = written_[index(n)];
            slot.size = static_cast<unsigned char>(w.size());
            std::copy(w.begin(), w.end(), slot.bytes.begin());
        }
    }
}

std::string Move::bass(const Note& root, const Note& bass) const
{
    // The letter steps a bass this many semitones above its root is read at: the intervals chord
    // charts write (a sixth or a flat fifth, a sharp fifth or a flat sixth, are both fine).
    static constexpr std::array<std::array<int, 2>, 12> kSteps = {{{0, 0}, {1, 1}, {1, 1}, {2, 1}, {2, 2}, {3, 3},
                                                                   {3, 4}, {4, 4}, {4, 5}, {5, 5}, {6, 6}, {6, 6}}};
    const Name from = nameOf(root, spelling_.notation);
    Interval by = intervalBetween(from, nameOf(bass, spelling_.notation));
    const std::array<int, 2>& steps = kSteps[static_cast<std::size_t>(by.semitones)];
    if (by.letters != steps[0] && by.letters != steps[1])
        by.letters = steps[0]; // B# written as C, say: read as what it stands for
    return written(moved(moved_[index(root)], by), spelling_);
}

namespace {

void appendMovedChord(std::string& out, std::string_view line, const Chord& c, const Move& move)
{
    out += move(c.root);
    const std::size_t suffixEnd = c.bass ? c.bass->begin : c.end;
    out.append(line.substr(c.root.end, suffixEnd - c.root.end));
    if (c.bass)
        out += move.bass(c.root, *c.bass);
}

} // namespace

void appendMovedRange(std::string& out, std::string_view line, std::size_t from, std::size_t to,
                      const std::vector<Chord>& chords, const Move& move)
{
    std::size_t p = from;
    for (const Chord& c : chords) {
        if (c.begin < from || c.end > to)
            continue;
        out.append(line.substr(p, c.begin - p));
        appendMovedChord(out, line, c, move);
        p = c.end;
    }
    out.append(line.substr(p, to - p));
}

void appendMovedChordLine(std::string& out, std::string_view line, const std::vector<Word>& words, const Move& move)
{
    const std::size_t start = out.size();
    std::size_t prevEnd = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Word& w = words[i];
        const std::string_view gap = line.substr(prevEnd, w.begin - prevEnd);
        const bool onlySpaces = std::all_of(gap.begin(), gap.end(), [](char c) { return c == ' '; });
        const std::size_t column = out.size() - start;
        if (i == 0 || !onlySpaces)
            out.append(gap); // a label, or a tab whose width is the viewer's: kept as it was
        else
            out.append(w.begin > column + 1 ? w.begin - column : 1, ' ');
        appendMovedRange(out, line, w.begin, w.end, w.chords, move);
        prevEnd = w.end;
    }
    out.append(line.substr(prevEnd));
}

} // namespace chords
