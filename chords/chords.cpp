#include "chords/chords.h"

#include <algorithm>
#include <array>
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

// Marks that may stand between and around chords in a chord line.
bool isMark(unsigned char c)
{
    switch (c) {
    case '|': case ':': case '%': case '(': case ')': case '-': case '/': case '.':
        return true;
    default:
        return false;
    }
}

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// x, X and the Cyrillic х, Х of repeat counts such as "x2", "2x", "х3".
bool isTimes(unsigned char c) { return c == 'x' || c == 'X' || c == 0xF5 || c == 0xD5; }

class Parser {
public:
    Parser(std::string_view s, std::size_t pos) : s_(s), q_(pos) {}

    std::size_t pos() const { return q_; }

    bool eat(std::string_view w)
    {
        if (s_.substr(std::min(q_, s_.size())).starts_with(w)) {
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
        static constexpr std::array<std::string_view, 13> kAlterations = {
            "add13", "add11", "add9", "add4", "add2", "b13", "#11", "b5", "#5", "b9", "#9", "-5", "+5"};
        return eatAny(kAlterations);
    }

    bool number()
    {
        static constexpr std::array<std::string_view, 8> kNumbers = {"13", "11", "9", "7", "6", "5", "4", "2"};
        if (eat("6")) {
            if (!eat("/9"))
                eat("9");
            return true;
        }
        return eatAny(kNumbers);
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
            c.minor = true;
        } else if (eat("dim") || eat("aug")) {
        } else if (eat("m")) {
            c.minor = true;
            if (!eat("maj"))
                eat("M");
        } else if (eat("M") || eat("\xB0") || eat("+")) {
        }
        number();
        if (!eat("sus4") && !eat("sus2"))
            eat("sus");
        while (alteration() || parenthesised()) {
        }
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

    // A repeat count "x2", "2x", "х3" ending where a mark or the word ends.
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
        if (((times() && digits()) || (q_ = start, digits() && times())) && atPieceEnd())
            return true;
        q_ = start;
        return false;
    }

    bool atPieceEnd() const { return q_ >= s_.size() || isMark(static_cast<unsigned char>(s_[q_])); }

private:
    std::string_view s_;
    std::size_t q_;
};

// Walks one word of a chord line, [p, end) of the line, handing each chord to `onChord`; false when the
// word has anything but chords and marks.
template <typename OnChord>
bool scanWord(std::string_view line, std::size_t p, std::size_t end, OnChord&& onChord)
{
    const std::string_view word = line.substr(0, end); // the parser stops where the word does
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(word[p]);
        if (isMark(c)) {
            ++p;
            continue;
        }
        Parser parser(word, p);
        if (parser.repeatCount()) {
            p = parser.pos();
            continue;
        }
        if (c == '[') {
            Parser inner(word, p + 1);
            const std::optional<Chord> chord = inner.chord(true);
            if (!chord || !inner.eat("]") || !inner.atPieceEnd())
                return false;
            onChord(*chord);
            p = inner.pos();
            continue;
        }
        const std::optional<Chord> chord = parser.chord(true);
        if (!chord || !parser.atPieceEnd())
            return false;
        onChord(*chord);
        p = parser.pos();
    }
    return true;
}

