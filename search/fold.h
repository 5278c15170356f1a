#pragma once
// The search's view of 1251 bytes: which bytes make up words, and one folded form per letter.

#include <array>
#include <cstdint>

namespace search::detail {

struct FoldTable {
    // Letters and digits fold to one form (small letters, е for ё); every other byte to 0.
    std::array<uint8_t, 256> fold{};
    bool isWord(uint8_t b) const { return fold[b] != 0; }
};

// Built once from the code page: ASCII letters and digits and the Cyrillic letters are words.
extern const FoldTable kFoldTable;
inline const FoldTable& Folds() { return kFoldTable; }

} // namespace search::detail
