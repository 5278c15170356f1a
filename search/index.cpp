// The index: the songs' titles and groups folded once and laid out in the list's order, and the
// scan that answers a query over them.
#include "search/index.h"

#include "order/order.h"
#include "search/fold.h"
#include "search/match.h"
#include "song/record.h"

#include <algorithm>
#include <thread>
#include <unordered_map>

namespace search {

namespace {

using detail::BestInFolded;
using detail::BestInLyrics;
using detail::Folds;
using detail::Needle;
using detail::npos;
using detail::Occurrence;

// Where a match counts in the "earlier first" order: a title before a group before lyrics.
constexpr uint64_t kGroupBase = 1u << 12;  // past any title (100 bytes)
constexpr uint64_t kLyricsBase = 1u << 13; // past any group

// How often a scan looks at the cancel flag, in songs.
constexpr size_t kCancelEvery = 256;

// A bit for the folded first letter of a word: a title none of whose words starts with a query
// word's letter is passed over without reading it.
uint64_t startBit(uint8_t folded) { return uint64_t{1} << (folded & 63); }

struct Candidate {
    uint64_t position; // sum of the words' places: earlier is better
    uint32_t at;       // the song's place in the index, which is the list's order of group and title
    uint32_t partial;  // query words matched only as the start of a longer word
    bool lyrics;
    uint32_t linePos;  // first lyric match, for the shown line
    uint32_t lineLen;
};

struct Keyed {
    uint64_t key;
    uint32_t number;
};

// Stable sort by key, a byte at a time from the lowest; bytes that every key shares are passed
// over, so a result's few distinct places take two or three passes.
void RadixSort(std::vector<Keyed>& v)
{
    uint64_t any = 0, every = ~uint64_t{0};
    for (const Keyed& e : v) {
        any |= e.key;
        every &= e.key;
    }
    const uint64_t varying = any ^ every;
    std::vector<Keyed> out(v.size());
    for (int shift = 0; shift < 64; shift += 8) {
        if (((varying >> shift) & 0xFF) == 0)
            continue;
        size_t start[257] = {};
        for (const Keyed& e : v)
            ++start[((e.key >> shift) & 0xFF) + 1];
        for (int b = 0; b < 256; ++b)
            start[b + 1] += start[b];
        for (const Keyed& e : v)
            out[start[(e.key >> shift) & 0xFF]++] = e;
        v.swap(out);
    }
}

bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

} // namespace

Index::Index(std::vector<SongRef> songs) : refs_(std::move(songs))
{
    build();
}

Index::Index(const store::TClientDataSet& songs, const std::function<bool()>& stopped)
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
    build(stopped);
}