// Walks a line word by word: `onChord` for each chord, then `onWord(begin, end)` for its word. True for a
// chord line; what the callbacks were handed before a lyric word turned up is to be thrown away.
template <typename OnChord, typename OnWord>
bool scanChordLine(std::string_view line, OnChord&& onChord, OnWord&& onWord)
{
    bool anyChord = false;
    auto chord = [&](const Chord& c) {
        anyChord = true;
        onChord(c);
    };
    std::size_t p = 0;
    while (p < line.size()) {
        if (isSpace(static_cast<unsigned char>(line[p]))) {
            ++p;
            continue;
        }
        std::size_t e = p;
        while (e < line.size() && !isSpace(static_cast<unsigned char>(line[e])))
            ++e;
        if (!scanWord(line, p, e, chord))
            return false;
        onWord(p, e);
        p = e;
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

std::optional<std::vector<Word>> chordLineWords(std::string_view line)
{
    std::vector<Word> words;
    std::vector<Chord> chords;
    const bool chordLine = scanChordLine(
        line, [&chords](const Chord& c) { chords.push_back(c); },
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

int pitchOf(const Note& n, bool hNotation)
{
    static constexpr int kBase[] = {9, 11, 0, 2, 4, 5, 7, 11}; // A B C D E F G H
    if (hNotation && n.letter == 'B')
        return n.accidental > 0 ? 11 : 10; // B is already B flat; a "Bb" there means the same
    const int base = kBase[n.letter - 'A'];
    return ((base + n.accidental) % 12 + 12) % 12;
}

namespace {

std::string spell(int pitch, const Spelling& spelling)
{
    static constexpr std::array<std::string_view, 12> kSharps = {"C",  "C#", "D",  "D#", "E",  "F",
                                                                 "F#", "G",  "G#", "A",  "A#", "B"};
    static constexpr std::array<std::string_view, 12> kFlats = {"C",  "Db", "D",  "Eb", "E",  "F",
                                                                "Gb", "G",  "Ab", "A",  "Bb", "B"};
    if (spelling.hNotation && pitch == 11)
        return "H";
    if (spelling.hNotation && pitch == 10 && spelling.flats)
        return "B";
    return std::string(spelling.flats ? kFlats[pitch] : kSharps[pitch]);
}

} // namespace

bool flatKey(int pitch, bool minor)
{
    static constexpr std::array<bool, 12> kMajor = {false, true, false, true, false, true,
                                                    true,  false, true, false, true, false};
    static constexpr std::array<bool, 12> kMinor = {true,  false, true, true,  false, true,
                                                    false, true,  false, false, true, false};
    return minor ? kMinor[pitch] : kMajor[pitch];
}

static std::string movedChord(std::string_view line, const Chord& c, int shift, const Spelling& spelling)
{
    std::string out = spell((pitchOf(c.root, spelling.hNotation) + shift) % 12, spelling);
    const std::size_t suffixEnd = c.bass ? c.bass->begin : c.end;
    out.append(line.substr(c.root.end, suffixEnd - c.root.end));
    if (c.bass)
        out += spell((pitchOf(*c.bass, spelling.hNotation) + shift) % 12, spelling);
    return out;
}

std::string movedRange(std::string_view line, std::size_t from, std::size_t to, const std::vector<Chord>& chords,
                       int shift, const Spelling& spelling)
{
    std::string out;
    std::size_t p = from;
    for (const Chord& c : chords) {
        if (c.begin < from || c.end > to)
            continue;
        out.append(line.substr(p, c.begin - p));
        out += movedChord(line, c, shift, spelling);
        p = c.end;
    }
    out.append(line.substr(p, to - p));
    return out;
}

std::string movedChordLine(std::string_view line, const std::vector<Word>& words, int shift,
                           const Spelling& spelling)
{
    std::string out;
    std::size_t prevEnd = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const Word& w = words[i];
        const std::string_view gap = line.substr(prevEnd, w.begin - prevEnd);
        const bool onlySpaces = std::all_of(gap.begin(), gap.end(), [](char c) { return c == ' '; });
        if (i == 0 || !onlySpaces)
            out.append(gap); // a tab's width is the viewer's: keep it as it was
        else
            out.append(w.begin > out.size() + 1 ? w.begin - out.size() : 1, ' ');
        out += movedRange(line, w.begin, w.end, w.chords, shift, spelling);
        prevEnd = w.end;
    }
    out.append(line.substr(prevEnd));
    return out;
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
    return scanChordLine(withoutCr(line), [](const Chord&) {}, [](std::size_t, std::size_t) {});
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

} // namespace chords
