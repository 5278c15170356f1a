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
    uint32_t at;       // the song's slot in the index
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

// Where a word's first three folded letters put it among the title words' numbers.
uint32_t prefixKey(std::string_view w)
{
    uint32_t key = static_cast<uint32_t>(static_cast<uint8_t>(w[0])) << 16;
    if (w.size() > 1 && w[1])
        key |= static_cast<uint32_t>(static_cast<uint8_t>(w[1])) << 8;
    if (w.size() > 2 && w[1] && w[2])
        key |= static_cast<uint8_t>(w[2]);
    return key;
}

// The numbers of the title words a query word starts: [lo, hi).
std::pair<uint32_t, uint32_t> prefixRange(std::string_view w)
{
    const uint32_t lo = prefixKey(w);
    return {lo, lo + (w.size() >= 3 ? 1 : w.size() == 2 ? 0x100 : 0x10000)};
}

// f(key) for each word of a folded title.
template <class F>
void eachWordKey(std::string_view t, F&& f)
{
    for (size_t k = 0; k < t.size(); ++k)
        if (t[k] && (k == 0 || !t[k - 1]))
            f(prefixKey(t.substr(k)));
}

void setBit(std::vector<uint64_t>& bits, size_t i) { bits[i >> 6] |= uint64_t{1} << (i & 63); }

void setRange(std::vector<uint64_t>& bits, size_t from, size_t to)
{
    for (; from < to && (from & 63); ++from)
        setBit(bits, from);
    for (; from + 64 <= to; from += 64)
        bits[from >> 6] = ~uint64_t{0};
    for (; from < to; ++from)
        setBit(bits, from);
}

std::string foldName(std::string_view name)
{
    const auto& f = Folds();
    std::string out(name.size(), '\0');
    for (size_t j = 0; j < name.size(); ++j)
        out[j] = static_cast<char>(f.fold[static_cast<uint8_t>(name[j])]);
    return out;
}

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
        fromTable_ = true;
        const int n = songs.AllRecordCount();
        rows_.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            rows_.push_back(&songs.AllRecordValues(i));
    }
    build(stopped);
}

Index::Index(const Index& o)
    : complete_(o.complete_), fromTable_(o.fromTable_), refs_(o.refs_), rows_(o.rows_),
      groupField_(o.groupField_), titleField_(o.titleField_), textField_(o.textField_),
      slotOfSong_(o.slotOfSong_), songOf_(o.songOf_), groupOf_(o.groupOf_), titleAt_(o.titleAt_),
      titleLen_(o.titleLen_), titleBytes_(o.titleBytes_), groupBytes_(o.groupBytes_),
      titleStarts_(o.titleStarts_), folded_(o.folded_), slotAt_(o.slotAt_), placeOf_(o.placeOf_),
      groupLength_(o.groupLength_), groupsFolded_(o.groupsFolded_), groupByRank_(o.groupByRank_),
      rankOf_(o.rankOf_), rankStart_(o.rankStart_), groupWords_(o.groupWords_), groupNames_(o.groupNames_),
      groupNumbers_(o.groupNumbers_), prefixKey_(o.prefixKey_), prefixAt_(o.prefixAt_),
      prefixSlots_(o.prefixSlots_), prefixAdded_(o.prefixAdded_), updated_(o.updated_)
{
    std::lock_guard lock(o.textsMutex_);
    textsRead_ = o.textsRead_;
    texts_ = o.texts_;
}