void Index::build(const std::function<bool()>& stopped)
{
    const auto& f = Folds();
    const size_t n = rows_.empty() ? refs_.size() : rows_.size();
    // One pass over the songs in the table's order, each title read once: its group's number
    // (songs of a group mostly stand together), its folded bytes, its sort key. Most of the time
    // goes in waiting for scattered records, so a large table is read in two halves at once.
    std::vector<uint32_t> groupOf(n);
    std::vector<const char*> titleBytes(n);
    std::vector<uint32_t> foldedAt(n + 1);
    struct Part {
        std::unordered_map<std::string_view, uint32_t> groupNumber;
        std::vector<std::string_view> groups; // by the part's own numbers
        std::string folded;
        order::ListSorter titles;
        bool stopped = false;
    };
    const auto readPart = [&](size_t begin, size_t end, Part& part) {
        part.folded.reserve((end - begin) * 24);
        part.titles.Reserve(end - begin, (end - begin) * 24);
        std::string_view lastGroup;
        uint32_t lastNumber = 0;
        for (size_t i = begin; i < end; ++i) {
            if (stopped && (i - begin) % 512 == 0 && stopped()) {
                part.stopped = true;
                return;
            }
            // A table's records lie scattered over the heap, three steps from their bytes: fetch
            // each step some songs ahead so that the reads overlap instead of waiting in turn.
            if (!rows_.empty()) {
                if (i + 32 < end)
                    __builtin_prefetch(rows_[i + 32]);
                if (i + 16 < end) {
                    __builtin_prefetch(rows_[i + 16]->data() + groupField_);
                    __builtin_prefetch(rows_[i + 16]->data() + titleField_);
                }
                if (i + 8 < end) {
                    const std::vector<std::string>& ahead = *rows_[i + 8];
                    __builtin_prefetch(ahead[groupField_].data());
                    __builtin_prefetch(ahead[titleField_].data());
                }
            }
            const std::string_view group = groupName(i);
            if (i == begin || group != lastGroup) {
                const auto [it, added] = part.groupNumber.emplace(group, static_cast<uint32_t>(part.groups.size()));
                if (added)
                    part.groups.push_back(group);
                lastGroup = group;
                lastNumber = it->second;
            }
            groupOf[i] = lastNumber;
            const std::string_view name = title(i);
            titleBytes[i] = name.data();
            const size_t at = part.folded.size();
            foldedAt[i] = static_cast<uint32_t>(at);
            part.folded.resize(at + name.size());
            for (size_t k = 0; k < name.size(); ++k)
                part.folded[at + k] = static_cast<char>(f.fold[static_cast<uint8_t>(name[k])]);
            part.titles.Add(name);
        }
    };
    const size_t half = n >= 20000 ? n / 2 : n;
    Part first, second;
    {
        std::thread other;
        if (half < n)
            other = std::thread([&] { readPart(half, n, second); });
        readPart(0, half, first);
        if (other.joinable())
            other.join();
    }
    if (first.stopped || second.stopped)
        return;
    // The second half joins the first: its groups numbered as the first's, its bytes after them.
    std::vector<uint32_t> renumber(second.groups.size());
    for (size_t k = 0; k < second.groups.size(); ++k) {
        const auto [it, added] = first.groupNumber.emplace(second.groups[k], static_cast<uint32_t>(first.groups.size()));
        if (added)
            first.groups.push_back(second.groups[k]);
        renumber[k] = it->second;
    }
    const auto shift = static_cast<uint32_t>(first.folded.size());
    for (size_t i = half; i < n; ++i) {
        groupOf[i] = renumber[groupOf[i]];
        foldedAt[i] += shift;
    }
    std::string folded = std::move(first.folded);
    folded += second.folded;
    order::ListSorter& titles = first.titles;
    titles.Append(second.titles);
    groups_ = std::move(first.groups);
    foldedAt[n] = static_cast<uint32_t>(folded.size());
    // Each group's titles in the list's order, the groups in their numbers' order.
    const std::vector<uint32_t> byTitle = titles.OrderInParts(groupOf, groups_.size());

    const size_t g = groups_.size();
    groupsFolded_.reserve(g);
    order::ListSorter groupNames;
    groupNames.Reserve(g, g * 24);
    for (size_t k = 0; k < g; ++k) {
        const std::string_view name = groups_[k];
        std::string foldedGroup(name.size(), '\0');
        for (size_t j = 0; j < name.size(); ++j)
            foldedGroup[j] = static_cast<char>(f.fold[static_cast<uint8_t>(name[j])]);
        groupsFolded_.push_back(std::move(foldedGroup));
        groupNames.Add(name);
    }
    const std::vector<uint32_t> groupOrder = groupNames.Order();
    // Nothing below reads the songs' bytes.
    if (stopped && stopped())
        return;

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
    titleAt_.resize(n + 1);
    for (size_t at = 0; at < n; ++at) {
        const uint32_t i = song_[at];
        titleAt_[at + 1] = titleAt_[at] + (foldedAt[i + 1] - foldedAt[i]);
    }
    folded_.resize(titleAt_[n]);
    titleBytes_.resize(n);
    titleStarts_.resize(n);
    groupOf_.resize(n);
    const auto layOut = [&](size_t begin, size_t end) {
        for (size_t at = begin; at < end; ++at) {
            const uint32_t i = song_[at];
            groupOf_[at] = groupOf[i];
            titleBytes_[at] = titleBytes[i];
            const std::string_view t = std::string_view(folded).substr(foldedAt[i], foldedAt[i + 1] - foldedAt[i]);
            std::copy(t.begin(), t.end(), folded_.begin() + titleAt_[at]);
            uint64_t starts = 0;
            for (size_t k = 0; k < t.size(); ++k)
                if (t[k] && (k == 0 || !t[k - 1]))
                    starts |= startBit(static_cast<uint8_t>(t[k]));
            titleStarts_[at] = starts;
        }
    };
    {
        std::thread other;
        if (half < n)
            other = std::thread(layOut, half, n);
        layOut(0, half);
        if (other.joinable())
            other.join();
    }
    complete_ = true;
}

