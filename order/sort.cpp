// Sorting many names into the main list's order: first-level keys made once, side by side in one
// buffer, their first eight bytes compared as numbers; ListLess only for names alike at that level.
// A long list sorts its two halves at once on two threads, then merges them.
#include "order/order.h"

#include <algorithm>
#include <thread>

namespace order {

namespace {

// From this many names on, two threads sort a half each.
constexpr int kTwoThreadsFrom = 8192;

uint64_t headOf(std::string_view key)
{
    uint64_t head = 0;
    for (size_t b = 0; b < 8; ++b)
        head = head << 8 | (b < key.size() ? static_cast<uint8_t>(key[b]) : 0u);
    return head;
}

// A name as it is sorted: its key's first eight bytes as one number, high first, zeros past the
// key's end (which sort as its final 0 does); the key itself, so that comparing the rest of two
// keys reads nothing else; and its number in its sorter.
struct Entry {
    uint64_t head;
    const char* key;
    uint32_t keyLength;
    uint32_t number;

    Entry() = default;
    Entry(std::string_view k, uint32_t n)
        : head(headOf(k)), key(k.data()), keyLength(static_cast<uint32_t>(k.size())), number(n)
    {
    }
    std::string_view keyView() const { return {key, keyLength}; }
};

// For names whose heads are equal: negative, zero or positive as name a of `sa` orders before,
// alike with (the same name) or after name b of `sb`.
int compareBeyondHeads(const ListSorter& sa, const Entry& a, const ListSorter& sb, const Entry& b)
{
    if (const int c = a.keyView().compare(b.keyView()))
        return c;
    const std::string_view na = sa.Name(a.number), nb = sb.Name(b.number);
    if (na == nb)
        return 0;
    return ListLess(na, nb) ? -1 : 1;
}

// Every name of the sorter, in number order, unsorted.
std::vector<Entry> entriesOf(const ListSorter& sorter)
{
    std::vector<Entry> entries(sorter.Size());
    for (uint32_t i = 0; i < entries.size(); ++i)
        entries[i] = Entry(sorter.Key(i), i);
    return entries;
}

// Sorts entries of one sorter into the list's order, equal names by their number.
void sortEntries(const ListSorter& sorter, std::vector<Entry>::iterator first, std::vector<Entry>::iterator last)
{
    std::sort(first, last, [&](const Entry& x, const Entry& y) {
        if (x.head != y.head)
            return x.head < y.head;
        if (const int c = compareBeyondHeads(sorter, x, sorter, y))
            return c < 0;
        return x.number < y.number;
    });
}

std::vector<Entry> sortedEntries(const ListSorter& sorter)
{
    std::vector<Entry> entries = entriesOf(sorter);
    sortEntries(sorter, entries.begin(), entries.end());
    return entries;
}

// A run of names for ListOrder: names [from, to) sorted on their own.
struct Run {
    ListSorter sorter;
    std::vector<Entry> sorted;

    void make(int from, int to, const std::function<std::string_view(int)>& nameAt)
    {
        sorter.Reserve(static_cast<size_t>(to - from), static_cast<size_t>(to - from) * 24);
        for (int i = from; i < to; ++i)
            sorter.Add(nameAt(i));
        sorted = sortedEntries(sorter);
    }
};

} // namespace

void ListSorter::Reserve(size_t names, size_t nameBytes)
{
    names_.reserve(names);
    keyAt_.reserve(names + 1);
    keys_.reserve(nameBytes + names);
}

void ListSorter::Add(std::string_view name)
{
    names_.push_back(name);
    AppendListPrimaryKey(name, keys_);
    keyAt_.push_back(static_cast<uint32_t>(keys_.size()));
}

void ListSorter::Append(const ListSorter& more)
{
    names_.insert(names_.end(), more.names_.begin(), more.names_.end());
    const auto shift = static_cast<uint32_t>(keys_.size());
    keys_ += more.keys_;
    keyAt_.reserve(keyAt_.size() + more.keyAt_.size() - 1);
    for (size_t k = 1; k < more.keyAt_.size(); ++k)
        keyAt_.push_back(more.keyAt_[k] + shift);
}

std::vector<uint32_t> ListSorter::Order() const
{
    const std::vector<Entry> entries = sortedEntries(*this);
    std::vector<uint32_t> order(entries.size());
    for (size_t k = 0; k < entries.size(); ++k)
        order[k] = entries[k].number;
    return order;
}

std::vector<uint32_t> ListSorter::OrderInParts(std::span<const uint32_t> partOf, size_t parts) const
{
    const size_t n = Size();
    std::vector<uint32_t> partStart(parts + 1);
    for (const uint32_t p : partOf)
        ++partStart[p + 1];
    for (size_t p = 0; p < parts; ++p)
        partStart[p + 1] += partStart[p];
    // The entries laid out part after part, each part's in number order, then each part sorted.
    std::vector<Entry> entries(n);
    {
        std::vector<uint32_t> next(partStart.begin(), partStart.end() - 1);
        for (uint32_t i = 0; i < n; ++i)
            entries[next[partOf[i]]++] = Entry(Key(i), i);
    }
    std::vector<uint32_t> order(n);
    const auto sortParts = [&](size_t from, size_t to) {
        for (size_t p = from; p < to; ++p) {
            sortEntries(*this, entries.begin() + partStart[p], entries.begin() + partStart[p + 1]);
            for (size_t k = partStart[p]; k < partStart[p + 1]; ++k)
                order[k] = entries[k].number;
        }
    };
    // The parts are sorted apart: a long list's later parts, about half its names, on a second
    // thread.
    if (n < kTwoThreadsFrom || std::thread::hardware_concurrency() < 2) {
        sortParts(0, parts);
        return order;
    }
    const size_t middle = static_cast<size_t>(
        std::upper_bound(partStart.begin(), partStart.end(), static_cast<uint32_t>(n / 2)) - partStart.begin() - 1);
    std::thread worker([&] { sortParts(middle, parts); });
    sortParts(0, middle);
    worker.join();
    return order;
}

std::vector<int> ListOrder(int count, const std::function<std::string_view(int)>& nameAt)
{
    std::vector<int> order;
    if (count <= 0)
        return order;
    order.reserve(static_cast<size_t>(count));
    if (count < kTwoThreadsFrom || std::thread::hardware_concurrency() < 2) {
        Run all;
        all.make(0, count, nameAt);
        for (const Entry& e : all.sorted)
            order.push_back(static_cast<int>(e.number));
        return order;
    }
    const int half = count / 2;
    Run lower, upper;
    std::thread worker([&] { upper.make(half, count, nameAt); });
    lower.make(0, half, nameAt);
    worker.join();
    // Equal names: the lower half's first, as their indices are.
    const auto upperFirst = [&](const Entry& u, const Entry& l) {
        if (u.head != l.head)
            return u.head < l.head;
        return compareBeyondHeads(upper.sorter, u, lower.sorter, l) < 0;
    };
    size_t a = 0, b = 0;
    while (a < lower.sorted.size() && b < upper.sorted.size()) {
        if (upperFirst(upper.sorted[b], lower.sorted[a]))
            order.push_back(half + static_cast<int>(upper.sorted[b++].number));
        else
            order.push_back(static_cast<int>(lower.sorted[a++].number));
    }
    for (; a < lower.sorted.size(); ++a)
        order.push_back(static_cast<int>(lower.sorted[a].number));
    for (; b < upper.sorted.size(); ++b)
        order.push_back(half + static_cast<int>(upper.sorted[b].number));
    return order;
}

} // namespace order
