// OpenLyrics files written and read, and which of the two XML song formats a file is in.
#include "exchange/song_xml.h"

#include "exchange/sheet.h"
#include "exchange/xml_reading.h"
#include "song/codepage.h"
#include "song/cp1251_fit.h"
#include "song/lines.h"
#include "song/transpose.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace exchange {

using namespace xml_reading;

namespace {


// The chord structures of OpenLyrics 0.9 (intervals over the root, and the names it gives some of
// them) with the suffixes chord charts write for them; the first suffix is what a read chord gets,
// and every one is read by chords/ as a chord.
struct Structure {
    // The OpenLyrics structure value: written as the chord's structure attribute and matched
    // exactly against that attribute when a file is read.
    const char* code;
    // The first suffix is the one reading gives a chord. Writing matches a chord's suffix against
    // every entry by exact, case-sensitive comparison.
    std::initializer_list<const char*> suffixes;
};
// Order matters. Writing takes the first entry whose suffixes hold the suffix, so an interval code
// listed before a named one wins: "m" is written as "m3-5", not "min". Reading looks entries up by
// code, so both forms read back.
const Structure kStructures[] = {
    {"3-5", {""}},
    {"5", {"5"}},
    {"power", {"5"}},
    {"m3-5", {"m", "min"}},
    {"min", {"m", "min"}},
    {"3-a5", {"+", "aug"}},
    {"aug", {"+", "aug"}},
    {"m3-d5", {"dim", "\xB0"}},
    {"dim", {"dim", "\xB0"}},
    {"3-5-m7", {"7"}},
    {"dom7", {"7"}},
    {"3-5-7", {"maj7", "M7"}},
    {"maj7", {"maj7", "M7"}},
    {"m3-5-m7", {"m7", "min7"}},
    {"min7", {"m7", "min7"}},
    {"m3-d5-d7", {"dim7", "\xB0" "7"}},
    {"dim7", {"dim7", "\xB0" "7"}},
    {"m3-d5-m7", {"m7b5", "m7-5", "m7/5-", "m7(b5)"}},
    {"halfdim7", {"m7b5"}},
    {"m3-5-7", {"mmaj7", "mM7", "m(maj7)"}},
    {"minmaj7", {"mmaj7"}},
    {"3-a5-7", {"maj7#5", "maj7+5"}},
    {"augmaj7", {"maj7#5"}},
    {"3-d5-m7", {"7b5", "7-5", "7/5-", "7(b5)"}},
    {"3-a5-m7", {"7#5", "7+", "+7", "aug7", "7+5", "7/5+", "7(#5)"}},
    {"aug7", {"7#5"}},
    {"m3-d5-7", {"mmaj7b5"}},
    {"3-d5-7", {"maj7b5"}},
    {"3-5-6", {"6"}},
    {"maj6", {"6"}},
    {"3-5-m6", {"(b13)"}},
    {"maj6b", {"(b13)"}},
    {"m3-5-6", {"m6"}},
    {"min6", {"m6"}},
    {"m3-5-m6", {"m(b13)"}},
    {"min6b", {"m(b13)"}},
    {"3-5-m7-9", {"9", "7/9", "7(9)", "7add9"}},
    {"dom9", {"9"}},
    {"3-5-m7-m9", {"7b9", "7-9", "7/9-", "7(b9)"}},
    {"dom9b", {"7b9"}},
    {"3-5-7-9", {"maj9", "M9"}},
    {"maj9", {"maj9"}},
    {"m3-5-m7-9", {"m9", "m7/9", "m7(9)"}},
    {"min9", {"m9"}},
    {"m3-5-7-9", {"mmaj9"}},
    {"minmaj9", {"mmaj9"}},
    {"3-a5-7-9", {"maj9#5"}},
    {"3-a5-m7-9", {"9#5", "9+5", "+9"}},
    {"aug9", {"9#5"}},
    {"m3-d5-m7-9", {"m9b5"}},
    {"halfdim9", {"m9b5"}},
    {"m3-d5-m7-m9", {"m7b5b9"}},
    {"m3-d5-d7-9", {"dim9"}},
    {"m3-d5-d7-m9", {"dim7b9"}},
    {"3-5-m7-m10", {"7#9", "7(#9)"}},
    {"3-5-m7-9-11", {"11"}},
    {"3-5-7-9-11", {"maj11"}},
    {"m3-5-m7-9-11", {"m11"}},
    {"m3-5-7-9-11", {"mmaj11"}},
    {"3-5-m7-9-a11", {"9#11"}},
    {"3-5-7-9-a11", {"maj9#11"}},
    {"m3-5-m7-9-a11", {"m9#11"}},
    {"m3-5-7-9-a11", {"mmaj9#11"}},
    {"3-a5-7-9-11", {"maj11#5"}},
    {"3-a5-m7-9-11", {"11#5"}},
    {"m3-d5-m7-m9-11", {"m11b5b9"}},
    {"m3-d5-d7-m9-d11", {"dim11"}},
    {"3-5-m7-9-11-13", {"13"}},
    {"3-5-7-9-11-13", {"maj13"}},
    {"m3-5-m7-9-11-13", {"m13"}},
    {"m3-5-7-9-11-13", {"mmaj13"}},
    {"3-5-m7-9-a11-13", {"13#11"}},
    {"3-5-7-9-a11-13", {"maj13#11"}},
    {"m3-5-m7-9-a11-13", {"m13#11"}},
    {"m3-5-7-9-a11-13", {"mmaj13#11"}},
    {"3-a5-7-9-11-13", {"maj13#5"}},
    {"3-a5-m7-9-11-13", {"13#5"}},
    {"m3-d5-m7-m9-11-13", {"m13b5b9"}},
    {"4-5", {"sus4", "sus", "4"}},
    {"sus4", {"sus4"}},
    {"2-5", {"sus2", "2"}},
    {"sus2", {"sus2"}},
    {"3-5-m7-13", {"7/6", "7(13)", "7add13", "7(add13)"}},
    {"3-5-6-9", {"6/9", "69", "6(9)"}},
    {"3-5-9", {"add9", "(add9)", "add2"}},
    {"add9", {"add9"}},
    {"m3-5-9", {"madd9", "m(add9)"}},
    {"3-a5-9", {"+add9", "aug(add9)"}},
    {"4-5-6", {"6sus4", "6sus"}},
    {"2-5-6", {"6sus2"}},
    {"4-5-m6", {"sus4(b13)"}},
    {"2-5-m6", {"sus2(b13)"}},
    {"4-5-m7", {"7sus4", "7sus", "7/4"}},
    {"2-5-m7", {"7sus2"}},
    {"4-5-7", {"maj7sus4"}},
    {"2-5-7", {"maj7sus2"}},
    {"4-a5-7", {"maj7sus4#5"}},
    {"2-a5-7", {"maj7sus2#5"}},
    {"4-d5-m7", {"7sus4b5"}},
    {"2-d5-m7", {"7sus2b5"}},
    {"4-d5-d7", {"dim7sus4"}},
    {"2-d5-d7", {"dim7sus2"}},
    {"4-d5-7", {"maj7sus4b5"}},
    {"2-d5-7", {"maj7sus2b5"}},
    {"4-5-m7-13", {"7sus4(13)"}},
    {"2-5-m7-13", {"7sus2(13)"}},
    {"4-5-m7-9", {"9sus4", "9sus"}},
    {"4-5-m7-m9", {"7sus4b9"}},
    {"4-5-7-9", {"maj9sus4"}},
    {"4-a5-7-9", {"maj9sus4#5"}},
    {"4-a5-m7-9", {"9sus4#5"}},
};

std::string utf8(std::string_view cp1251) { return song::Cp1251ToUtf8(cp1251); }

// XML text: markup characters escaped, control characters XML cannot hold made '?'.
std::string escaped(std::string_view cp1251Text)
{
    std::string out;
    // Escaping runs on the UTF-8 form. Every byte of a multi-byte sequence is 0x80 or above, so
    // those bytes pass unchanged.
    for (char c : utf8(cp1251Text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default:
            // The tab is kept. CR, LF and every other byte below 0x20 becomes '?', so a line break
            // can never reach the XML text.
            out += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? '?' : c;
        }
    }
    return out;
}

// A note as OpenLyrics 0.9 allows it (C, C#, Db ... B): E#, B#, Fb and Cb as their plain neighbours.
std::string musicalNote(std::string note)
{
    if (note == "E#")
        return "F";
    if (note == "B#")
        return "C";
    if (note == "Fb")
        return "E";
    if (note == "Cb")
        return "B";
    return note;
}

// A chord (1251, international notation) as an OpenLyrics 0.9 element: its root, the structure its
// suffix stands for and its bass. A suffix the list has no structure for keeps what its quality says.
std::string chordElement(const std::string& name)
{
    const std::optional<std::vector<chords::Word>> words = chords::chordLineWords(name);
    // A name that does not read as exactly one chord gives an empty string, so linesElement writes
    // nothing for that chord.
    if (!words || words->size() != 1 || (*words)[0].chords.size() != 1)
        return {};
    const chords::Chord& c = (*words)[0].chords[0];
    const std::string root = musicalNote(name.substr(c.root.begin, c.root.end - c.root.begin));
    // The suffix is what lies between the root and the bass. `bass->begin - 1` drops the slash.
    // For "Am7/G" this gives root "A", suffix "m7" and bass "G".
    const std::string suffix = name.substr(c.root.end, (c.bass ? c.bass->begin - 1 : c.end) - c.root.end);
    const char* code = nullptr;
    // The first match in table order wins, and the outer loop stops as soon as a code is found.
    for (const Structure& s : kStructures) {
        for (const char* written : s.suffixes)
            if (suffix == written) {
                code = s.code;
                break;
            }
        if (code)
            break;
    }
    // For a suffix the table lacks, only the triad survives: minor quality writes "m3-5", and any
    // other non-major quality writes "m3-d5". A major chord with an unknown suffix gets no
    // structure.
    if (!code && c.quality != chords::Quality::Major)
        code = c.quality == chords::Quality::Minor ? "m3-5" : "m3-d5";
    std::string out = "<chord root=\"" + escaped(root) + "\"";
    // An empty suffix writes no structure attribute. A plain major triad is therefore a root
    // alone, and chordName adds nothing to it when the file is read.
    if (code && !suffix.empty())
        out += std::string(" structure=\"") + code + "\"";
    if (c.bass)
        out += " bass=\"" + escaped(musicalNote(name.substr(c.bass->begin, c.bass->end - c.bass->begin))) + "\"";
    return out + "/>";
}

bool isChorusHeading(const SheetLine& line)
{
    // Headings are compared upper-cased in 1251, so any heading beginning with that word, in any
    // case, counts as a chorus.
    return line.kind == song::LineKind::Heading && song::UpperText(line.text).starts_with(song::Utf8ToCp1251("ПРИПЕВ"));
}

// The count of a repeat note ending a line (1251): " (2 раза)", " (3 раз)", " x2", " х2"; 0 when none.
// `at` gets where the note (with the blanks before it) begins.
int repeatNote(std::string_view text, size_t& at)
{
    // Only trailing spaces are trimmed, so offsets into `t` remain valid offsets into `text`, and
    // the `at` given back can be used to erase from the original.
    std::string_view t = text;
    while (!t.empty() && t.back() == ' ')
        t.remove_suffix(1);
    auto digitsBefore = [&](size_t end) {
        size_t b = end;
        while (b > 0 && t[b - 1] >= '0' && t[b - 1] <= '9')
            --b;
        return b;
    };
    const std::string times = song::Utf8ToCp1251(" раза)"), time = song::Utf8ToCp1251(" раз)");
    size_t begin = std::string_view::npos, digitsAt = 0, digitsEnd = 0;
    for (const std::string& word : {times, time}) {
        if (!t.ends_with(word))
            continue;
        digitsEnd = t.size() - word.size();
        digitsAt = digitsBefore(digitsEnd);
        // Worked example for "Ой, мороз (2 раза)" (one byte per letter in 1251). The word matches,
        // the digit "2" follows '(', and `begin` is the '('. A space precedes it and n is 2.
        // `begin` then backs over the blank, so `at` becomes 9.
        if (digitsAt < digitsEnd && digitsAt > 0 && t[digitsAt - 1] == '(')
            begin = digitsAt - 1;
        break;
    }
    if (begin == std::string_view::npos) {
        digitsEnd = t.size();
        digitsAt = digitsBefore(digitsEnd);
        // Without a word ending, a trailing count counts only when 'x', or the other byte accepted
        // here, stands right before its digits.
        if (digitsAt < digitsEnd && digitsAt > 0 && (t[digitsAt - 1] == 'x' || t[digitsAt - 1] == '\xF5'))
            begin = digitsAt - 1;
    }
    // The note needs a blank before it and at most two digits. So " x12" counts and " x100" does
    // not, and stoi never sees more than two digits.
    if (begin == std::string_view::npos || begin == 0 || t[begin - 1] != ' ' || digitsEnd - digitsAt > 2)
        return 0;
    const int n = std::stoi(std::string(t.substr(digitsAt, digitsEnd - digitsAt)));
    // Counts of 0 and 1 are not repeats.
    if (n < 2)
        return 0;
    while (begin > 0 && t[begin - 1] == ' ')
        --begin;
    if (begin == 0)
        return 0; // a note alone is the line's text
    at = begin;
    return n;
}

// The note a <lines repeat="n"> element ends with (1251).
std::string repeatText(int n)
{
    // "few" holds when the last digit is 2 to 4, unless the last two digits are 12 to 14. So 2
    // gives " (2 раза)", 12 gives " (12 раз)", 22 gives " (22 раза)" and 5 gives " (5 раз)".
    const int tens = n % 100;
    const bool few = n % 10 >= 2 && n % 10 <= 4 && (tens < 12 || tens > 14);
    return " (" + std::to_string(n) + song::Utf8ToCp1251(few ? " раза)" : " раз)");
}

std::string linesElement(std::vector<SheetLine> block)
{
    // A repeat note on the block's last line is the element's repeat.
    int repeat = 0;
    // Requires a non-empty block; OpenLyricsFileBytes passes only non-empty blocks. A heading
    // never carries a repeat.
    if (SheetLine& last = block.back(); last.kind != song::LineKind::Heading) {
        size_t at = 0;
        // A note after lyrics, not the repeat mark of a row of chords and bars.
        const auto lyric = [&](size_t end) {
            return std::any_of(last.text.begin(), last.text.begin() + static_cast<std::ptrdiff_t>(end), [](char c) {
                return std::isalpha(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0xC0;
            });
        };
        // The note is stripped only when no chord stands past its start, which would otherwise
        // lose its place. Letters (ASCII, or bytes 0xC0 and above) must also come before it. A
        // chord row's text holds only bars and blanks once its chords are cut out, so its "x2"
        // stays as text.
        if ((repeat = repeatNote(last.text, at)) > 0 && (last.chords.empty() || last.chords.back().column <= at) && lyric(at))
            last.text.erase(at);
        else
            repeat = 0;
    }
    std::string out = repeat > 0 ? "<lines repeat=\"" + std::to_string(repeat) + "\">" : "<lines>";
    bool lineOpen = false;
    for (const SheetLine& line : block) {
        // lineOpen is reset, so no <br/> is written between a label and the line after it.
        if (line.kind == song::LineKind::Heading && line.chords.empty()) {
            // A section's label is no lyric: a comment, which readers do not project.
            out += "<comment>" + escaped(line.text) + "</comment>";
            lineOpen = false;
            continue;
        }
        if (lineOpen)
            out += "<br/>";
        size_t p = 0;
        for (const PlacedChord& c : line.chords) {
            // This writes the text from the last position up to this chord. substr clamps at the
            // text's end, so chords placed past the end are written one after another with no text
            // between. `p` never moves backwards.
            if (c.column > p)
                out += escaped(std::string_view(line.text).substr(std::min(p, line.text.size()), c.column - std::min(p, c.column)));
            out += chordElement(c.name);
            p = std::max(p, c.column);
        }
        out += escaped(std::string_view(line.text).substr(std::min(p, line.text.size())));
        lineOpen = true;
    }
    return out + "</lines>";
}

// A key as OpenLyrics 0.9 names keys, empty for a name it has none for.
std::string keyNote(const std::string& key)
{
    // Any key KeyName gives outside this list, such as "D#" or "G#", writes no <key> element.
    static const std::unordered_set<std::string> kKeys = {
        "C#", "A#m", "F#", "D#m", "B",  "G#m", "E",  "C#m", "A",  "F#m", "D",  "Bm",  "G",  "Em", "C",  "Am",
        "F",  "Dm",  "Bb", "Gm",  "Eb", "Cm",  "Ab", "Fm",  "Db", "Bbm", "Gb", "Ebm", "Cb", "Abm"};
    return kKeys.contains(key) ? key : std::string();
}

} // namespace

std::string OpenLyricsFileBytes(const song::Song& s)
{
    // The text in blocks at its empty lines.
    std::vector<std::vector<SheetLine>> blocks(1);
    // Empty lines split blocks. A new block opens only after a non-empty one, so a run of empty
    // lines never makes an empty block.
    for (SheetLine& line : SheetOf(s.text)) {
        if (line.kind == song::LineKind::Empty) {
            if (!blocks.back().empty())
                blocks.emplace_back();
        } else {
            blocks.back().push_back(std::move(line));
        }
    }
    // This drops the block left open after trailing empty lines.
    if (blocks.back().empty())
        blocks.pop_back();

    struct Verse {
        std::string name, lines;
    };
    std::vector<Verse> verses;
    // The key is the whole <lines> XML, so only a block identical in text, chords and repeat is
    // reused.
    std::unordered_map<std::string, size_t> byLines; // a verse given again is named, not written again
    std::string verseOrder;
    auto sing = [&verseOrder](const std::string& name) { verseOrder += (verseOrder.empty() ? "" : " ") + name; };
    std::string lastChorus;
    int choruses = 0;
    int others = 0;
    for (std::vector<SheetLine>& block : blocks) {
        const bool chorus = isChorusHeading(block.front());
        // A block holding only a chorus heading repeats the last chorus by name. Before any chorus
        // has been written, such a heading becomes a verse of its own.
        if (chorus && block.size() == 1 && !lastChorus.empty()) {
            sing(lastChorus); // "Припев:" alone: the chorus again
            continue;
        }
        std::string lines = linesElement(std::move(block));
        if (const auto same = byLines.find(lines); same != byLines.end()) {
            sing(verses[same->second].name);
            continue;
        }
        // Choruses and other blocks are numbered separately: c1, c2 and so on, and v1, v2 and so
        // on.
        Verse v{chorus ? "c" + std::to_string(++choruses) : "v" + std::to_string(++others), std::move(lines)};
        if (chorus)
            lastChorus = v.name;
        sing(v.name);
        byLines.emplace(v.lines, verses.size());
        verses.push_back(std::move(v));
    }
    // A song with no lines still gets one empty verse, so the file has a verse for its verseOrder
    // to name.
    if (verses.empty())
        verses.push_back({"v1", "<lines></lines>"}), sing("v1");

    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += std::string("<song xmlns=\"") + kNamespace
           + "\" version=\"0.9\" createdIn=\"Strumbook\" modifiedIn=\"Strumbook\" chordNotation=\"english\">\n";
    out += "  <properties>\n    <titles>\n      <title>" + escaped(s.title) + "</title>\n    </titles>\n";
    if (!s.group.empty())
        out += "    <authors>\n      <author>" + escaped(s.group) + "</author>\n    </authors>\n";
    // A year OpenLyrics takes: four digits.
    if (s.year.size() == 4 && s.year != song::kUnknownYear
        && std::all_of(s.year.begin(), s.year.end(), [](char c) { return c >= '0' && c <= '9'; }))
        out += "    <released>" + escaped(s.year) + "</released>\n";
    // The key comes from analysing the text again. It is empty, and no element is written, when
    // the song has no chords or its key is not in kKeys.
    if (const std::string key = keyNote(KeyName(song::Analyse(s.text))); !key.empty())
        out += "    <key>" + escaped(key) + "</key>\n";
    // verseOrder is not escaped; the names in it are only "c" or "v" followed by digits.
    out += "    <verseOrder>" + verseOrder + "</verseOrder>\n";
    // An album set to the unknown-album value is not written as a songbook.
    if (!s.album.empty() && s.album != song::UnknownAlbum())
        out += "    <songbooks>\n      <songbook name=\"" + escaped(s.album) + "\"/>\n    </songbooks>\n";
    out += "  </properties>\n  <lyrics>\n";
    for (const Verse& v : verses)
        out += "    <verse name=\"" + v.name + "\">\n      " + v.lines + "\n    </verse>\n";
    out += "  </lyrics>\n</song>\n";
    return out;
}

namespace {

std::string releasedYear(std::string_view released)
{
    // Only the first four characters are taken, and only when all four are digits: "1987-05-01"
    // gives "1987", while "87" and "May 1987" give nothing.
    if (released.size() >= 4 && std::all_of(released.begin(), released.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }))
        return std::string(released.substr(0, 4));
    return {};
}

// A chord name of OpenLyrics 0.8 (UTF-8) with its signs written as chord charts write them: Δ major
// seventh, ⵔ diminished, ⵁ half-diminished, ♯ ♭ as # b.
std::string chartName(std::string_view name)
{
    std::string out;
    for (size_t i = 0; i < name.size();) {
        auto at = [&](std::string_view sign) { return name.substr(i).starts_with(sign); };
        // digitAfter checks the byte just past the sign at `i`, measured as two bytes for Δ and
        // three otherwise. So "Δ9" becomes "maj9" and "Δ" alone becomes "maj7".
        const bool digitAfter = [&](size_t len) {
            return i + len < name.size() && name[i + len] >= '0' && name[i + len] <= '9';
        }(name.substr(i).starts_with("\u0394") ? 2 : 3);
        if (at("\u0394")) { // Δ, ΔN: maj7, majN
            out += digitAfter ? "maj" : "maj7";
            i += 2;
        } else if (at("\u2D54")) { // ⵔ
            out += "dim";
            i += 3;
        } else if (at("\u2D41")) { // ⵁ, ⵁ7: m7b5; ⵁ9: m9b5
            // A 7 right after the sign is skipped, and any other digits become the number: "ⵁ" and
            // "ⵁ7" give "m7b5", and "ⵁ9" gives "m9b5".
            i += 3;
            if (i < name.size() && name[i] == '7')
                ++i;
            std::string number = "7";
            if (i < name.size() && name[i] >= '0' && name[i] <= '9') {
                number.clear();
                while (i < name.size() && name[i] >= '0' && name[i] <= '9')
                    number += name[i++];
            }
            out += "m" + number + "b5";
        } else {
            // Every other byte is copied as is, including each byte of other multi-byte
            // characters.
            out += name[i++];
        }
    }
    return out;
}

// The lines of one <lines> element, built as sheet lines.
class LinesReader {
public:
    // Holds `r` by reference, so the Reader must outlive this object. Set layoutLead_ first, then
    // call read on the <lines> element, then call finish once; finish moves the lines out.
    explicit LinesReader(Reader& r) : r_(r) {}

