#pragma once
// A change of one record of a songs table, as the indexes follow it without being built again.

#include <cstddef>

namespace search {

// One record posted or deleted, at its position in the table's engine order at that moment (an
// added record stands at the end).
struct SongChange {
    enum class Kind { Added, Replaced, Removed };
    Kind kind = Kind::Replaced;
    size_t position = 0;
};

} // namespace search