void Index::build(const std::function<bool()>& stopped)
{
    const auto& f = Folds();
    const size_t n = rows_.empty() ? refs_.size() : rows_.size();
    const auto groupName = [&](size_t s) {
        return rows_.empty() ? refs_[s].group : std::string_view((*rows_[s])[groupField_]);
    };
    const auto title = [&](size_t s) {
        return rows_.empty() ? refs_[s].title : std::string_view((*rows_[s])[titleField_]);
    };
    // One pass over the songs in the table's order, each title read once: its group's number
    // (songs of a group mostly stand together), its folded bytes, its sort key. Most of the time
    // goes in waiting for scattered records, so a large table is read in two halves at once.
    std::vector<uint32_t> groupOf(n);
    std::vector<const char*> titleBytes(n), groupBytes(n);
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
            groupBytes[i] = group.data();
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
    const std::vector<std::string_view>& groups = first.groups;
    foldedAt[n] = static_cast<uint32_t>(folded.size());
    // Each group's titles in the list's order, the groups in their numbers' order.
    const std::vector<uint32_t> byTitle = titles.OrderInParts(groupOf, groups.size());

    const size_t g = groups.size();
    groupsFolded_.reserve(g);
    groupNames_.reserve(g);
    groupLength_.reserve(g);
    order::ListSorter groupNames;
    groupNames.Reserve(g, g * 24);
    for (size_t k = 0; k < g; ++k) {
        groupNames_.emplace_back(groups[k]);
        groupLength_.push_back(static_cast<uint32_t>(groups[k].size()));
        groupsFolded_.push_back(foldName(groups[k]));
        groupNames.Add(groups[k]);
    }
    groupByRank_ = groupNames.Order();
    for (size_t k = 0; k < g; ++k)
        eachWordKey(groupsFolded_[k], [&](uint32_t key) { groupWords_.push_back(uint64_t{key} << 32 | k); });
    std::sort(groupWords_.begin(), groupWords_.end());
    // Nothing below reads the songs' bytes.
    if (stopped && stopped())
        return;

    // The songs laid out in the list's order: groups in order, each group's titles in order, so
    // that a scan finds them already sorted by name. Slots are places then.
    std::vector<uint32_t> groupStart(g + 1);
    for (const uint32_t k : groupOf)
        ++groupStart[k + 1];
    for (size_t k = 0; k < g; ++k)
        groupStart[k + 1] += groupStart[k];
    std::vector<uint32_t> song;
    song.reserve(n);
    rankOf_.resize(g);
    rankStart_.assign(1, 0);
    for (size_t r = 0; r < g; ++r) {
        const uint32_t k = groupByRank_[r];
        rankOf_[k] = static_cast<uint32_t>(r);
        song.insert(song.end(), byTitle.begin() + groupStart[k], byTitle.begin() + groupStart[k + 1]);
        rankStart_.push_back(static_cast<uint32_t>(song.size()));
    }
    titleAt_.resize(n);
    titleLen_.resize(n);
    size_t bytes = 0;
    for (size_t at = 0; at < n; ++at) {
        const uint32_t i = song[at];
        titleAt_[at] = static_cast<uint32_t>(bytes);
        titleLen_[at] = foldedAt[i + 1] - foldedAt[i];
        bytes += titleLen_[at];
    }
    folded_.resize(bytes);
    songOf_ = song;
    slotOfSong_.resize(n);
    slotAt_.resize(n);
    placeOf_.resize(n);
    titleBytes_.resize(n);
    groupBytes_.resize(n);
    titleStarts_.resize(n);
    groupOf_.resize(n);
    const auto layOut = [&](size_t begin, size_t end) {
        for (size_t at = begin; at < end; ++at) {
            const uint32_t i = song[at];
            slotOfSong_[i] = static_cast<uint32_t>(at);
            slotAt_[at] = placeOf_[at] = static_cast<uint32_t>(at);
            groupOf_[at] = groupOf[i];
            titleBytes_[at] = titleBytes[i];
            groupBytes_[at] = groupBytes[i];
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
    buildPrefixes();
    complete_ = true;
}

void Index::buildPrefixes()
{
    // (number << 32 | slot) for every title word, sorted by number a byte at a time from the
    // lowest, stably, so that each number's slots stay ascending.
    std::vector<uint64_t> words;
    words.reserve(songOf_.size() * 3);
    for (uint32_t slot = 0; slot < songOf_.size(); ++slot)
        eachWordKey(foldedTitle(slot), [&](uint32_t key) { words.push_back(uint64_t{key} << 32 | slot); });
    std::vector<uint64_t> out(words.size());
    for (int shift = 32; shift < 56; shift += 8) {
        size_t start[257] = {};
        for (const uint64_t w : words)
            ++start[((w >> shift) & 0xFF) + 1];
        for (int b = 0; b < 256; ++b)
            start[b + 1] += start[b];
        for (const uint64_t w : words)
            out[start[(w >> shift) & 0xFF]++] = w;
        words.swap(out);
    }
    words.erase(std::unique(words.begin(), words.end()), words.end());
    prefixSlots_.resize(words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        const auto key = static_cast<uint32_t>(words[i] >> 32);
        if (prefixKey_.empty() || prefixKey_.back() != key) {
            prefixKey_.push_back(key);
            prefixAt_.push_back(static_cast<uint32_t>(i));
        }
        prefixSlots_[i] = static_cast<uint32_t>(words[i]);
    }
    prefixAt_.push_back(static_cast<uint32_t>(words.size()));
}

const std::vector<std::string_view>& Index::lyricsTexts() const
{
    // Not read with the titles: one more record field per song would keep the first keystroke
    // after a change waiting for the titles longer.
    std::lock_guard lock(textsMutex_);
    if (!textsRead_) {
        texts_.resize(Size());
        for (size_t i = 0; i < texts_.size(); ++i)
            texts_[i] = rows_.empty() ? refs_[i].text : std::string_view((*rows_[i])[textField_]);
        textsRead_ = true;
    }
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
    std::vector<LyricsWords::Matches> inWords; // per query word: from the word index
    if (lyricWords && lyricWords->Songs() != Size())
        lyricWords = nullptr;
    if (lyrics)
        for (const std::string& w : words) {
            needles.emplace_back(w);
            if (lyricWords)
                inWords.push_back(lyricWords->Match(w));
        }
    // Lyrics are searched for the longest words first: they rule a song out soonest.
    std::vector<size_t> longestFirst(words.size());
    for (size_t k = 0; k < words.size(); ++k)
        longestFirst[k] = k;
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
                     [&](size_t a, size_t b) { return words[a].size() > words[b].size(); });

    // Each distinct group is looked at once per word, not once per song, and only a group with a
    // word the query word can start.
    std::vector<std::vector<Occurrence>> inGroups(words.size());
    std::vector<std::vector<uint32_t>> groupsFound(words.size());
    std::vector<uint64_t> startBits(words.size());
    for (size_t k = 0; k < words.size(); ++k) {
        inGroups[k].assign(groupsFolded_.size(), Occurrence{});
        const auto [lo, hi] = prefixRange(words[k]);
        for (auto it = std::lower_bound(groupWords_.begin(), groupWords_.end(), uint64_t{lo} << 32);
             it != groupWords_.end() && (*it >> 32) < hi; ++it) {
            const auto g = static_cast<uint32_t>(*it);
            if (inGroups[k][g].found())
                continue; // a second word of the same group
            inGroups[k][g] = BestInFolded(groupsFolded_[g], words[k]);
            if (inGroups[k][g].found())
                groupsFound[k].push_back(g);
        }
        startBits[k] = startBit(static_cast<uint8_t>(words[k][0]));
    }

    // The places each word can be found at: a title word it starts, a group it is in, the
    // lyrics' words it starts; only places that every word can be at are looked at. Without the
    // lyrics' words every place is.
    const size_t places = slotAt_.size();
    const bool narrowed = !lyrics || lyricWords;
    std::vector<uint64_t> candidates;
    size_t candidateCount = places;
    if (narrowed) {
        const size_t blocks = (places + 63) / 64;
        std::vector<uint64_t> bits(blocks);
        for (size_t k = 0; k < words.size(); ++k) {
            std::fill(bits.begin(), bits.end(), 0);
            const auto [lo, hi] = prefixRange(words[k]);
            const auto markSlot = [&](uint32_t slot) {
                if (const uint32_t place = placeOf_[slot]; place != kGone)
                    setBit(bits, place);
            };
            for (size_t key = std::lower_bound(prefixKey_.begin(), prefixKey_.end(), lo) - prefixKey_.begin();
                 key < prefixKey_.size() && prefixKey_[key] < hi; ++key)
                for (uint32_t at = prefixAt_[key]; at < prefixAt_[key + 1]; ++at)
                    markSlot(prefixSlots_[at]);
            for (const auto& [key, slots] : prefixAdded_)
                if (key >= lo && key < hi)
                    for (const uint32_t slot : slots)
                        markSlot(slot);
            for (const uint32_t g : groupsFound[k])
                setRange(bits, rankStart_[rankOf_[g]], rankStart_[rankOf_[g] + 1]);
            if (lyrics)
                inWords[k].ForEach([&](size_t song) { setBit(bits, placeOf_[slotOfSong_[song]]); });
            if (k == 0) {
                candidates = bits;
            } else {
                for (size_t b = 0; b < blocks; ++b)
                    candidates[b] &= bits[b];
            }
        }
        candidateCount = 0;
        for (const uint64_t b : candidates)
            candidateCount += static_cast<size_t>(__builtin_popcountll(b));
    }

    // Read once: each look at them takes a lock.
    const std::vector<std::string_view>* texts = lyrics ? &lyricsTexts() : nullptr;
    std::vector<Candidate> found;
    found.reserve(candidateCount); // untouched pages cost nothing; growing a large result would copy it
    std::vector<bool> inLyrics(words.size());
    const auto consider = [&](size_t place) {
        const uint32_t s = slotAt_[place];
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
                found.push_back({position, s, partial, false, 0, 0});
            return;
        }
        if (!lyrics)
            return;
        const uint32_t song = songOf_[s];
        size_t linePos = npos, lineLen = 0;
        for (const size_t k : longestFirst) {
            if (!inLyrics[k])
                continue;
            const Occurrence o = lyricWords ? LyricsWords::Decode(inWords[k].Code(song))
                                            : BestInLyrics((*texts)[song], needles[k]);
            if (!o.found())
                return;
            partial += !o.whole;
            position += kLyricsBase + o.pos;
            if (o.pos < linePos) {
                linePos = o.pos;
                lineLen = words[k].size();
            }
        }
        found.push_back({position, s, partial, true, static_cast<uint32_t>(linePos), static_cast<uint32_t>(lineLen)});
    };
    size_t looked = 0;
    if (narrowed) {
        for (size_t b = 0; b < candidates.size(); ++b)
            for (uint64_t bits = candidates[b]; bits; bits &= bits - 1) {
                if (looked++ % kCancelEvery == 0 && cancelled(cancel))
                    return {};
                consider(b * 64 + static_cast<size_t>(__builtin_ctzll(bits)));
            }
    } else {
        for (size_t place = 0; place < places; ++place) {
            if (place % kCancelEvery == 0 && cancelled(cancel))
                return {};
            consider(place);
        }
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
        std::stable_sort(ranked.begin(), ranked.end(), [&](uint32_t x, uint32_t y) {
            const Candidate& a = found[x];
            const Candidate& b = found[y];
            if (a.lyrics != b.lyrics)
                return b.lyrics;
            if (a.partial != b.partial)
                return a.partial < b.partial;
            return a.position < b.position;
        });
    }
    if (cancelled(cancel))
        return {};

    // The candidates in their ranked order lie scattered, and each hit reads a few arrays at its
    // slot: fetched some hits ahead so that the reads overlap instead of waiting in turn.
    std::vector<Hit> hits;
    hits.reserve(found.size());
    constexpr size_t kAhead = 8;
    for (size_t i = 0; i < found.size(); ++i) {
        if (i + 2 * kAhead < found.size())
            __builtin_prefetch(&found[ranked[i + 2 * kAhead]]);
        if (i + kAhead < found.size()) {
            const Candidate& ahead = found[ranked[i + kAhead]];
            __builtin_prefetch(&songOf_[ahead.at]);
            __builtin_prefetch(&groupBytes_[ahead.at]);
            __builtin_prefetch(&groupOf_[ahead.at]);
            __builtin_prefetch(&titleBytes_[ahead.at]);
            __builtin_prefetch(&titleLen_[ahead.at]);
        }
        const Candidate& c = found[ranked[i]];
        Hit& h = hits.emplace_back();
        h.song = songOf_[c.at];
        h.inLyrics = c.lyrics;
        h.group = {groupBytes_[c.at], groupLength_[groupOf_[c.at]]};
        h.title = titleOf(c.at);
        if (c.lyrics) {
            h.text = (*texts)[h.song];
            h.linePos = c.linePos;
            h.lineLen = c.lineLen;
        }
    }
    return hits;
}

