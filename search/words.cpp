// The lyrics' word index: built by one pass over the texts, read by a range of sorted words.
#include "search/words.h"

#include "search/fold.h"
#include "song/analysed.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace search {

namespace {

// Seven bits per byte, low bits first, with the high bit set on every byte but the last. For
// example, 300 (0x12C) is written as 0xAC then 0x02, and any value below 128 takes one byte.
void putNumber(std::vector<uint8_t>& out, uint32_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

// Reads back what putNumber wrote and moves p past it. Callers keep p inside one word's range of
// posts.
uint32_t takeNumber(const uint8_t*& p)
{
    uint32_t v = 0;
    for (int shift = 0;; shift += 7) {
        const uint8_t b = *p++;
        v |= static_cast<uint32_t>(b & 0x7F) << shift;
        if (!(b & 0x80))
            return v;
    }
}

// A transparent hash, so that together with std::equal_to<> numbers.find can take a string_view
// without building a std::string.
struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// How often the build looks at the stop flag, in songs.
constexpr size_t kStopEvery = 32;

bool isBreak(char c) { return c == '\r' || c == '\n'; }

// f(folded word, its place in `t`) for every word of the lyric lines of `t`, in order.
template <class F>
void forEachWord(std::string_view t, std::string& folded, F&& f)
{
    // Lines end at '\r' or '\n'. A "\r\n" leaves an empty line between the two bytes, which the
    // empty check skips.
    const auto& fold = detail::Folds();
    size_t lineStart = 0;
    while (lineStart < t.size()) {
        size_t lineEnd = lineStart;
        while (lineEnd < t.size() && !isBreak(t[lineEnd]))
            ++lineEnd;
        const std::string_view line = t.substr(lineStart, lineEnd - lineStart);
        if (!line.empty() && !song::IsChordRow(song::KindOf(line))) {
            for (size_t i = 0; i < line.size();) {
                if (!fold.isWord(static_cast<uint8_t>(line[i]))) {
                    ++i;
                    continue;
                }
                const size_t start = i;
                folded.clear();
                for (; i < line.size() && fold.isWord(static_cast<uint8_t>(line[i])); ++i)
                    folded += static_cast<char>(fold.fold[static_cast<uint8_t>(line[i])]);
                // The place is the word's byte offset in the whole text, not in its line. The view
                // lives in the caller's reusable buffer and is valid only during the call.
                f(std::string_view(folded), static_cast<uint32_t>(lineStart + start));
            }
        }
        lineStart = lineEnd + 1;
    }
}

// A song's code for a word found at `place`, whole or as the start of a longer word, kept when
// better than `best`: a whole word before any start, an earlier start before a later one.
void keepBest(uint32_t& best, uint32_t place, bool whole)
{
    // A code holds the place shifted left by one, with the low bit set for a prefix. For example,
    // a prefix at 10 gives 21. A whole word at 40 (code 80) then replaces it, a prefix at 5
    // replaces it with 11, and a prefix at 12 leaves it.
    if (whole) {
        if (best == LyricsWords::kNone || (best & 1) || place < best >> 1)
            best = place << 1;
    } else if (best == LyricsWords::kNone || ((best & 1) && place < best >> 1)) {
        best = (place << 1) | 1;
    }
}

} // namespace

LyricsWords::LyricsWords(size_t count, const std::function<std::string_view(size_t)>& textOf,
                         const std::atomic<bool>* stop)
    : songs_(count)
{
    struct Word {
        // UINT32_MAX marks a word not yet seen in any song.
        uint32_t lastSong = UINT32_MAX;
        std::vector<uint8_t> posts;
    };
    std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> numbers;
    std::vector<Word> words;
    std::string folded;
    for (size_t s = 0; s < count; ++s) {
        // If stopped, the constructor returns before built_ and complete_ are set, so Match finds
        // nothing.
        if (stop && s % kStopEvery == 0 && stop->load(std::memory_order_relaxed))
            return;
        forEachWord(textOf(s), folded, [&](std::string_view word, uint32_t place) {
            auto it = numbers.find(word);
            if (it == numbers.end()) {
                it = numbers.emplace(word, static_cast<uint32_t>(words.size())).first;
                words.emplace_back();
            }
            Word& w = words[it->second];
            if (w.lastSong == s)
                return; // the first place in a song is the one a query shows
            // A song is stored as a gap: the first posting stores the song number, each later one
            // stores s minus (lastSong + 1). For example, songs 3, 4 and 9 are stored as 3, 0 and
            // 4.
            putNumber(w.posts, static_cast<uint32_t>(s - (w.lastSong == UINT32_MAX ? 0 : w.lastSong + 1)));
            putNumber(w.posts, place);
            w.lastSong = static_cast<uint32_t>(s);
        });
    }

    // Sorted by their folded bytes, so that the words a query word starts stand together.
    std::vector<std::pair<std::string_view, uint32_t>> sorted(numbers.begin(), numbers.end());
    // The words are unique keys, so this orders the pairs by word bytes alone.
    std::sort(sorted.begin(), sorted.end());
    size_t vocabularyBytes = 0, postBytes = 0;
    for (const auto& [word, number] : sorted) {
        vocabularyBytes += word.size();
        postBytes += words[number].posts.size();
    }
    // In the flat layout, word k is vocabulary[wordAt[k], wordAt[k+1]) and its posts are
    // posts[postAt[k], postAt[k+1]). The extra entry pushed at the end makes k+1 valid for the
    // last word.
    auto built = std::make_shared<Built>();
    built->vocabulary.reserve(vocabularyBytes);
    built->posts.reserve(postBytes);
    built->wordAt.reserve(sorted.size() + 1);
    built->postAt.reserve(sorted.size() + 1);
    for (const auto& [word, number] : sorted) {
        built->wordAt.push_back(static_cast<uint32_t>(built->vocabulary.size()));
        built->postAt.push_back(static_cast<uint32_t>(built->posts.size()));
        built->vocabulary += word;
        std::vector<uint8_t>& p = words[number].posts;
        built->posts.insert(built->posts.end(), p.begin(), p.end());
        // Each word's buffer is released as soon as it has been copied.
        std::vector<uint8_t>().swap(p);
    }
    built->wordAt.push_back(static_cast<uint32_t>(built->vocabulary.size()));
    built->postAt.push_back(static_cast<uint32_t>(built->posts.size()));
    built_ = std::move(built);
    complete_ = true;
}

uint32_t LyricsWords::Matches::Code(size_t song) const
{
    // In dense form codes_ is indexed by song. Otherwise songs_ is sorted ascending and codes_
    // runs parallel to it.
    if (dense_)
        return codes_[song];
    const auto it = std::lower_bound(songs_.begin(), songs_.end(), static_cast<uint32_t>(song));
    return it != songs_.end() && *it == song ? codes_[static_cast<size_t>(it - songs_.begin())] : kNone;
}

LyricsWords::Matches LyricsWords::Match(std::string_view word) const
{
    Matches m;
    if (!built_)
        return m;
    const Built& b = *built_;
    const size_t n = b.wordAt.empty() ? 0 : b.wordAt.size() - 1;
    const auto wordOf = [&b](size_t k) {
        return std::string_view(b.vocabulary).substr(b.wordAt[k], b.wordAt[k + 1] - b.wordAt[k]);
    };
    // The first word not below the query word; those it starts follow it.
    size_t lo = 0, hi = n;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (wordOf(mid) < word)
            lo = mid + 1;
        else
            hi = mid;
    }
    size_t end = lo;
    // Bytewise order keeps every word the query starts in one run, for example "lov" followed by
    // "love", "lover" and "loves".
    while (end < n && wordOf(end).substr(0, word.size()) == word)
        ++end;
    // Each song takes two bytes at least: few bytes, few songs, listed; else one code per song.
    const size_t bytes = b.postAt[end] - b.postAt[lo];
    // Each posting takes at least one gap byte and one place byte, so bytes/2 bounds the number of
    // songs. For example, with 16000 songs and 3000 bytes, 1500 > 1000, so the result is dense.
    m.dense_ = bytes / 2 > songs_ / 16;
    std::vector<std::pair<uint32_t, uint32_t>> few; // song, code
    if (m.dense_)
        m.codes_.assign(songs_, kNone);
    const auto found = [&](uint32_t song, uint32_t place, bool whole) {
        if (m.dense_) {
            keepBest(m.codes_[song], place, whole);
        } else {
            uint32_t code = kNone;
            keepBest(code, place, whole);
            few.emplace_back(song, code);
        }
    };
    for (size_t k = lo; k < end; ++k) {
        // If the query word itself is in the vocabulary, it is exactly the word of the same
        // length.
        const bool whole = wordOf(k).size() == word.size(); // sorted first of all it starts
        const uint8_t* p = b.posts.data() + b.postAt[k];
        const uint8_t* stop = b.posts.data() + b.postAt[k + 1];
        uint32_t song = 0;
        bool first = true;
        while (p < stop) {
            // This undoes the gap coding: starting from 3, 0 and 4, it gives songs 3, 3+0+1 = 4,
            // and 4+4+1 = 9.
            song += takeNumber(p) + (first ? 0 : 1);
            first = false;
            const uint32_t place = takeNumber(p);
            // songOfBuilt_ maps build-time numbers to current ones and stays empty until an
            // Update. kNone marks a song that was removed or re-read; a re-read song's words are
            // in posted_.
            const uint32_t now = songOfBuilt_.empty() ? song : songOfBuilt_[song];
            if (now != kNone)
                found(now, place, whole);
        }
    }
    // Songs read again by Update keep their words sorted, so the same prefix range is found by
    // binary search.
    for (const Posted& posted : posted_) {
        auto it = std::lower_bound(posted.words.begin(), posted.words.end(), word,
                                   [](const auto& w, std::string_view q) { return std::string_view(w.first) < q; });
        for (; it != posted.words.end() && std::string_view(it->first).substr(0, word.size()) == word; ++it)
            found(posted.song, it->second, it->first.size() == word.size());
    }
    if (!m.dense_) {
        // A song can appear more than once, from several matching words or from posted_. Those
        // entries are merged through keepBest, taking code >> 1 as the place and a clear low bit
        // as whole.
        std::sort(few.begin(), few.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [song, code] : few) {
            if (!m.songs_.empty() && m.songs_.back() == song) {
                keepBest(m.codes_.back(), code >> 1, (code & 1) == 0);
                continue;
            }
            m.songs_.push_back(song);
            m.codes_.push_back(code);
        }
    }
    return m;
}

