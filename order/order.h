#pragma once
// The main list's order: how every list of the program puts names in order (the groups, a
// group's songs, the update lists, the search's results, the command line's output), and the one
// sorter that puts many names in that order at once. The windows' list boxes sort through it too,
// so the whole program has one collation. All names are code page 1251 bytes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace order {

// The main list's order of two names: case-insensitive, punctuation before digits before Latin
// before Cyrillic, ё beside е; names that order alike fall back to their characters' code points.
bool ListLess(std::string_view a, std::string_view b);

// A name's sort key: keys compare (as strings, bytewise) exactly as ListLess orders their names,
// and are equal only for equal names. Sorting many names by keys made once is far cheaper than
// collating at every comparison.
std::string ListKey(std::string_view name);
// ListKey appended to `out`, for keys kept side by side in one buffer.
void AppendListKey(std::string_view name, std::string& out);
// The longest key of a name of `size` bytes.
constexpr std::size_t ListKeyBound(std::size_t size) { return 8 * size + 1; }
// The key's first level alone, about a quarter of it: where two names' first levels differ they
// order as the names do; where they are equal, ListLess (or the full key) decides.
void AppendListPrimaryKey(std::string_view name, std::string& out);

// The one sorter: names numbered as they are added, each with its first-level key made once,
// side by side in one buffer. Sorting compares the keys' first eight bytes as one number, the rest
// of the keys only where those are equal, and ListLess only for names alike at the first level.
class ListSorter {
public:
    void Reserve(std::size_t names, std::size_t nameBytes);
    // Adds the next name; its number is how many were added before it. The sorter keeps the view:
    // the bytes must stay as they are until the sorter is done with.
    void Add(std::string_view name);
    // Adds another sorter's names after these, numbered on from Size().
    void Append(const ListSorter& more);
    std::size_t Size() const { return names_.size(); }

    // The names' numbers in the list's order, equal names by their number.
    std::vector<uint32_t> Order() const;
    // The same within each part: partOf[i] (below `parts`) is name i's part; the parts follow each
    // other in their numbers' order, and a name counts only within its part.
    std::vector<uint32_t> OrderInParts(std::span<const uint32_t> partOf, std::size_t parts) const;

    std::string_view Name(uint32_t i) const { return names_[i]; }
    std::string_view Key(uint32_t i) const { return std::string_view(keys_).substr(keyAt_[i], keyAt_[i + 1] - keyAt_[i]); }

private:
    std::vector<std::string_view> names_;
    std::string keys_;
    std::vector<uint32_t> keyAt_{0}; // where each name's key starts, and one past the last
};

// The main list's order of `count` names: each index once, so that nameAt(order[0]),
// nameAt(order[1]), ... ascend by ListLess (equal names by index). A long list is sorted in two
// halves on two threads and merged: nameAt is then called from both and must give each name
// unchanged until this returns.
std::vector<int> ListOrder(int count, const std::function<std::string_view(int)>& nameAt);

} // namespace order
