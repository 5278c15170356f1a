// Sort keys for the list's order, and the index that lays songs out by them.
#include "search/index.h"
#include "search/search.h"

#include "song/codepage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

std::string cp(const std::string& utf8) { return song::Utf8ToCp1251(utf8); }
std::string utf8(const std::string& bytes) { return song::Cp1251ToUtf8(bytes); }

// Names that order close to each other: case, ё and е, punctuation and ignored bytes, digits, Latin
// and Cyrillic look-alikes, prefixes, names that collate alike but differ in their bytes, the
// characters that sort as several ("…", "№", "™") and the pair that sorts as one ("l·").
std::vector<std::string> trickyNames()
{
    std::vector<std::string> names;
    for (const char* n : {"", " ", "  ", "-", "--", "...", "…", "…a", "...a", "(x)", "[x]", "x", "X", "0", "00", "1", "10",
                          "9", "1a", "a1", "A", "a", "a b", "a-b", "a  b", "ab", "Ab", "aB", "AB", "Abba", "abba", "Abc",
                          "No", "no", "№", "№1", "No1", "tm", "™", "a™", "Z", "zz", "А", "а", "Аб", "аб", "Е", "е", "Ё",
                          "ё", "Елка", "елка", "Ёлка", "ёлка", "ЕЛКА", "ЁЛКА", "Елкб", "ель", "Ель", "ёж", "Ёж", "еж",
                          "Ж", "Я", "я", "яя", "Я-я", "Я я", "Ї", "ї", "І", "і", "Ґ", "ґ", "Е-95", "Е95", "E95",
                          "Кино", "кино", "КИНО", "Кино!", "Кино.", "Кин", "Кинооо", "Сектор Газа", "Сектор газа",
                          "сектор-газа", "Сектор  Газа", "Сектор Газа 2"})
        names.push_back(cp(n));
    // Bytes the collation ignores, inside a name: the soft hyphen and control characters.
    names.push_back(std::string("a\xAD") + "b");
    names.push_back(std::string("a\x01") + "b");
    names.push_back(std::string("\x7F") + "ab");
    // "l·" collates as one letter with a mark; a second dot is a dot.
    for (const char* n : {"l\xB7", "L\xB7", "l\xB7\xB7", "l\xB7" "a", "la", "l a", "\xB7l", "al\xB7" "b", "alb", "a\xB7" "b"})
        names.push_back(n);
    // Every single byte.
    for (int b = 1; b < 256; ++b)
        names.push_back(std::string(1, static_cast<char>(b)));
    return names;
}

TEST(ListKey, OrdersAsListLessAndIsEqualOnlyForEqualNames)
{
    const std::vector<std::string> names = trickyNames();
    for (const std::string& a : names) {
        const std::string ka = search::ListKey(a);
        for (const std::string& b : names) {
            const std::string kb = search::ListKey(b);
            ASSERT_EQ(ka < kb, search::ListLess(a, b)) << utf8(a) << " vs " << utf8(b);
            ASSERT_EQ(ka == kb, a == b) << utf8(a) << " vs " << utf8(b);
        }
    }
}

TEST(ListKey, FirstLevelOrdersAsListLessWhereItDiffers)
{
    const std::vector<std::string> names = trickyNames();
    for (const std::string& a : names) {
        std::string ka;
        search::AppendListPrimaryKey(a, ka);
        for (const std::string& b : names) {
            std::string kb;
            search::AppendListPrimaryKey(b, kb);
            if (ka != kb)
                ASSERT_EQ(ka < kb, search::ListLess(a, b)) << utf8(a) << " vs " << utf8(b);
        }
    }
    // Alike at the first level: case, ё and е, ignored bytes.
    const auto primary = [](const std::string& bytes) {
        std::string k;
        search::AppendListPrimaryKey(bytes, k);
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
                         [&](int x, int y) { return search::ListLess(names[x], names[y]); });
        const std::vector<int> order = search::ListOrder(count, [&](int i) -> std::string_view { return names[i]; });
        ASSERT_EQ(order, expected) << count << " names";
    }
}

// Songs found alike (each title starts with the query word) come in the list's order of group,
// then of title, then in the table's order; the index lays them out so, however they are stored.
TEST(Index, SongsFoundAlikeComeByGroupThenTitleInTheListsOrderThenTheTablesOrder)
{
    const std::vector<std::string> names = trickyNames();
    const std::vector<std::string> pool(names.begin(), names.end() - 255); // not the single bytes
    std::mt19937 rng(14);
    struct Stored {
        std::string group, title, text;
    };
    std::vector<Stored> stored;
    for (int i = 0; i < 600; ++i) {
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
            return search::ListLess(refs[a].group, refs[b].group);
        return search::ListLess(refs[a].title, refs[b].title);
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

} // namespace
