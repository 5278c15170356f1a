// Sorting many names into the main list's order: first-level keys made once, side by side in one
// buffer, their first eight bytes compared as numbers; ListLess only for names alike at that level.
#include "search/search.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace search {

namespace {

// From this many names on, two threads sort a half each.
constexpr int kTwoThreadsFrom = 8192;

struct Item {
    uint64_t head;     // the key's first eight bytes, high first, zero-padded
    uint32_t offset;   // of the key in the run's buffer
    uint32_t length;
    int index;
    std::string_view name;
};

struct Run {
    std::string keys;
    std::vector<Item> items;

    // Negative, zero or positive as a orders before, alike or after b.
    static int compare(const Run& ra, const Item& a, const Run& rb, const Item& b)
    {
        if (a.head != b.head)
            return a.head < b.head ? -1 : 1;
        const std::string_view ka(ra.keys.data() + a.offset, a.length), kb(rb.keys.data() + b.offset, b.length);
        if (const int c = ka.compare(kb))
            return c;
        if (ListLess(a.name, b.name))
            return -1;
        if (ListLess(b.name, a.name))
            return 1;
        return a.index - b.index;
    }
};

Run sortRun(int from, int to, const std::function<std::string_view(int)>& nameAt)
{
    Run run;
    run.items.reserve(static_cast<size_t>(to - from));
    run.keys.reserve(static_cast<size_t>(to - from) * 24);
    for (int i = from; i < to; ++i) {
        const std::string_view name = nameAt(i);
        const size_t offset = run.keys.size();
        AppendListPrimaryKey(name, run.keys);
        run.items.push_back(Item{0, static_cast<uint32_t>(offset), static_cast<uint32_t>(run.keys.size() - offset), i, name});
    }
    for (Item& item : run.items) {
        const unsigned char* k = reinterpret_cast<const unsigned char*>(run.keys.data()) + item.offset;
        uint64_t head = 0;
        for (uint32_t b = 0; b < 8; ++b)
            head = (head << 8) | (b < item.length ? k[b] : 0u);
        item.head = head;
    }
    std::sort(run.items.begin(), run.items.end(),
              [&](const Item& a, const Item& b) { return Run::compare(run, a, run, b) < 0; });
    return run;
}

} // namespace

std::vector<int> ListOrder(int count, const std::function<std::string_view(int)>& nameAt)
{
    std::vector<int> order;
    if (count <= 0)
        return order;
    order.reserve(static_cast<size_t>(count));
    if (count < kTwoThreadsFrom || std::thread::hardware_concurrency() < 2) {
        for (const Item& item : sortRun(0, count, nameAt).items)
            order.push_back(item.index);
        return order;
    }
    const int half = count / 2;
    Run upper;
    std::thread worker([&] { upper = sortRun(half, count, nameAt); });
    const Run lower = sortRun(0, half, nameAt);
    worker.join();
    size_t a = 0, b = 0;
    while (a < lower.items.size() && b < upper.items.size()) {
        const bool takeUpper = Run::compare(upper, upper.items[b], lower, lower.items[a]) < 0;
        order.push_back(takeUpper ? upper.items[b++].index : lower.items[a++].index);
    }
    for (; a < lower.items.size(); ++a)
        order.push_back(lower.items[a].index);
    for (; b < upper.items.size(); ++b)
        order.push_back(upper.items[b].index);
    return order;
}

} // namespace search