void Index::Update(const store::TClientDataSet& songs, std::span<const SongChange> changes)
{
    if (!fromTable_)
        return; // given as views, or a table without the songs' fields: nothing to follow
    if (groupNumbers_.empty())
        for (size_t g = 0; g < groupNames_.size(); ++g)
            groupNumbers_.emplace(groupNames_[g], static_cast<uint32_t>(g));
    // The songs to lay out anew, numbered as the changes so far leave them. Their records are
    // read once all changes are counted: an earlier change's record may stand elsewhere now.
    std::vector<size_t> dirty;
    for (const SongChange& c : changes) {
        switch (c.kind) {
        case SongChange::Kind::Removed:
            removeSong(c.position);
            std::erase(dirty, c.position);
            for (size_t& d : dirty)
                d -= d > c.position;
            break;
        case SongChange::Kind::Added:
            slotOfSong_.push_back(kGone);
            rows_.push_back(nullptr);
            if (textsRead_)
                texts_.emplace_back();
            dirty.push_back(slotOfSong_.size() - 1); // an added record stands at the end
            break;
        case SongChange::Kind::Replaced:
            dirty.push_back(c.position);
            break;
        }
    }
    std::sort(dirty.begin(), dirty.end());
    dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
    // Every old slot goes before any new one is placed: placing compares titles, and an old
    // slot's bytes went with its record.
    for (const size_t d : dirty)
        if (slotOfSong_[d] != kGone) {
            dropSlot(slotOfSong_[d]);
            slotOfSong_[d] = kGone;
        }
    for (const size_t d : dirty) {
        rows_[d] = &songs.AllRecordValues(static_cast<int>(d));
        if (textsRead_)
            texts_[d] = (*rows_[d])[textField_];
        addSlot(d);
    }
}

