// The main list's order: the order of two names, sort keys, and the one sorter.
#include "order/order.h"

#include "order/tricky_names.h"
#include "song/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;
using order_test::trickyNames;

std::string cp(const std::string& utf8) { return song::Utf8ToCp1251(utf8); }
std::string utf8(const std::string& bytes) { return song::Cp1251ToUtf8(bytes); }

TEST(ListLess, OrdersAsTheMainList)
{
    // Each name orders before the next.
    const Texts names = {
        "", " ", "-", "...", "…a", "(x)", "0", "10", "9", "A", "a", "a b", "a-b", "ab", "Abba", "abba", "Abc",
        "No", "№1", "Z", "zz", "А", "а", "Аб", "Е", "е", "Елка", "Ёлка", "ёлка", "Елкб", "ель", "Ж", "Я", "яя",
    };
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        EXPECT_TRUE(order::ListLess(cp(names[i]), cp(names[i + 1]))) << names[i] << " < " << names[i + 1];
        EXPECT_FALSE(order::ListLess(cp(names[i + 1]), cp(names[i]))) << names[i + 1] << " !< " << names[i];
    }
}

TEST(ListKey, OrdersAsListLessAndIsEqualOnlyForEqualNames)
{
    const std::vector<std::string> names = trickyNames();
    for (const std::string& a : names) {
        const std::string ka = order::ListKey(a);
        for (const std::string& b : names) {
            const std::string kb = order::ListKey(b);
            ASSERT_EQ(ka < kb, order::ListLess(a, b)) << utf8(a) << " vs " << utf8(b);
            ASSERT_EQ(ka == kb, a == b) << utf8(a) << " vs " << utf8(b);
        }
    }
}

TEST(ListKey, FirstLevelOrdersAsListLessWhereItDiffers)
{
    const std::vector<std::string> names = trickyNames();
    for (const std::string& a : names) {
        std::string ka;
        order::AppendListPrimaryKey(a, ka);
        for (const std::string& b : names) {
            std::string kb;
            order::AppendListPrimaryKey(b, kb);
            if (ka != kb)
                ASSERT_EQ(ka < kb, order::ListLess(a, b)) << utf8(a) << " vs " << utf8(b);
        }
    }
    // Alike at the first level: case, ё and е, ignored bytes.
    const auto primary = [](const std::string& bytes) {
        std::string k;
        order::AppendListPrimaryKey(bytes, k);
        return k;
    };
    EXPECT_EQ(primary(cp("Ёлка")), primary(cp("елка")));
    EXPECT_EQ(primary("ab"), primary("a\xAD" "b"));
    EXPECT_NE(primary("a b"), primary("ab"));
}

// A whole list put in order at once, one thread or two: the order ListLess gives, equal names in
// their given order.
TEST(ListOrder, IsTheOrderOfListLessWithEqualNamesInTheirOrder)
{
    const std::vector<std::string> tricky = trickyNames();
    std::mt19937 rng(5);
    for (const int count : {0, 1, 2, 300, 8191, 8192, 20001}) {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            // Tricky names whole, or glued to a number or to each other: long shared starts, repeats.
            const std::string& a = tricky[rng() % tricky.size()];
            const std::string& b = tricky[rng() % tricky.size()];
            switch (rng() % 3) {
            case 0: names.push_back(a); break;
            case 1: names.push_back(cp("ПЕСНЯ О ") + a + std::to_string(rng() % 50)); break;
            default: names.push_back(a + b); break;
            }
        }
        std::vector<int> expected(names.size());
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int x, int y) { return order::ListLess(names[x], names[y]); });
        const std::vector<int> order = order::ListOrder(count, [&](int i) -> std::string_view { return names[i]; });
        ASSERT_EQ(order, expected) << count << " names";
    }
}

// Many names sorted each within its part, as the search index sorts a group's titles: the order
// ListLess gives within each part, equal names in their given order, the parts one after another.
// Also for a sorter joined from two (as a long table read in two halves is) and for a list long
// enough that its parts are sorted on two threads.
TEST(ListSorter, OrdersEachPartAsListLessWithEqualNamesInTheirOrder)
{
    const std::vector<std::string> tricky = trickyNames();
    for (const int count : {3000, 20000}) {
        SCOPED_TRACE(count);
        std::mt19937 rng(8);
        const size_t parts = 7;
        std::vector<std::string> names;
        std::vector<uint32_t> partOf;
        for (int i = 0; i < count; ++i) {
            names.push_back(tricky[rng() % tricky.size()] + tricky[rng() % tricky.size()]);
            partOf.push_back(static_cast<uint32_t>(rng() % (parts - 1))); // the last part stays empty
        }
        order::ListSorter sorter, later;
        for (size_t i = 0; i < names.size(); ++i)
            (i < names.size() / 3 ? sorter : later).Add(names[i]);
        sorter.Append(later);
        std::vector<uint32_t> expected(names.size());
        std::iota(expected.begin(), expected.end(), 0u);
        std::stable_sort(expected.begin(), expected.end(), [&](uint32_t x, uint32_t y) {
            if (partOf[x] != partOf[y])
                return partOf[x] < partOf[y];
            return order::ListLess(names[x], names[y]);
        });
        EXPECT_EQ(sorter.OrderInParts(partOf, parts), expected);
        std::iota(expected.begin(), expected.end(), 0u);
        std::stable_sort(expected.begin(), expected.end(),
                         [&](uint32_t x, uint32_t y) { return order::ListLess(names[x], names[y]); });
        EXPECT_EQ(sorter.Order(), expected);
    }
}

} // namespace
