// The " VER.n" rule for many songs in a row (maint::VersionSuffixes) against the rule's own scan
// (maint::VersionSuffix): the same choices, at a cost that does not grow with a title's songs.
#include "maintenance/update_installer.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>

namespace {

// A catalogue's titles with their texts, in table order, as both sides read them.
struct Stored {
    std::deque<std::string> keep; // the texts, in place while they are pointed at
    std::unordered_map<std::string, std::vector<const std::string*>> byTitle;
    maint::VersionSuffixes suffixes;

    void add(const std::string& title, const std::string& text)
    {
        const std::string* t = &keep.emplace_back(text);
        byTitle[title].push_back(t);
        suffixes.Add(title, t);
    }
    std::optional<std::string> scan(const std::string& title, const std::string& text) const
    {
        return maint::VersionSuffix(
            [&](const std::string& s) -> const std::vector<const std::string*>* {
                const auto it = byTitle.find(title + s);
                return it == byTitle.end() ? nullptr : &it->second;
            },
            text);
    }
    // Both sides' choice for the song, which is then stored under it unless a duplicate.
    std::optional<std::string> install(const std::string& title, const std::string& text)
    {
        const std::optional<std::string> expected = scan(title, text);
        const std::optional<std::string> chosen = suffixes.Choose(title, text);
        EXPECT_EQ(chosen, expected) << title << " / " << text;
        if (chosen)
            add(title + *chosen, text);
        return chosen;
    }
};

struct SuffixCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> stored; // title, text
    std::string title, text;
    std::optional<std::string> suffix;
};

void PrintTo(const SuffixCase& c, std::ostream* os) { *os << c.name; }

const SuffixCase kCases[] = {
    {"FreeTitle", {{"B", "x"}}, "A", "x", ""},
    {"SameTextUnderTheTitle", {{"A", "x"}}, "A", "x", std::nullopt},
    {"OtherTextTakesVersionOne", {{"A", "y"}}, "A", "x", " VER.1"},
    {"TakenVersionsAreSteppedOver", {{"A", "y"}, {"A VER.1", "z"}, {"A VER.2", "w"}}, "A", "x", " VER.3"},
    {"SameTextUnderAVersion", {{"A", "y"}, {"A VER.1", "x"}}, "A", "x", std::nullopt},
    {"SameTextAfterAnOtherUnderOneTitleIsNotSeen", {{"A", "y"}, {"A", "x"}}, "A", "x", " VER.1"},
    {"SameTextBeforeAnOtherIsADuplicate", {{"A", "x"}, {"A", "y"}}, "A", "x", std::nullopt},
    {"AGapEndsTheWalk", {{"A", "y"}, {"A VER.2", "x"}}, "A", "x", " VER.1"},
    {"VersionsOfAVersion", {{"A VER.1", "y"}, {"A VER.1 VER.1", "z"}}, "A VER.1", "x", " VER.2"},
    {"OnlyAVersionTakenLeavesTheTitleFree", {{"A VER.1", "y"}}, "A", "x", ""},
};

class Suffixes : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(Suffixes, ChooseAsTheScanDoes)
{
    const SuffixCase& c = GetParam();
    Stored s;
    for (const auto& [title, text] : c.stored)
        s.add(title, text);
    EXPECT_EQ(s.scan(c.title, c.text), c.suffix);
    EXPECT_EQ(s.suffixes.Choose(c.title, c.text), c.suffix);
}

INSTANTIATE_TEST_SUITE_P(Table, Suffixes, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Songs installed one after another over few titles and texts, some titles already versions of
// others: every choice as the scan makes it, with the songs stored under it in between.
TEST(VersionSuffixes, ChooseAsTheScanOverRandomInstalls)
{
    std::mt19937 rng(7);
    const std::vector<std::string> titles = {"A", "B", "A VER.1", "A VER.2", "B VER.3", "A VER.1 VER.1"};
    Stored s;
    int duplicates = 0, versions = 0;
    for (int i = 0; i < 3000; ++i) {
        const std::string& title = titles[rng() % titles.size()];
        const std::string text = "t" + std::to_string(rng() % 40);
        const std::optional<std::string> chosen = s.install(title, text);
        duplicates += !chosen;
        versions += chosen && !chosen->empty();
    }
    EXPECT_GT(duplicates, 100);
    EXPECT_GT(versions, 100);
}

// A title's n songs with n texts cost a few look-ups each, not n: the whole run stays linear.
TEST(VersionSuffixes, ManySongsOfOneTitleCostLinearly)
{
    for (const int n : {1000, 4000}) {
        maint::VersionSuffixes v;
        std::deque<std::string> texts;
        for (int i = 0; i < n; ++i) {
            const std::string* text = &texts.emplace_back(std::to_string(i));
            const std::optional<std::string> suffix = v.Choose("T", *text);
            ASSERT_TRUE(suffix);
            EXPECT_EQ(*suffix, i == 0 ? std::string() : " VER." + std::to_string(i));
            v.Add("T" + *suffix, text);
        }
        EXPECT_LE(v.Lookups(), static_cast<size_t>(2 * n)) << n;
    }
}

} // namespace