std::vector<uint32_t> LyricsWords::Find(std::string_view word) const
{
    const Matches m = Match(word);
    if (m.dense_)
        return m.codes_;
    std::vector<uint32_t> out(songs_, kNone);
    for (size_t i = 0; i < m.songs_.size(); ++i)
        out[m.songs_[i]] = m.codes_[i];
    return out;
}

// Songs after the removed one shift down by one, in both the build map and posted_, to follow the
// table's numbering.
void LyricsWords::removeSong(size_t song)
{
    forget(song);
    for (uint32_t& s : songOfBuilt_)
        if (s != kNone && s > song)
            --s;
    for (Posted& p : posted_)
        if (p.song > song)
            --p.song;
    --songs_;
}

// The built postings stay in place but are hidden through kNone, while posted entries are dropped.
void LyricsWords::forget(size_t song)
{
    for (uint32_t& s : songOfBuilt_)
        if (s == song)
            s = kNone;
    std::erase_if(posted_, [&](const Posted& p) { return p.song == song; });
}

void LyricsWords::Update(std::span<const SongChange> changes, const std::function<std::string_view(size_t)>& textOf)
{
    // The first Update maps each built song to itself. From then on, removals and re-reads edit
    // this map instead of the packed posts.
    if (songOfBuilt_.empty() && built_) {
        songOfBuilt_.resize(songs_ - posted_.size());
        for (size_t s = 0; s < songOfBuilt_.size(); ++s)
            songOfBuilt_[s] = static_cast<uint32_t>(s);
    }
    // The songs to read again, numbered as the changes so far leave them.
    std::vector<size_t> dirty;
    for (const SongChange& c : changes) {
        switch (c.kind) {
        case SongChange::Kind::Removed:
            removeSong(c.position);
            // A removed song needs no reading. Dirty numbers above it shift down just as the songs
            // do.
            std::erase(dirty, c.position);
            for (size_t& d : dirty)
                d -= d > c.position;
            break;
        case SongChange::Kind::Added:
            dirty.push_back(songs_++); // an added record stands at the end
            break;
        case SongChange::Kind::Replaced:
            dirty.push_back(c.position);
            break;
        }
    }
    std::sort(dirty.begin(), dirty.end());
    // A song changed twice is read only once.
    dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
    std::string folded;
    for (const size_t d : dirty) {
        forget(d);
        Posted p;
        p.song = static_cast<uint32_t>(d);
        forEachWord(textOf(d), folded, [&](std::string_view word, uint32_t place) {
            p.words.emplace_back(word, place);
        });
        // Sorted by word, the first place of each kept.
        std::stable_sort(p.words.begin(), p.words.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        p.words.erase(std::unique(p.words.begin(), p.words.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                      p.words.end());
        posted_.push_back(std::move(p));
        ++updated_;
    }
}

size_t LyricsWords::Bytes() const
{
    // The total counts capacities, not sizes. For each posted word it adds the string's capacity
    // plus the size of the pair.
    size_t bytes = songOfBuilt_.capacity() * sizeof(uint32_t);
    if (built_)
        bytes += built_->vocabulary.capacity() + (built_->wordAt.capacity() + built_->postAt.capacity()) * sizeof(uint32_t)
                 + built_->posts.capacity();
    for (const Posted& p : posted_)
        for (const auto& w : p.words)
            bytes += w.first.capacity() + sizeof(w);
    return bytes;
}

} // namespace search
