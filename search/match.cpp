// Matching query words against one song's names and lyrics.
#include "search/match.h"

#include "search/fold.h"
#include "search/search.h"
#include "song/analysed.h"
#include "song/lines.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace search {

namespace detail {

namespace {

// Longest shown part of a matching line, in bytes.
constexpr size_t kLineShown = 60;
constexpr char kEllipsis = '\x85';

uint8_t byteAt(std::string_view t, size_t i) { return static_cast<uint8_t>(t[i]); }

// True when the folded word `w` starts a word of `t` at `pos`.
bool startsWordAt(std::string_view t, size_t pos, std::string_view w)
{
    const auto& f = Folds();
    if (pos + w.size() > t.size() || (pos > 0 && f.isWord(byteAt(t, pos - 1))))
        return false;
    for (size_t k = 0; k < w.size(); ++k)
        if (f.fold[byteAt(t, pos + k)] != static_cast<uint8_t>(w[k]))
            return false;
    return true;
}

// True when the match of `len` bytes at `pos` ends where the word of `t` ends.
bool endsWordAt(std::string_view t, size_t pos, size_t len)
{
    return pos + len == t.size() || !Folds().isWord(byteAt(t, pos + len));
}

// The values (byte | 0x20) of the bytes that fold to `folded`, into `out` (the first repeated
// where fewer); false when there are more than three.
bool anchors(uint8_t folded, uint8_t out[3])
{
    const auto& f = Folds();
    int n = 0;
    for (int b = 0; b < 256; ++b) {
        if (f.fold[static_cast<size_t>(b)] != folded)
            continue;
        const uint8_t key = static_cast<uint8_t>(b | 0x20);
        if (std::find(out, out + n, key) != out + n)
            continue;
        if (n == 3)
            return false;
        out[n++] = key;
    }
    for (int k = n; k < 3; ++k)
        out[k] = out[0];
    return n > 0;
}

// The next position at or after `from` where the needle starts a word of `t`, or npos.
size_t nextInText(std::string_view t, size_t from, const Needle& n)
{
    const size_t len = n.word.size();
    if (t.size() < len)
        return npos;
    const size_t end = t.size() - len + 1; // candidates lie before it
    size_t i = from;
#if defined(__SSE2__)
    if (n.wide) {
        const char* p = t.data();
        const size_t last = len - 1;
        const __m128i k20 = _mm_set1_epi8(0x20);
        const __m128i f0 = _mm_set1_epi8(static_cast<char>(n.first[0]));
        const __m128i f1 = _mm_set1_epi8(static_cast<char>(n.first[1]));
        const __m128i f2 = _mm_set1_epi8(static_cast<char>(n.first[2]));
        const __m128i l0 = _mm_set1_epi8(static_cast<char>(n.last[0]));
        const __m128i l1 = _mm_set1_epi8(static_cast<char>(n.last[1]));
        const __m128i l2 = _mm_set1_epi8(static_cast<char>(n.last[2]));
        for (; i + 16 <= end; i += 16) {
            const __m128i a = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), k20);
            const __m128i b = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + last)), k20);
            const __m128i ea = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, f0), _mm_cmpeq_epi8(a, f1)), _mm_cmpeq_epi8(a, f2));
            const __m128i eb = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, l0), _mm_cmpeq_epi8(b, l1)), _mm_cmpeq_epi8(b, l2));
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(ea, eb)));
            while (mask) {
                const size_t at = i + static_cast<size_t>(__builtin_ctz(mask));
                if (startsWordAt(t, at, n.word))
                    return at;
                mask &= mask - 1;
            }
        }
    }
#endif
    const auto& f = Folds();
    const uint8_t w0 = static_cast<uint8_t>(n.word[0]);
    for (; i < end; ++i)
        if (f.fold[byteAt(t, i)] == w0 && startsWordAt(t, i, n.word))
            return i;
    return npos;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

Needle::Needle(std::string w) : word(std::move(w))
{
    wide = anchors(static_cast<uint8_t>(word.front()), first) && anchors(static_cast<uint8_t>(word.back()), last);
}

Occurrence BestInLyrics(std::string_view t, const Needle& n)
{
    Occurrence first;
    size_t lineStart = 1, lineEnd = 0; // the last line looked at, and whether it holds chords
    bool chordLine = false;
    size_t from = 0;
    size_t pos;
    while ((pos = nextInText(t, from, n)) != npos) {
        if (pos < lineStart || pos >= lineEnd) {
            std::tie(lineStart, lineEnd) = song::LineAround(t, pos);
            chordLine = song::IsChordRow(song::KindOf(t.substr(lineStart, lineEnd - lineStart)));
        }
        if (chordLine) {
            from = lineEnd;
            continue;
        }
        if (endsWordAt(t, pos, n.word.size()))
            return {pos, true};
        if (!first.found())
            first = {pos, false};
        from = pos + 1;
    }
    return first;
}

std::string ShownLine(std::string_view t, size_t pos, size_t len)
{
    auto [start, end] = song::LineAround(t, pos);
    while (start < pos && isBlank(t[start]))
        ++start;
    while (end > pos + len && isBlank(t[end - 1]))
        --end;
    if (end - start <= kLineShown)
        return std::string(t.substr(start, end - start));
    size_t from = pos > start + kLineShown / 3 ? pos - kLineShown / 3 : start;
    size_t to = std::min(end, std::max(from + kLineShown, pos + len));
    if (to == end && end - kLineShown > start)
        from = std::min(from, end - kLineShown);
    // Whole words only: step forward to a word's start, back to a word's end.
    const auto& f = Folds();
    if (from > start) {
        size_t k = from;
        while (k < pos && f.isWord(byteAt(t, k - 1)))
            ++k;
        from = k;
        while (from < pos && isBlank(t[from]))
            ++from;
    }
    if (to < end) {
        size_t k = to;
        while (k > pos + len && f.isWord(byteAt(t, k)))
            --k;
        to = k;
        while (to > pos + len && isBlank(t[to - 1]))
            --to;
    }
    std::string out;
    if (from > start)
        out += kEllipsis;
    out += t.substr(from, to - from);
    if (to < end)
        out += kEllipsis;
    return out;
}

} // namespace detail

std::vector<std::string> QueryWords(std::string_view query)
{
    const auto& f = detail::Folds();
    std::vector<std::string> words;
    std::string word;
    for (const char c : query) {
        const uint8_t folded = f.fold[static_cast<uint8_t>(c)];
        if (folded) {
            word += static_cast<char>(folded);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

} // namespace search
