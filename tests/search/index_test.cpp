// The index lays the songs out in the list's order of group and title.
#include "search/index.h"
#include "search/search.h"

#include "order/order.h"
#include "order/tricky_names.h"
#include "song/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using order_test::trickyNames;

std::string cp(const std::string& utf8) { return song::Utf8ToCp1251(utf8); }

// Songs found alike (each title starts with the query word) come in the list's order of group,
// then of title, then in the table's order; the index lays them out so, however they are stored,
// and alike when a large table is read in two halves at once.
class IndexOrder : public testing::TestWithParam<int> {};

TEST_P(IndexOrder, SongsFoundAlikeComeByGroupThenTitleInTheListsOrderThenTheTablesOrder)
{
    const std::vector<std::string> names = trickyNames();
    const std::vector<std::string> pool(names.begin(), names.end() - 255); // not the single bytes
    std::mt19937 rng(14);
    struct Stored {
        std::string group, title, text;
    };
    std::vector<Stored> stored;
    for (int i = 0; i < GetParam(); ++i) {
        const std::string& g = pool[rng() % 12 * 7]; // few groups, many songs each
        stored.push_back({g, cp("qq ") + pool[rng() % pool.size()], ""});
    }
    stored.push_back(stored[5]); // the very same song twice
    std::vector<search::SongRef> refs;
    for (const Stored& s : stored)
        refs.push_back({s.group, s.title, s.text});

    std::vector<size_t> expected(refs.size());
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = i;
    std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
        if (refs[a].group != refs[b].group)
            return order::ListLess(refs[a].group, refs[b].group);
        return order::ListLess(refs[a].title, refs[b].title);
    });

    const search::Index index(refs);
    for (const search::Scope scope : {search::Scope::TitlesAndGroups, search::Scope::Everything}) {
        const std::vector<search::Hit> hits = index.Find("qq", scope);
        std::vector<size_t> got;
        for (const search::Hit& h : hits)
            got.push_back(h.song);
        ASSERT_EQ(got, expected);
        // Each hit shows its own song's names.
        for (const search::Hit& h : hits)
            ASSERT_EQ(search::HitText(h), stored[h.song].group + " - " + stored[h.song].title);
    }
}

INSTANTIATE_TEST_SUITE_P(Index, IndexOrder, testing::Values(600, 30000));

} // namespace
