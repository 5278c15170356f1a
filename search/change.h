#pragma once
// A change of one record of a songs table, as the indexes follow it without being built again:
// the table's own word for it.

#include "store/dataset.h"

namespace search {

using SongChange = store::RecordChange;

} // namespace search
