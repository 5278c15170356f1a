// The lyrics' word index: built by one pass over the texts, read by a range of sorted words.
#include "search/words.h"

#include "search/fold.h"
#include "song/analysed.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace search {

namespace {

void putNumber(std::vector<uint8_t>& out, uint32_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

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

struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// How often the build looks at the stop flag, in songs.
constexpr size_t kStopEvery = 32;

bool isBreak(char c) { return c == '\r' || c == '\n'; }

} // namespace

LyricsWords::LyricsWords(size_t count, const std::function<std::string_view(size_t)>& textOf,
                         const std::atomic<bool>* stop)
    : songs_(count)
{
    const auto& f = detail::Folds();
    struct Word {
        uint32_t lastSong = UINT32_MAX;
        std::vector<uint8_t> posts;
    };
    std::unordered_map<std::string, uint32_t, Hash, std::equal_to<>> numbers;
    std::vector<Word> words;
    std::string folded;
    for (size_t s = 0; s < count; ++s) {
        if (stop && s % kStopEvery == 0 && stop->load(std::memory_order_relaxed))
            return;
        const std::string_view t = textOf(s);
        size_t lineStart = 0;
        while (lineStart < t.size()) {
            size_t lineEnd = lineStart;
            while (lineEnd < t.size() && !isBreak(t[lineEnd]))
                ++lineEnd;
            const std::string_view line = t.substr(lineStart, lineEnd - lineStart);
            if (!line.empty() && !song::IsChordRow(song::KindOf(line))) {
                for (size_t i = 0; i < line.size();) {
                    if (!f.isWord(static_cast<uint8_t>(line[i]))) {
                        ++i;
                        continue;
                    }
                    const size_t start = i;
                    folded.clear();
                    for (; i < line.size() && f.isWord(static_cast<uint8_t>(line[i])); ++i)
                        folded += static_cast<char>(f.fold[static_cast<uint8_t>(line[i])]);
                    auto it = numbers.find(std::string_view(folded));
                    if (it == numbers.end()) {
                        it = numbers.emplace(folded, static_cast<uint32_t>(words.size())).first;
                        words.emplace_back();
                    }
                    Word& w = words[it->second];
                    if (w.lastSong == s)
                        continue; // the first place in a song is the one a query shows
                    putNumber(w.posts, static_cast<uint32_t>(s - (w.lastSong == UINT32_MAX ? 0 : w.lastSong + 1)));
                    putNumber(w.posts, static_cast<uint32_t>(lineStart + start));
                    w.lastSong = static_cast<uint32_t>(s);
                }
            }
            lineStart = lineEnd + 1;
        }
    }

    // Sorted by their folded bytes, so that the words a query word starts stand together.
    std::vector<std::pair<std::string_view, uint32_t>> sorted(numbers.begin(), numbers.end());
    std::sort(sorted.begin(), sorted.end());
    size_t vocabularyBytes = 0, postBytes = 0;
    for (const auto& [word, number] : sorted) {
        vocabularyBytes += word.size();
        postBytes += words[number].posts.size();
    }
    vocabulary_.reserve(vocabularyBytes);
    posts_.reserve(postBytes);
    wordAt_.reserve(sorted.size() + 1);
    postAt_.reserve(sorted.size() + 1);
    for (const auto& [word, number] : sorted) {
        wordAt_.push_back(static_cast<uint32_t>(vocabulary_.size()));
        postAt_.push_back(static_cast<uint32_t>(posts_.size()));
        vocabulary_ += word;
        std::vector<uint8_t>& p = words[number].posts;
        posts_.insert(posts_.end(), p.begin(), p.end());
        std::vector<uint8_t>().swap(p);
    }
    wordAt_.push_back(static_cast<uint32_t>(vocabulary_.size()));
    postAt_.push_back(static_cast<uint32_t>(posts_.size()));
    complete_ = true;
}

std::vector<uint32_t> LyricsWords::Find(std::string_view word) const
{
    std::vector<uint32_t> out(songs_, kNone);
    const size_t n = wordAt_.empty() ? 0 : wordAt_.size() - 1;
    const auto wordOf = [this](size_t k) {
        return std::string_view(vocabulary_).substr(wordAt_[k], wordAt_[k + 1] - wordAt_[k]);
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
    for (size_t k = lo; k < n; ++k) {
        const std::string_view v = wordOf(k);
        if (v.substr(0, word.size()) != word)
            break;
        const bool whole = v.size() == word.size(); // sorted first of all it starts
        const uint8_t* p = posts_.data() + postAt_[k];
        const uint8_t* end = posts_.data() + postAt_[k + 1];
        uint32_t song = 0;
        bool first = true;
        while (p < end) {
            song += takeNumber(p) + (first ? 0 : 1);
            first = false;
            const uint32_t place = takeNumber(p);
            uint32_t& best = out[song];
            if (whole)
                best = place << 1;
            else if (best == kNone || ((best & 1) && place < best >> 1))
                best = (place << 1) | 1;
        }
    }
    return out;
}

size_t LyricsWords::Bytes() const
{
    return vocabulary_.capacity() + (wordAt_.capacity() + postAt_.capacity()) * sizeof(uint32_t) + posts_.capacity();
}

} // namespace search