    // Recursion is bounded: the document is no deeper than kMaxXmlDepth.
    void read(const pugi::xml_node& node)
    {
        // Children are walked in document order. Text grows current_, and a chord is placed at the
        // byte length current_'s text has reached.
        for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                text(c.value());
                continue;
            }
            if (c.type() != pugi::node_element)
                continue;
            const std::string_view name = localName(c);
            if (name == "br") {
                endLine();
            } else if (name == "chord") {
                // The chord is placed before its content is read, so lyrics inside the <chord>
                // element come after the chord's column. open_ is set so that a chord with no text
                // still makes a line.
                if (std::string chord = chordName(c); !chord.empty()) {
                    current_.chords.push_back({current_.text.size(), std::move(chord)});
                    open_ = true;
                }
                read(c);
            } else if (name == "line") { // OpenLyrics before 0.8: a line is an element
                endLine();
                read(c);
                endLine();
            } else if (name == "comment") {
                // A comment becomes a line of its own, holding its trimmed text with no chords. It
                // does not go through text(), so its spaces are not folded.
                endLine();
                SheetLine comment;
                comment.text = r_.trimmedText(c);
                lines_.push_back(std::move(comment));
            } else {
                read(c); // <beat>, <tag>: their content
            }
        }
    }
    std::vector<SheetLine> finish(int repeat)
    {
        endLine();
        // The repeat is put back as a note on the last line, the form linesElement strips when
        // writing. A missing attribute reads as 0 and adds nothing.
        if (repeat >= 2 && !lines_.empty())
            lines_.back().text += repeatText(repeat);
        // The lines are moved out, so finish is meant to be called once.
        return std::move(lines_);
    }

