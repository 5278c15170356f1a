#include "search/search.h"

#include "search/fold.h"
#include "search/index.h"
#include "song/analysed.h"
#include "song/lines.h"
#include "song/record.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace search {

namespace {

using detail::Folds;

constexpr size_t npos = std::string_view::npos;

// Where a match counts in the "earlier first" order: a title before a group before lyrics.
constexpr uint64_t kGroupBase = 1u << 12;  // past any title (100 bytes)
constexpr uint64_t kLyricsBase = 1u << 13; // past any group

// Longest shown part of a matching line, in bytes.
constexpr size_t kLineShown = 60;
constexpr char kEllipsis = '\x85';

// How often a scan looks at the cancel flag, in songs.
constexpr size_t kCancelEvery = 256;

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

// A bit for the folded first letter of a word: a title none of whose words starts with a query
// word's letter is passed over without reading it.
uint64_t startBit(uint8_t folded) { return uint64_t{1} << (folded & 63); }

struct Occurrence {
    size_t pos = npos;
    bool whole = false;
    bool found() const { return pos != npos; }
};

// The first whole-word occurrence of `w` in a folded name (0 between words), else its first
// prefix occurrence.
Occurrence bestInFolded(std::string_view t, std::string_view w)
{
    const char w0 = w[0];
    const size_t len = w.size();
    Occurrence first;
    for (size_t i = 0; i + len <= t.size(); ++i) {
        if (t[i] != w0 || (i > 0 && t[i - 1]) || std::memcmp(t.data() + i + 1, w.data() + 1, len - 1) != 0)
            continue;
        if (i + len == t.size() || !t[i + len])
            return {i, true};
        if (!first.found())
            first = {i, false};
    }
    return first;
}

// A query word prepared for scanning long texts: the values (byte | 0x20) that every spelling of
// its first and last letter has, so that sixteen bytes are tested at once for both.
struct Needle {
    std::string word;
    uint8_t first[3] = {};
    uint8_t last[3] = {};
    bool wide = true; // the anchors cover every spelling

    explicit Needle(std::string w) : word(std::move(w))
    {
        wide = anchors(static_cast<uint8_t>(word.front()), first) && anchors(static_cast<uint8_t>(word.back()), last);
    }

private:
    static bool anchors(uint8_t folded, uint8_t out[3])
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
};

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

// The first whole-word occurrence of the needle in lyric lines of `t`, else its first prefix one.
Occurrence bestInLyrics(std::string_view t, const Needle& n)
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

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The line holding a match, without its outer blanks, cut to about kLineShown bytes around the
// match at word boundaries, with an ellipsis where it was cut.
std::string shownLine(std::string_view t, size_t pos, size_t len)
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

struct Candidate {
    uint64_t position; // sum of the words' places: earlier is better
    uint32_t at;       // the song's place in the index, which is the list's order of group and title
    uint32_t partial;  // query words matched only as the start of a longer word
    bool lyrics;
    uint32_t linePos;  // first lyric match, for the shown line
    uint32_t lineLen;
};

bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

} // namespace

