// The table engine's files: opening from and saving to a data-packet file, keeping the records of
// the last file over a close, which file the records equal, and replaying journalled changes.
#include "store/dataset.h"

#include "store/datapacket.h"

#include <algorithm>
#include <sys/stat.h>

namespace store {

void TClientDataSet::Open()
{
    if (Active())
        return;
    if (fileName_.empty())
        throw EngineError("Missing data provider or data packet");
    changing();
    if (!takeFromCache(fileName_))
        loadFromFile(fileName_);
    state_ = DataSetState::Browse;
    buildStructures();
    attachToMaster();
    rebuildView();
    First();
    matchedFile();
}

void TClientDataSet::matchedFile()
{
    if (observer_ && rowsFile_.valid && rowsFile_.path == fileName_)
        observer_->MatchFile(*this);
}

void TClientDataSet::ReplayAdd(std::vector<std::string> values)
{
    changing();
    auto row = std::make_unique<Row>();
    row->seq = nextSeq_++;
    values.resize(std::max(values.size(), fields_.size()));
    row->values = std::move(values);
    rows_.push_back(std::move(row));
    changedRecord(RecordChange::Kind::Added, rows_.size() - 1);
    changed_ = true;
    rowsFile_ = {};
}

void TClientDataSet::ReplayReplace(size_t position, std::vector<std::string> values)
{
    changing();
    if (position >= rows_.size())
        throw EngineError("Journal names a record past the table's end");
    values.resize(std::max(values.size(), fields_.size()));
    rows_[position]->values = std::move(values);
    changedRecord(RecordChange::Kind::Replaced, position);
    changed_ = true;
    rowsFile_ = {};
}

void TClientDataSet::ReplayRemove(size_t position)
{
    changing();
    if (position >= rows_.size())
        throw EngineError("Journal names a record past the table's end");
    rows_.erase(rows_.begin() + static_cast<long>(position));
    changedRecord(RecordChange::Kind::Removed, position);
    changed_ = true;
    rowsFile_ = {};
}

void TClientDataSet::RebuildAfterReplay()
{
    buildStructures();
    rebuildView();
    First();
    notifyDetails();
}

void TClientDataSet::loadFromFile(const std::string& path)
{
    // Taken before reading: a file replaced meanwhile then differs from it and is read again later.
    const FileIdentity file = identify(path);
    DataPacket packet = ReadDataPacket(path);
    CheckRequiredFields(packet.fields, requiredFields_, path);
    rowsFile_ = file;
    fields_ = packet.fields;
    fieldDefs_ = packet.fields;
    rows_.clear();
    rows_.reserve(packet.rows.size());
    for (auto& values : packet.rows) {
        auto row = std::make_unique<Row>();
        row->seq = nextSeq_++;
        if (values.size() < fields_.size())
            values.resize(fields_.size()); // a longer row keeps its foreign attributes last
        row->values = std::move(values);
        rows_.push_back(std::move(row));
    }
    changed_ = false;
}

void TClientDataSet::Close()
{
    if (!Active())
        return;
    if (state_ == DataSetState::Insert || state_ == DataSetState::Edit || state_ == DataSetState::SetKey)
        Cancel();
    if (changed_ && !fileName_.empty())
        SaveToFile(fileName_); // throws: the table stays open with its records
    changing();
    keepInCache();
    detachFromMaster();
    state_ = DataSetState::Inactive;
    rows_.clear();
    rows_.shrink_to_fit();
    view_.clear();
    view_.shrink_to_fit();
    buckets_.clear();
    uniqueBuilt_ = false;
    uniqueIndexes_.clear();
    fields_.clear();
    cur_ = 0;
    eof_ = true;
    changed_ = false;
    viewIsLinked_ = false;
    viewStale_ = false;
    lentFile_ = {};
    notifyDetails();
}

FileIdentity FileIdentity::Of(const std::string& path)
{
    FileIdentity id;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return id;
    id.path = path;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = static_cast<unsigned long long>(st.st_size);
    id.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    id.valid = true;
    return id;
}

void TClientDataSet::keepInCache()
{
    cache_.file = {};
    cache_.rows.clear();
    // Only records that are exactly the content of the bound file may stand in for it.
    if (fileName_.empty() || changed_ || !rowsFile_.valid || rowsFile_.path != fileName_)
        return;
    cache_.file = rowsFile_;
    cache_.fields = fields_;
    cache_.rows = std::move(rows_);
    rows_.clear();
}

bool TClientDataSet::takeFromCache(const std::string& path)
{
    const FileIdentity cached = cache_.file;
    cache_.file = {};
    if (!cached.valid || cached.path != path || identify(path) != cached) {
        cache_.rows.clear();
        return false;
    }
    fields_ = cache_.fields;
    fieldDefs_ = cache_.fields;
    rows_ = std::move(cache_.rows);
    cache_.rows.clear();
    rowsFile_ = cached;
    changed_ = false;
    return true;
}

void TClientDataSet::TakeSavedRecords(TClientDataSet& writer)
{
    if (Active() || &writer == this || !writer.Active() || fileName_.empty())
        return;
    const FileIdentity written = writer.rowsFile_;
    if (!written.valid || written.path != fileName_)
        return;
    // The fields as the reader would take them from the file. The reader gives back every value
    // unchanged: no value holds NUL, the one byte a file cannot carry (refused when set or read).
    std::vector<FieldDef> fields = writer.fields_;
    for (size_t i = 0; i < fields.size(); ++i) {
        FieldDef& def = fields[i];
        if (def.type == FieldType::String) {
            def.xmlType = "string";
            def.xmlSubtype.clear();
        } else if (def.type == FieldType::Memo) {
            def.xmlType = "bin.hex";
            def.xmlSubtype = "Text";
            def.size = 0;
        } else {
            return;
        }
    }
    cache_.file = written;
    cache_.fields = std::move(fields);
    cache_.rows = std::move(writer.rows_);
    // The records keep their ascending numbers; this table numbers on past both sequences.
    nextSeq_ = std::max(nextSeq_, writer.nextSeq_);
    writer.rows_.clear();
    writer.rowsFile_ = {};
    writer.changed_ = false;
    writer.Close();
}

void TClientDataSet::SaveToFile(const std::string& path) const
{
    checkActive();
    std::vector<const std::vector<std::string>*> rows;
    rows.reserve(rows_.size());
    for (const auto& row : rows_)
        rows.push_back(&row->values);
    WriteDataPacketFile(path, fields_, rows);
    auto* self = const_cast<TClientDataSet*>(this);
    self->rowsFile_ = identify(path);
    if (path == fileName_) {
        self->changed_ = false;
        self->matchedFile();
    }
}

std::unique_ptr<StagedFile> TClientDataSet::StageSave() const
{
    if (!Active() || !changed_ || fileName_.empty())
        return nullptr;
    std::vector<const std::vector<std::string>*> rows;
    rows.reserve(rows_.size());
    for (const auto& row : rows_)
        rows.push_back(&row->values);
    return StageDataPacketFile(fileName_, fields_, rows);
}

void TClientDataSet::SavedStaged()
{
    rowsFile_ = identify(fileName_);
    changed_ = false;
    matchedFile();
}

void TClientDataSet::SaveInShownOrder(const std::string& path)
{
    syncView();
    checkActive();
    checkBrowseMode();
    if (view_.size() != rows_.size())
        throw EngineError("Cannot reorder a table that shows only some of its records");
    changing();
    // The records keep their numbers as a set: the first shown takes the smallest.
    std::vector<uint64_t> seqs;
    seqs.reserve(rows_.size());
    std::vector<Row*> before;
    before.reserve(rows_.size());
    for (auto& row : rows_) {
        seqs.push_back(row->seq);
        before.push_back(row.release());
    }
    rows_.clear();
    for (size_t k = 0; k < view_.size(); ++k) {
        view_[k]->seq = seqs[k];
        rows_.emplace_back(view_[k]);
    }
    // Buckets list their records by number; shown by key, they mostly are in order already.
    auto sortBuckets = [this] {
        const auto bySeq = [](const Row* a, const Row* b) { return a->seq < b->seq; };
        for (auto& [key, bucket] : buckets_)
            if (!std::is_sorted(bucket.begin(), bucket.end(), bySeq))
                std::sort(bucket.begin(), bucket.end(), bySeq);
    };
    sortBuckets();
    try {
        SaveToFile(path);
    } catch (...) {
        for (auto& row : rows_)
            (void)row.release();
        rows_.clear();
        for (size_t i = 0; i < before.size(); ++i) {
            before[i]->seq = seqs[i];
            rows_.emplace_back(before[i]);
        }
        sortBuckets();
        throw;
    }
}

} // namespace store