private:
    // Text as XML holds it: a line break with the blanks around it is layout of the file, one space.
    void text(std::string_view t)
    {
        std::string out;
        // A run of blanks that holds a newline becomes one space, and a run without one is kept:
        // "a\n    b" gives "a b", while "a  b" stays as it is.
        for (size_t i = 0; i < t.size();) {
            size_t j = i;
            bool newline = false;
            for (; j < t.size() && std::string_view(" \t\r\n").find(t[j]) != std::string_view::npos; ++j)
                newline = newline || t[j] == '\n';
            if (j > i && newline) {
                out += ' ';
                i = j;
            } else if (j > i) {
                out.append(t.substr(i, j - i));
                i = j;
            } else {
                out += t[i++];
            }
        }
        if (!open_) { // a line starts with no layout blanks
            const size_t first = out.find_first_not_of(' ');
            // Before a line opens, a piece that is only blanks with a newline is layout between
            // elements and starts no line.
            if (first == std::string::npos && current_.text.empty() && std::any_of(t.begin(), t.end(), [](char c) { return c == '\n'; }))
                return;
        }
        current_.text += r_.cp(out);
        open_ = true;
    }
    void endLine()
    {
        // Only an open line is kept. Two <br/> in a row therefore make no empty line.
        if (open_) {
            // The layout blanks before a line and after it are no part of it.
            std::string& t = current_.text;
            size_t lead = 0;
            // Leading blanks are counted only up to the first chord's column, so a chord standing
            // over them keeps its place. Chords shift left by the amount cut: with 4 blanks cut, a
            // chord at column 6 moves to column 2.
            while (lead < t.size() && t[lead] == ' ' && (current_.chords.empty() || current_.chords.front().column > lead))
                ++lead;
            if (lead > 0 && layoutLead_) {
                t.erase(0, lead);
                for (PlacedChord& c : current_.chords)
                    c.column -= lead;
            }
            // The trailing blank cut does not check the chords, so a chord may be left past the
            // end of the text.
            while (!t.empty() && t.back() == ' ')
                t.pop_back();
            lines_.push_back(std::move(current_));
        }
        current_ = {};
        open_ = false;
    }
    std::string chordName(const pugi::xml_node& c)
    {
        // A name attribute (OpenLyrics 0.8) wins over root, structure and bass. An empty root
        // gives no chord, and read() then skips it.
        if (const char* name = c.attribute("name").value(); *name)
            return r_.cp(chartName(name));
        std::string out = r_.cp(Reader::trimmed(c.attribute("root").value()));
        if (out.empty())
            return out;
        const std::string_view structure = Reader::trimmed(c.attribute("structure").value());
        const Structure* found = nullptr;
        for (const Structure& s : kStructures)
            if (structure == s.code) {
                found = &s;
                break;
            }
        if (found) {
            // The first suffix of the matched entry: "min7" gives "m7", and "m3-5" gives "m".
            out += *found->suffixes.begin();
        } else if (!structure.empty()) {
            // A structure beyond the list: its third and fifth at least.
            const std::string s = "-" + std::string(structure) + "-";
            const bool minor = s.find("-m3-") != std::string::npos;
            if (minor && s.find("-d5-") != std::string::npos)
                out += "dim";
            else if (minor)
                out += "m";
            else if (s.find("-a5-") != std::string::npos)
                out += "+";
        }
        if (const std::string_view bass = Reader::trimmed(c.attribute("bass").value()); !bass.empty())
            out += "/" + r_.cp(bass);
        return out;
    }

    Reader& r_;
    std::vector<SheetLine> lines_;
    SheetLine current_;
    bool open_ = false;