const std::vector<std::string_view>& Index::lyricsTexts() const
{
    // Not read with the titles: one more record field per song would keep the first keystroke
    // after a change waiting for the titles longer.
    std::call_once(textsOnce_, [this] {
        texts_.resize(Size());
        for (size_t i = 0; i < texts_.size(); ++i)
            texts_[i] = rows_.empty() ? refs_[i].text : std::string_view((*rows_[i])[textField_]);
    });
    return texts_;
}

std::vector<Hit> Index::Find(std::string_view query, Scope scope, const std::atomic<bool>* cancel,
                             const LyricsWords* lyricWords) const
{
    std::vector<std::string> words = QueryWords(query);
    if (words.empty())
        return {};
    size_t letters = 0;
    for (const std::string& w : words)
        letters += w.size();
    // A word said twice asks nothing more, and each word costs a look at every song.
    std::vector<std::string> distinct;
    for (std::string& w : words)
        if (std::find(distinct.begin(), distinct.end(), w) == distinct.end())
            distinct.push_back(std::move(w));
    words = std::move(distinct);
    const bool lyrics = scope != Scope::TitlesAndGroups && letters >= kLyricsMinLetters;
    if (scope == Scope::Lyrics && !lyrics)
        return {};

    std::vector<Needle> needles;
    std::vector<std::vector<uint32_t>> inWords; // per query word, per song: from the word index
    if (lyricWords && lyricWords->Songs() != Size())
        lyricWords = nullptr;
    if (lyrics)
        for (const std::string& w : words) {
            needles.emplace_back(w);
            if (lyricWords)
                inWords.push_back(lyricWords->Find(w));
        }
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
            inGroups[k].push_back(BestInFolded(g, words[k]));
        startBits[k] = startBit(static_cast<uint8_t>(words[k][0]));
    }

    std::vector<Candidate> found;
    found.reserve(Size()); // untouched pages cost nothing; growing a large result would copy it
    std::vector<bool> inLyrics(words.size());
    for (size_t s = 0; s < Size(); ++s) {
        if (s % kCancelEvery == 0 && cancelled(cancel))
            return {};
        uint32_t partial = 0;
        uint64_t position = 0;
        bool needLyrics = false;
        for (size_t k = 0; k < words.size(); ++k) {
            const Occurrence inTitle =
                titleStarts_[s] & startBits[k] ? BestInFolded(foldedTitle(s), words[k]) : Occurrence{};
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
        size_t linePos = npos, lineLen = 0;
        bool all = true;
        for (const size_t k : longestFirst) {
            if (!inLyrics[k])
                continue;
            const Occurrence o = lyricWords ? LyricsWords::Decode(inWords[k][song_[s]])
                                            : BestInLyrics(text(song_[s]), needles[k]);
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
    // for equal names, are already the last key: a candidate's number among those found.
    // For a query of fewer than 256 words every key packs into one number (a position stays
    // below 2^40: texts under 4 GB), sorted stably without moving the candidates.
    std::vector<uint32_t> ranked(found.size());
    if (words.size() < 256) {
        std::vector<Keyed> keys(found.size());
        for (size_t i = 0; i < found.size(); ++i) {
            const Candidate& c = found[i];
            keys[i] = {(uint64_t{c.lyrics} << 63) | (uint64_t{c.partial} << 55) | c.position, static_cast<uint32_t>(i)};
        }
        RadixSort(keys);
        for (size_t i = 0; i < keys.size(); ++i)
            ranked[i] = keys[i].number;
    } else {
        for (size_t i = 0; i < found.size(); ++i)
            ranked[i] = static_cast<uint32_t>(i);
        std::sort(ranked.begin(), ranked.end(), [&](uint32_t x, uint32_t y) {
            const Candidate& a = found[x];
            const Candidate& b = found[y];
            if (a.lyrics != b.lyrics)
                return b.lyrics;
            if (a.partial != b.partial)
                return a.partial < b.partial;
            if (a.position != b.position)
                return a.position < b.position;
            return a.at < b.at;
        });
    }
    if (cancelled(cancel))
        return {};

    std::vector<Hit> hits;
    hits.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
        const Candidate& c = found[ranked[i]];
        Hit& h = hits.emplace_back();
        h.song = song_[c.at];
        h.inLyrics = c.lyrics;
        h.group = groups_[groupOf_[c.at]];
        h.title = {titleBytes_[c.at], titleAt_[c.at + 1] - titleAt_[c.at]};
        if (c.lyrics) {
            h.text = text(h.song);
            h.linePos = c.linePos;
            h.lineLen = c.lineLen;
        }
    }
    return hits;
}

} // namespace search
