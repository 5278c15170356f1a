#pragma once
// A data-packet file kept beside the catalogue tables that the catalogue never needs: read once when
// first wanted, missing means empty, damaged is kept apart and never written over.

#include "store/dataset.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace store {

// Told of every change to a side file's contents as it is made, for the journal: `op` is the
// change as the side file's own Replay takes it back. `side` says which file.
class SideObserver {
public:
    virtual ~SideObserver() = default;
    virtual void SideChanged(int side, std::string op) = 0;
    // The file now holds every change made so far.
    virtual void SideSaved(int side) = 0;
};

// The side files the journal knows, by number.
enum Side { kPlaySide = 0, kSetsSide = 1, kSides = 2 };

// The argument list of a side file's change as the journal keeps it, and back.
std::string PackSideOp(char op, std::span<const std::string_view> args);
inline std::string PackSideOp(char op, std::initializer_list<std::string_view> args)
{
    return PackSideOp(op, std::span<const std::string_view>(args.begin(), args.size()));
}
// Throws EngineError when `bytes` is not one PackSideOp made.
std::pair<char, std::vector<std::string>> UnpackSideOp(std::string_view bytes);

struct SideColumn {
    const char* name;
    int width;
};

class SideFile {
public:
    using Row = std::vector<std::string>;

    void SetPath(std::string path);
    const std::string& Path() const { return path_; }

    // Reads the file the first time it is called. A missing file gives the columns and no rows; a
    // damaged one gives nothing and keeps the reader's error in Damage(). Each row holds a value
    // for every field of the file; At(i) is where columns[i] stands in it.
    void Load(std::span<const SideColumn> columns);
    const std::string& Damage() const { return damage_; }
    // True the first time it is asked after a damaged read, so that the windows report it once.
    bool TakeDamageReport();

    size_t At(size_t column) const { return static_cast<size_t>(at_[column]); }
    size_t Width() const { return fields_.size(); }
    std::vector<Row>& Rows() { return rows_; }

    // Writes the rows atomically (never over a damaged file). Throws FileWriteError.
    void Write(const std::vector<const Row*>& rows);

private:
    std::string path_;
    bool loaded_ = false;
    bool reported_ = false;
    std::string damage_;
    std::vector<FieldDef> fields_;
    std::vector<Row> rows_;
    std::vector<int> at_;
};

} // namespace store