std::vector<std::string> QueryWords(std::string_view query)
{
    const auto& f = Folds();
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

std::vector<Hit> Find(std::span<const SongRef> songs, std::string_view query, Scope scope,
                      const std::atomic<bool>* cancel)
{
    return Index(std::vector<SongRef>(songs.begin(), songs.end())).Find(query, scope, cancel);
}

namespace {

// The names in the list's order within each part (a title counts only within its group), parts
// in their numbers' order, equal names by their number. `keys` holds each name's first-level key
// (keyAt: where each starts, and one past the last), made once instead of collating at every
// comparison; names whose keys are equal are collated in full.
template <class NameOf>
std::vector<uint32_t> listOrder(const std::vector<uint32_t>& partOf, size_t parts, std::string_view keys,
                                const std::vector<uint32_t>& keyAt, NameOf nameOf)
{
    const size_t n = partOf.size();
    std::vector<uint32_t> partStart(parts + 1);
    for (const uint32_t p : partOf)
        ++partStart[p + 1];
    for (size_t p = 0; p < parts; ++p)
        partStart[p + 1] += partStart[p];
    // Each name's key's first eight bytes as one number (zeros past its end, which sort as its
    // final 0 does) decide most comparisons without reading the keys.
    const auto key = [&](uint32_t i) { return keys.substr(keyAt[i], keyAt[i + 1] - keyAt[i]); };
    std::vector<std::pair<uint64_t, uint32_t>> order(n);
    {
        std::vector<uint32_t> next(partStart.begin(), partStart.end() - 1);
        for (size_t i = 0; i < n; ++i) {
            const std::string_view k = key(static_cast<uint32_t>(i));
            uint64_t head = 0;
            for (size_t b = 0; b < 8; ++b)
                head = head << 8 | (b < k.size() ? static_cast<uint8_t>(k[b]) : 0u);
            order[next[partOf[i]]++] = {head, static_cast<uint32_t>(i)};
        }
    }
    const auto less = [&](const std::pair<uint64_t, uint32_t>& x, const std::pair<uint64_t, uint32_t>& y) {
        if (x.first != y.first)
            return x.first < y.first;
        const uint32_t a = x.second, b = y.second;
        if (const int c = key(a).compare(key(b)))
            return c < 0;
        const std::string_view na = nameOf(a), nb = nameOf(b);
        if (na != nb)
            return ListLess(na, nb);
        return a < b;
    };
    std::vector<uint32_t> sorted(n);
    for (size_t p = 0; p < parts; ++p) {
        std::sort(order.begin() + partStart[p], order.begin() + partStart[p + 1], less);
        for (size_t k = partStart[p]; k < partStart[p + 1]; ++k)
            sorted[k] = order[k].second;
    }
    return sorted;
}

} // namespace

Index::Index(std::vector<SongRef> songs) : refs_(std::move(songs))
{
    build();
}

Index::Index(const store::TClientDataSet& songs)
{
    const int group = songs.FindField(song::kGroupField.name);
    const int title = songs.FindField(song::kTitleField.name);
    const int text = songs.FindField(song::kTextField.name);
    if (group >= 0 && title >= 0 && text >= 0) {
        groupField_ = static_cast<size_t>(group);
        titleField_ = static_cast<size_t>(title);
        textField_ = static_cast<size_t>(text);
        const int n = songs.AllRecordCount();
        rows_.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            rows_.push_back(&songs.AllRecordValues(i));
    }
    build();
}

void Index::build()
{
    const auto& f = Folds();
    const size_t n = rows_.empty() ? refs_.size() : rows_.size();
    // One pass over the songs in the table's order, each title read once: its group's number
    // (songs of a group mostly stand together), its folded bytes, its sort key.
    std::unordered_map<std::string_view, uint32_t> groupNumber;
    std::vector<uint32_t> groupOf(n);
    std::vector<const char*> titleBytes(n);
    std::string folded, keys;
    std::vector<uint32_t> foldedAt(n + 1), keyAt(n + 1);
    folded.reserve(n * 24);
    keys.reserve(n * 24);
    std::string_view lastGroup;
    uint32_t lastNumber = 0;
    for (size_t i = 0; i < n; ++i) {
        // A table's records lie scattered over the heap, three steps from their bytes: fetch each
        // step some songs ahead so that the reads overlap instead of waiting in turn.
        if (!rows_.empty()) {
            if (i + 32 < n)
                __builtin_prefetch(rows_[i + 32]);
            if (i + 16 < n) {
                __builtin_prefetch(rows_[i + 16]->data() + groupField_);
                __builtin_prefetch(rows_[i + 16]->data() + titleField_);
            }
            if (i + 8 < n) {
                const std::vector<std::string>& ahead = *rows_[i + 8];
                __builtin_prefetch(ahead[groupField_].data());
                __builtin_prefetch(ahead[titleField_].data());
            }
        }
        const std::string_view group = groupName(i);
        if (i == 0 || group != lastGroup) {
            const auto [it, added] = groupNumber.emplace(group, static_cast<uint32_t>(groups_.size()));
            if (added)
                groups_.push_back(group);
            lastGroup = group;
            lastNumber = it->second;
        }
        groupOf[i] = lastNumber;
        const std::string_view name = title(i);
        titleBytes[i] = name.data();
        foldedAt[i] = static_cast<uint32_t>(folded.size());
        for (const char c : name)
            folded += static_cast<char>(f.fold[static_cast<uint8_t>(c)]);
        keyAt[i] = static_cast<uint32_t>(keys.size());
        AppendListPrimaryKey(name, keys);
    }
    foldedAt[n] = static_cast<uint32_t>(folded.size());
    keyAt[n] = static_cast<uint32_t>(keys.size());
    const std::vector<uint32_t> byTitle =
        listOrder(groupOf, groups_.size(), keys, keyAt, [&](size_t i) { return title(i); });

    const size_t g = groups_.size();
    groupsFolded_.reserve(g);
    keys.clear();
    std::vector<uint32_t> groupKeyAt(g + 1);
    for (size_t k = 0; k < g; ++k) {
        const std::string_view name = groups_[k];
        std::string foldedGroup(name.size(), '\0');
        for (size_t j = 0; j < name.size(); ++j)
            foldedGroup[j] = static_cast<char>(f.fold[static_cast<uint8_t>(name[j])]);
        groupsFolded_.push_back(std::move(foldedGroup));
        groupKeyAt[k] = static_cast<uint32_t>(keys.size());
        AppendListPrimaryKey(name, keys);
    }
    groupKeyAt[g] = static_cast<uint32_t>(keys.size());
    const std::vector<uint32_t> groupOrder =
        listOrder(std::vector<uint32_t>(g, 0), 1, keys, groupKeyAt, [&](size_t k) { return groups_[k]; });

    // The songs laid out in the list's order: groups in order, each group's titles in order, so
    // that a scan finds them already sorted by name.
    std::vector<uint32_t> groupStart(g + 1);
    for (const uint32_t k : groupOf)
        ++groupStart[k + 1];
    for (size_t k = 0; k < g; ++k)
        groupStart[k + 1] += groupStart[k];
    song_.reserve(n);
    for (const uint32_t k : groupOrder)
        song_.insert(song_.end(), byTitle.begin() + groupStart[k], byTitle.begin() + groupStart[k + 1]);
    folded_.reserve(folded.size());
    titleAt_.resize(n + 1);
    titleBytes_.resize(n);
    titleStarts_.resize(n);
    groupOf_.resize(n);
    for (size_t at = 0; at < n; ++at) {
        const uint32_t i = song_[at];
        groupOf_[at] = groupOf[i];
        titleBytes_[at] = titleBytes[i];
        titleAt_[at] = static_cast<uint32_t>(folded_.size());
        const std::string_view t = std::string_view(folded).substr(foldedAt[i], foldedAt[i + 1] - foldedAt[i]);
        folded_ += t;
        uint64_t starts = 0;
        for (size_t k = 0; k < t.size(); ++k)
            if (t[k] && (k == 0 || !t[k - 1]))
                starts |= startBit(static_cast<uint8_t>(t[k]));
        titleStarts_[at] = starts;
    }
    titleAt_[n] = static_cast<uint32_t>(folded_.size());
}

std::vector<Hit> Index::Find(std::string_view query, Scope scope, const std::atomic<bool>* cancel) const
{
    const std::vector<std::string> words = QueryWords(query);
    if (words.empty())
        return {};
    size_t letters = 0;
    for (const std::string& w : words)
        letters += w.size();
    const bool lyrics = scope != Scope::TitlesAndGroups && letters >= kLyricsMinLetters;
    if (scope == Scope::Lyrics && !lyrics)
        return {};

    std::vector<Needle> needles;
    if (lyrics)
        for (const std::string& w : words)
            needles.emplace_back(w);
    // Lyrics are searched for the longest words first: they rule a song out soonest.
    std::vector<size_t> longestFirst(words.size());
    for (size_t k = 0; k < words.size(); ++k)
        longestFirst[k] = k;
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
                     [&](size_t a, size_t b) { return words[a].size() > words[b].size(); });

    // Each distinct group is looked at once per word, not once per song.
    std::vector<std::vector<Occurrence>> inGroups(words.size());
    std::vector<uint64_t> startBits(words.size());
    for (size_t k = 0; k < words.size(); ++k) {
        inGroups[k].reserve(groups_.size());
        for (const std::string& g : groupsFolded_)
            inGroups[k].push_back(bestInFolded(g, words[k]));
        startBits[k] = startBit(static_cast<uint8_t>(words[k][0]));
    }

    std::vector<Candidate> found;
    std::vector<bool> inLyrics(words.size());
    for (size_t s = 0; s < Size(); ++s) {
        if (s % kCancelEvery == 0 && cancelled(cancel))
            return {};
        uint32_t partial = 0;
        uint64_t position = 0;
        bool needLyrics = false;
        for (size_t k = 0; k < words.size(); ++k) {
            const Occurrence inTitle =
                titleStarts_[s] & startBits[k] ? bestInFolded(foldedTitle(s), words[k]) : Occurrence{};
            const Occurrence inGroup = inTitle.whole ? Occurrence{} : inGroups[k][groupOf_[s]];
            inLyrics[k] = false;
            if (inTitle.found() && (inTitle.whole || !inGroup.whole)) {
                partial += !inTitle.whole;
                position += inTitle.pos;
            } else if (inGroup.found()) {
                partial += !inGroup.whole;
                position += kGroupBase + inGroup.pos;
            } else {
                inLyrics[k] = needLyrics = true;
                if (!lyrics)
                    break;
            }
        }
        if (!needLyrics) {
            if (scope != Scope::Lyrics)
                found.push_back({position, static_cast<uint32_t>(s), partial, false, 0, 0});
            continue;
        }
        if (!lyrics)
            continue;
        const std::string_view lyricsText = text(song_[s]);
        size_t linePos = npos, lineLen = 0;
        bool all = true;
        for (const size_t k : longestFirst) {
            if (!inLyrics[k])
                continue;
            const Occurrence o = bestInLyrics(lyricsText, needles[k]);
            if (!o.found()) {
                all = false;
                break;
            }
            partial += !o.whole;
            position += kLyricsBase + o.pos;
            if (o.pos < linePos) {
                linePos = o.pos;
                lineLen = words[k].size();
            }
        }
        if (all)
            found.push_back({position, static_cast<uint32_t>(s), partial, true,
                             static_cast<uint32_t>(linePos), static_cast<uint32_t>(lineLen)});
    }
    if (cancelled(cancel))
        return {};

    // Found in the index's order, so group and title in the list's order, and the table's order
    // for equal names, are already the last key.
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
        if (a.lyrics != b.lyrics)
            return b.lyrics;
        if (a.partial != b.partial)
            return a.partial < b.partial;
        if (a.position != b.position)
            return a.position < b.position;
        return a.at < b.at;
    });
    if (cancelled(cancel))
        return {};

    std::vector<Hit> hits(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        const Candidate& c = found[i];
        Hit& h = hits[i];
        h.song = song_[c.at];
        h.inLyrics = c.lyrics;
        h.group = groups_[groupOf_[c.at]];
        h.title = {titleBytes_[c.at], titleAt_[c.at + 1] - titleAt_[c.at]};
        if (c.lyrics)
            h.line = shownLine(text(h.song), c.linePos, c.lineLen);
    }
    return hits;
}

std::vector<SongRef> SongsOf(const store::TClientDataSet& songs)
{
    const int group = songs.FindField(song::kGroupField.name);
    const int title = songs.FindField(song::kTitleField.name);
    const int text = songs.FindField(song::kTextField.name);
    std::vector<SongRef> out;
    if (group < 0 || title < 0 || text < 0)
        return out;
    const int n = songs.AllRecordCount();
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::vector<std::string>& v = songs.AllRecordValues(i);
        out.push_back({v[static_cast<size_t>(group)], v[static_cast<size_t>(title)], v[static_cast<size_t>(text)]});
    }
    return out;
}

std::vector<Hit> Find(const store::TClientDataSet& songs, std::string_view query, Scope scope,
                      const std::atomic<bool>* cancel)
{
    return Index(songs).Find(query, scope, cancel);
}

std::string HitText(const Hit& hit)
{
    std::string s;
    s.reserve(hit.group.size() + hit.title.size() + hit.line.size() + 6);
    s += hit.group;
    s += " - ";
    s += hit.title;
    if (hit.inLyrics) {
        s += " \x97 ";
        s += hit.line;
    }
    return s;
}

} // namespace search