void Index::removeSong(size_t song)
{
    if (slotOfSong_[song] != kGone)
        dropSlot(slotOfSong_[song]);
    slotOfSong_.erase(slotOfSong_.begin() + static_cast<long>(song));
    rows_.erase(rows_.begin() + static_cast<long>(song));
    if (textsRead_)
        texts_.erase(texts_.begin() + static_cast<long>(song));
    for (uint32_t& s : songOf_)
        if (s != kGone && s > song)
            --s;
}

void Index::dropSlot(uint32_t slot)
{
    const uint32_t place = placeOf_[slot];
    slotAt_.erase(slotAt_.begin() + place);
    for (size_t q = place; q < slotAt_.size(); ++q)
        placeOf_[slotAt_[q]] = static_cast<uint32_t>(q);
    for (size_t r = rankOf_[groupOf_[slot]] + 1; r < rankStart_.size(); ++r)
        --rankStart_[r];
    placeOf_[slot] = kGone;
    songOf_[slot] = kGone;
}

uint32_t Index::groupNumber(std::string_view name)
{
    if (const auto it = groupNumbers_.find(std::string(name)); it != groupNumbers_.end())
        return it->second;
    const auto g = static_cast<uint32_t>(groupNames_.size());
    groupNames_.emplace_back(name);
    groupLength_.push_back(static_cast<uint32_t>(name.size()));
    groupsFolded_.push_back(foldName(name));
    groupNumbers_.emplace(name, g);
    eachWordKey(groupsFolded_.back(), [&](uint32_t key) {
        const uint64_t word = uint64_t{key} << 32 | g;
        groupWords_.insert(std::upper_bound(groupWords_.begin(), groupWords_.end(), word), word);
    });
    // Its rank among the groups, its songs' places (none yet) before those of the groups after it.
    const auto at = std::lower_bound(groupByRank_.begin(), groupByRank_.end(), name,
                                     [&](uint32_t k, std::string_view n) { return order::ListLess(groupNames_[k], n); });
    const auto rank = static_cast<size_t>(at - groupByRank_.begin());
    groupByRank_.insert(at, g);
    rankStart_.insert(rankStart_.begin() + static_cast<long>(rank), rankStart_[rank]);
    rankOf_.resize(groupNames_.size());
    for (size_t r = rank; r < groupByRank_.size(); ++r)
        rankOf_[groupByRank_[r]] = static_cast<uint32_t>(r);
    return g;
}