public:
    // Public so that ParseOpenLyrics can set it before read().
    bool layoutLead_ = false; // the file lays its lines out with blanks before them
};

} // namespace

namespace {

// The first of the titles that 1251 holds whole, else the first.
std::string titleOf(Reader& r, const pugi::xml_node& titles)
{
    pugi::xml_node first;
    for (pugi::xml_node t = titles.first_child(); t; t = t.next_sibling()) {
        if (t.type() != pugi::node_element || localName(t) != "title")
            continue;
        if (!first)
            first = t;
        // The test runs on the raw UTF-8 text. The first title 1251 can hold with nothing lacking
        // wins; otherwise the first <title> element is used, and without one the title is empty.
        if (song::FitToCp1251(Reader::trimmed(t.child_value())).lacking.empty())
            return r.trimmedText(t);
    }
    return first ? r.trimmedText(first) : std::string();
}

} // namespace

XmlSongFormat XmlSongFormatOf(std::string_view bytes)
{
    pugi::xml_document doc;
    // A file that does not parse as XML is None.
    return parse(doc, bytes) ? formatOf(songRoot(doc)) : XmlSongFormat::None;
}

std::optional<XmlSong> ParseOpenLyrics(std::string_view bytes, std::string* refusal)
{
    const std::unique_ptr<Opened> file = opened(bytes, XmlSongFormat::OpenLyrics, refusal);
    if (!file)
        return std::nullopt;
    const pugi::xml_node root = file->root;
    Reader r;
    const pugi::xml_node properties = child(root, "properties");
    r.song.title = titleOf(r, child(properties, "titles"));
    std::string authors;
    // The loop walks the first author's siblings and keeps only <author> elements with text,
    // joined with ", ".
    for (pugi::xml_node a = child(child(properties, "authors"), "author"); a; a = a.next_sibling())
        if (localName(a) == "author" && !r.trimmedText(a).empty())
            authors += (authors.empty() ? "" : ", ") + r.trimmedText(a);
    r.song.group = authors;
    // Only the first songbook gives the album.
    if (const pugi::xml_node book = child(child(properties, "songbooks"), "songbook"))
        r.song.album = r.cp(book.attribute("name").value());
    r.song.year = releasedYear(child(properties, "released").child_value());

    // The verses by name (the first of a name), in the file's order, and the order they are sung in.
    std::vector<pugi::xml_node> verses;
    std::unordered_map<std::string, pugi::xml_node> byName;
    for (pugi::xml_node v = child(root, "lyrics").first_child(); v; v = v.next_sibling())
        if (v.type() == pugi::node_element && (localName(v) == "verse" || localName(v) == "instrument")) {
            verses.push_back(v);
            // emplace keeps the first verse of each name, so verseOrder always points to that one.
            byName.emplace(v.attribute("name").value(), v);
        }
    std::vector<pugi::xml_node> sung;
    // verseOrder is split at whitespace, and names that match no verse are dropped. When nothing
    // is left, including when there is no order, the verses are sung in file order.
    std::istringstream order(child(properties, "verseOrder").child_value());
    for (std::string name; order >> name;)
        if (const auto v = byName.find(name); v != byName.end())
            sung.push_back(v->second);
    if (sung.empty())
        sung = verses;

    // Verses are told apart by the identity of their pugixml node, so a verse named twice in the
    // order counts as sung again the second time.
    std::unordered_set<const void*> given;
    for (const pugi::xml_node& verse : sung) {
        std::vector<SheetLine> lines;
        for (pugi::xml_node l = verse.first_child(); l; l = l.next_sibling()) {
            if (l.type() != pugi::node_element || localName(l) != "lines")
                continue;
            LinesReader reader(r);
            // When the first text directly inside <lines> holds a line break, the file is taken as
            // indented, and leading blanks are cut as layout.
            reader.layoutLead_ = std::string_view(l.child_value()).find('\n') != std::string_view::npos;
            reader.read(l);
            for (SheetLine& line : reader.finish(l.attribute("repeat").as_int()))
                lines.push_back(std::move(line));
        }
        if (lines.empty())
            continue;
        // A chorus sung again is cut to its first line only when that line has no chords and
        // KindOf takes it as a heading. Otherwise the verse is written in full again.
        const bool again = !given.insert(verse.internal_object()).second;
        // A chorus sung again is its heading alone, as song books write it.
        if (again && lines.front().chords.empty() && song::KindOf(lines.front().text) == song::LineKind::Heading)
            lines.resize(1);
        // Verses are separated by one empty line. Verses without lines were skipped above, so no
        // double empty line appears.
        if (!r.song.text.empty())
            r.song.text += "\r\n";
        for (const SheetLine& line : lines)
            AppendCatalogueLines(r.song.text, line);
    }
    return r.song;
}

} // namespace exchange