void Index::addSlot(size_t song)
{
    const std::vector<std::string>& row = *rows_[song];
    const std::string_view group = row[groupField_];
    const std::string_view title = row[titleField_];
    const uint32_t g = groupNumber(group);
    const auto slot = static_cast<uint32_t>(songOf_.size());
    songOf_.push_back(static_cast<uint32_t>(song));
    groupOf_.push_back(g);
    titleAt_.push_back(static_cast<uint32_t>(folded_.size()));
    titleLen_.push_back(static_cast<uint32_t>(title.size()));
    folded_ += foldName(title);
    titleBytes_.push_back(title.data());
    groupBytes_.push_back(group.data());
    uint64_t starts = 0;
    const std::string_view t = foldedTitle(slot);
    eachWordKey(t, [&](uint32_t key) {
        starts |= startBit(static_cast<uint8_t>(key >> 16));
        prefixAdded_[key].push_back(slot);
    });
    titleStarts_.push_back(starts);
    placeOf_.push_back(kGone);
    slotOfSong_[song] = slot;
    // Within its group: after the titles before it, and after equal titles of earlier songs.
    const uint32_t rank = rankOf_[g];
    const auto first = slotAt_.begin() + rankStart_[rank], last = slotAt_.begin() + rankStart_[rank + 1];
    const auto at = std::partition_point(first, last, [&](uint32_t other) {
        const std::string_view o = titleOf(other);
        return order::ListLess(o, title) || (!order::ListLess(title, o) && songOf_[other] < song);
    });
    const auto place = static_cast<size_t>(at - slotAt_.begin());
    slotAt_.insert(at, slot);
    for (size_t q = place; q < slotAt_.size(); ++q)
        placeOf_[slotAt_[q]] = static_cast<uint32_t>(q);
    for (size_t r = rank + 1; r < rankStart_.size(); ++r)
        ++rankStart_[r];
    ++updated_;
}

} // namespace search
