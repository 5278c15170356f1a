#include "store/dataset.h"

#include "store/datapacket.h"

#include <algorithm>
#include <iterator>
#include <strings.h>
#include <sys/stat.h>

namespace store {

namespace {

const std::string kEmpty;

bool sameNameNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::vector<std::string> splitFields(const std::string& list)
{
    std::vector<std::string> names;
    std::string cur;
    for (char c : list) {
        if (c == ';') {
            if (!cur.empty())
                names.push_back(cur);
            cur.clear();
        } else if (c != ' ') {
            cur.push_back(c);
        }
    }
    if (!cur.empty())
        names.push_back(cur);
    return names;
}

} // namespace

// ---------------------------------------------------------------- TField

const std::string& TField::FieldName() const { return owner_->fields_.at(index_).name; }
FieldType TField::DataType() const { return owner_->fields_.at(index_).type; }
int TField::Size() const { return owner_->fields_.at(index_).size; }
const std::string& TField::AsString() const { return owner_->value(index_); }
void TField::SetAsString(std::string_view value) const
{
    // No table file can carry NUL: refused here so that what is shown is what is stored.
    if (value.find('\0') != std::string_view::npos)
        throw EngineError("Field '" + FieldName() + "' cannot hold the character NUL");
    owner_->setValue(index_, value);
}
bool TField::IsNull() const { return owner_->value(index_).empty(); }
void TField::Clear() const { owner_->setValue(index_, {}); }

bool TField::CanModify() const
{
    return owner_->state_ == DataSetState::Insert || owner_->state_ == DataSetState::Edit;
}

void TField::Assign(const TField& source) const
{
    const std::string copy = source.AsString();
    SetAsString(copy);
}

void TField::TakeFrom(const TField& source) const
{
    TClientDataSet& from = *source.owner_;
    TClientDataSet& to = *owner_;
    const bool editing = to.state_ == DataSetState::Insert || to.state_ == DataSetState::Edit;
    TClientDataSet::Row* row = &from != &to && from.state_ == DataSetState::Browse ? from.currentRow() : nullptr;
    std::string* value = row ? &row->values.at(static_cast<size_t>(source.index_)) : nullptr;
    const FieldDef& def = to.fields_.at(static_cast<size_t>(index_));
    const bool fits = value && !(def.type == FieldType::String && def.size > 0 && value->size() > static_cast<size_t>(def.size));
    // A value never holds NUL (refused when set and when read), so it needs no check on its way.
    if (!editing || !fits) {
        SetAsString(source.AsString()); // copied: cut as ever
        return;
    }
    from.changing();
    if (from.rowsFile_.valid) {
        // While its values are lent out the table equals no file: nothing may stand in for one.
        from.lentFile_ = from.rowsFile_;
        from.rowsFile_ = {};
    }
    to.pending_->values.at(static_cast<size_t>(index_)) = std::move(*value);
    value->clear();
}

// ---------------------------------------------------------------- TClientDataSet

namespace {
// One count for every table, so that a table closed and opened again never shows an old number.
std::atomic<uint64_t> gChanges{0};
} // namespace

TClientDataSet::TClientDataSet() : changes_(++gChanges) {}

void TClientDataSet::changing()
{
    {
        std::unique_lock lock(readerMutex_);
        if (reader_) {
            reader_->store(true, std::memory_order_relaxed);
            readerGone_.wait(lock, [this] { return reader_ == nullptr; });
        }
        changes_.store(++gChanges, std::memory_order_release);
    }
    if (changeListener_)
        changeListener_();
}

bool TClientDataSet::StartReading(std::atomic<bool>& stop, uint64_t change) const
{
    std::lock_guard lock(readerMutex_);
    if (reader_ || changes_.load(std::memory_order_acquire) != change)
        return false;
    reader_ = &stop;
    return true;
}

void TClientDataSet::StopReading() const
{
    // Told under the lock: a table waiting in its destructor must not go before this returns.
    std::lock_guard lock(readerMutex_);
    reader_ = nullptr;
    readerGone_.notify_all();
}

TClientDataSet::~TClientDataSet()
{
    changing(); // a reader on another thread stops before the records go
    detachFromMaster();
    for (TClientDataSet* d : details_)
        d->attachedMaster_ = nullptr;
}

void TClientDataSet::AddFieldDef(const std::string& name, FieldType type, int size)
{
    FieldDef def;
    def.name = name;
    def.type = type;
    def.size = size;
    fieldDefs_.push_back(def);
}

void TClientDataSet::ClearFieldDefs()
{
    fieldDefs_.clear();
}

void TClientDataSet::CreateDataSet()
{
    if (Active())
        Close();
    if (fieldDefs_.empty())
        throw EngineError("Field definitions required");
    changing();
    fields_ = fieldDefs_;
    rows_.clear();
    cache_.file = {};
    cache_.rows.clear();
    rowsFile_ = {};
    changed_ = false;
    state_ = DataSetState::Browse;
    buildStructures();
    attachToMaster();
    rebuildView();
    First();
}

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
    changed_ = true;
    rowsFile_ = {};
}

void TClientDataSet::ReplayRemove(size_t position)
{
    changing();
    if (position >= rows_.size())
        throw EngineError("Journal names a record past the table's end");
    rows_.erase(rows_.begin() + static_cast<long>(position));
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

// ---------------------------------------------------------------- indexes

void TClientDataSet::AddIndexDef(const std::string& name, const std::string& fields, bool primary, bool unique)
{
    indexDefs_.push_back(IndexDef{name, fields, primary, unique});
    uniqueBuilt_ = false;
}

void TClientDataSet::ClearIndexDefs()
{
    indexDefs_.clear();
    uniqueBuilt_ = false;
}

void TClientDataSet::SetIndexName(const std::string& name)
{
    if (name == indexName_ && indexFieldNames_.empty())
        return;
    if (!name.empty()) {
        auto it = std::find_if(indexDefs_.begin(), indexDefs_.end(),
                               [&](const IndexDef& d) { return sameNameNoCase(d.name, name); });
        if (it == indexDefs_.end())
            throw EngineError("Index '" + name + "' not found");
    }
    checkBrowseMode();
    indexName_ = name;
    indexFieldNames_.clear();
    if (Active()) {
        const Row* keep = currentRow();
        buildStructures();
        rebuildView();
        positionOn(keep);
    }
}

void TClientDataSet::SetIndexFieldNames(const std::string& fields)
{
    if (fields == indexFieldNames_)
        return;
    checkBrowseMode();
    indexFieldNames_ = fields;
    if (!fields.empty())
        indexName_.clear();
    if (Active()) {
        const Row* keep = currentRow();
        buildStructures();
        rebuildView();
        positionOn(keep);
    }
}

void TClientDataSet::SetKey()
{
    syncView();
    checkActive();
    checkBrowseMode();
    keyBuffer_.assign(fields_.size(), std::string());
    state_ = DataSetState::SetKey;
}

bool TClientDataSet::GotoKey()
{
    syncView();
    checkActive();
    if (state_ != DataSetState::SetKey)
        throw EngineError("Dataset not in set-key state");
    state_ = DataSetState::Browse;
    std::vector<int> keys = orderFields_;
    if (keys.empty())
        throw EngineError("No index currently active");
    for (size_t i = 0; i < view_.size(); ++i) {
        bool match = true;
        for (int k : keys)
            if (view_[i]->values[k] != keyBuffer_[k]) {
                match = false;
                break;
            }
        if (match) {
            cur_ = i;
            eof_ = false;
            notifyDetails();
            return true;
        }
    }
    return false;
}

std::vector<int> TClientDataSet::indexFieldsFor(const std::string& list) const
{
    std::vector<int> out;
    for (const std::string& name : splitFields(list)) {
        const int i = FindField(name);
        if (i < 0)
            throw EngineError("Field '" + name + "' not found");
        out.push_back(i);
    }
    return out;
}

std::string TClientDataSet::uniqueKey(const Row& row, const std::vector<int>& fields)
{
    if (fields.size() == 1)
        return row.values[fields.front()];
    // Several fields: each value with its length in front, so no two value lists give one key.
    std::string key;
    for (int k : fields) {
        const std::string& v = row.values[k];
        key += std::to_string(v.size());
        key += ':';
        key += v;
    }
    return key;
}

void TClientDataSet::countUniqueKeys(const Row& row, int delta)
{
    if (!uniqueBuilt_)
        return;
    for (UniqueIndex& index : uniqueIndexes_) {
        auto it = index.counts.try_emplace(uniqueKey(row, index.fields), 0).first;
        it->second += delta;
        if (it->second <= 0)
            index.counts.erase(it);
    }
}

void TClientDataSet::checkUnique(const Row& candidate, const Row* self)
{
    if (!uniqueBuilt_) {
        uniqueIndexes_.clear();
        for (const IndexDef& def : indexDefs_) {
            if (!def.unique && !def.primary)
                continue;
            UniqueIndex index;
            try {
                index.fields = indexFieldsFor(def.fields);
            } catch (const EngineError&) {
                continue; // an index over fields this table lacks checks nothing
            }
            uniqueIndexes_.push_back(std::move(index));
        }
        uniqueBuilt_ = true;
        for (const auto& row : rows_)
            countUniqueKeys(*row, +1);
    }
    for (const UniqueIndex& index : uniqueIndexes_) {
        const std::string key = uniqueKey(candidate, index.fields);
        auto it = index.counts.find(key);
        int others = it == index.counts.end() ? 0 : it->second;
        if (self && others > 0 && uniqueKey(*self, index.fields) == key)
            --others;
        if (others > 0)
            throw EngineError("Key violation.");
    }
}

// ---------------------------------------------------------------- view upkeep

void TClientDataSet::buildStructures()
{
    uniqueBuilt_ = false;
    uniqueIndexes_.clear();
    orderFields_.clear();
    bucketField_ = -1;
    buckets_.clear();
    if (!Active())
        return;
    if (!indexFieldNames_.empty()) {
        orderFields_ = indexFieldsFor(indexFieldNames_);
    } else if (!indexName_.empty()) {
        for (const IndexDef& def : indexDefs_)
            if (sameNameNoCase(def.name, indexName_))
                orderFields_ = indexFieldsFor(def.fields);
    }
    // Details are keyed by their first index field, so following the master costs one group.
    if (!indexFieldNames_.empty() && orderFields_.size() == 1) {
        bucketField_ = orderFields_.front();
        // Records of one group mostly stand together (a reindexed file holds them so): one look-up
        // per run of equal keys.
        Bucket* bucket = nullptr;
        const std::string* key = nullptr;
        for (const auto& row : rows_) {
            const std::string& k = row->values[bucketField_];
            if (!key || k != *key) {
                bucket = &buckets_[k];
                key = &k;
            }
            bucket->push_back(row.get());
        }
    }
}

bool TClientDataSet::viewLess(const Row* a, const Row* b) const
{
    for (int k : orderFields_) {
        const int c = a->values[k].compare(b->values[k]);
        if (c != 0)
            return c < 0;
    }
    return a->seq < b->seq;
}

bool TClientDataSet::linked() const
{
    return attachedMaster_ != nullptr && bucketField_ >= 0;
}

const std::string& TClientDataSet::masterKey() const
{
    const TClientDataSet* m = attachedMaster_;
    if (!m || !m->Active())
        return kEmpty;
    const Row* row = m->currentRow();
    if (!row)
        return kEmpty;
    const int known = masterFieldIndex_;
    if (known < 0 || known >= m->FieldCount() || !sameNameNoCase(m->fields_[known].name, firstMasterField_)) {
        const std::vector<std::string> names = splitFields(masterFields_);
        if (names.empty())
            return kEmpty;
        firstMasterField_ = names.front();
        masterFieldIndex_ = m->FindField(firstMasterField_);
    }
    return masterFieldIndex_ < 0 ? kEmpty : row->values[masterFieldIndex_];
}

void TClientDataSet::rebuildView()
{
    viewStale_ = false;
    view_.clear();
    viewIsLinked_ = false;
    if (!Active())
        return;
    if (linked()) {
        linkedKey_ = masterKey();
        viewIsLinked_ = true;
        auto it = buckets_.find(linkedKey_);
        if (it != buckets_.end())
            view_ = it->second;
    } else if (bucketField_ >= 0) {
        std::vector<const std::string*> keys;
        keys.reserve(buckets_.size());
        for (const auto& [key, bucket] : buckets_)
            keys.push_back(&key);
        std::sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
        view_.reserve(rows_.size());
        for (const std::string* key : keys) {
            const Bucket& b = buckets_.at(*key);
            view_.insert(view_.end(), b.begin(), b.end());
        }
    } else {
        view_.reserve(rows_.size());
        for (const auto& row : rows_)
            view_.push_back(row.get());
        if (!orderFields_.empty())
            std::stable_sort(view_.begin(), view_.end(),
                             [this](const Row* a, const Row* b) { return viewLess(a, b); });
    }
    if (cur_ >= view_.size())
        cur_ = view_.empty() ? 0 : view_.size() - 1;
    eof_ = view_.empty();
}

void TClientDataSet::positionOn(const Row* row)
{
    auto it = std::find(view_.begin(), view_.end(), row);
    cur_ = it == view_.end() ? 0 : static_cast<size_t>(it - view_.begin());
    eof_ = view_.empty();
    notifyDetails();
}

void TClientDataSet::positionAt(size_t index)
{
    cur_ = index < view_.size() ? index : 0;
    eof_ = view_.empty();
    notifyDetails();
}

void TClientDataSet::addToBuckets(Row* row)
{
    if (bucketField_ < 0)
        return;
    Bucket& b = buckets_[row->values[bucketField_]];
    auto at = std::lower_bound(b.begin(), b.end(), row, [](const Row* a, const Row* r) { return a->seq < r->seq; });
    b.insert(at, row);
}

void TClientDataSet::removeFromBuckets(Row* row)
{
    if (bucketField_ < 0)
        return;
    auto it = buckets_.find(row->values[bucketField_]);
    if (it == buckets_.end())
        return;
    Bucket& b = it->second;
    auto at = std::lower_bound(b.begin(), b.end(), row, [](const Row* a, const Row* r) { return a->seq < r->seq; });
    if (at != b.end() && *at == row)
        b.erase(at);
    if (b.empty())
        buckets_.erase(it);
}

// ---------------------------------------------------------------- master/detail

void TClientDataSet::SetMasterSource(TDataSource* source)
{
    masterSource_ = source;
    if (Active()) {
        detachFromMaster();
        attachToMaster();
        rebuildView();
        First();
    }
}

void TClientDataSet::SetMasterFields(const std::string& fields)
{
    if (fields == masterFields_)
        return;
    masterFields_ = fields;
    masterFieldIndex_ = -1;
    if (Active()) {
        checkBrowseMode();
        detachFromMaster();
        attachToMaster();
        rebuildView();
        First();
    }
}

void TClientDataSet::attachToMaster()
{
    detachFromMaster();
    if (!masterSource_ || !masterSource_->DataSet || masterFields_.empty())
        return;
    attachedMaster_ = masterSource_->DataSet;
    attachedMaster_->details_.push_back(this);
}

void TClientDataSet::detachFromMaster()
{
    if (!attachedMaster_)
        return;
    auto& ds = attachedMaster_->details_;
    ds.erase(std::remove(ds.begin(), ds.end(), this), ds.end());
    attachedMaster_ = nullptr;
}

void TClientDataSet::notifyDetails()
{
    for (TClientDataSet* d : details_)
        d->masterChanged();
}

void TClientDataSet::masterChanged()
{
    if (!Active() || !linked())
        return;
    if (viewStale_ || (viewIsLinked_ && masterKey() == linkedKey_))
        return;
    // A pending edit is posted as the master moves, and details of this table must follow at
    // once: only a leaf in browse state waits until it is read.
    if (details_.empty() && state_ == DataSetState::Browse) {
        viewStale_ = true;
        return;
    }
    checkBrowseMode();
    followMaster();
}

void TClientDataSet::followMaster()
{
    rebuildView();
    cur_ = 0;
    eof_ = view_.empty();
    notifyDetails();
}

// ---------------------------------------------------------------- navigation

void TClientDataSet::checkActive() const
{
    if (!Active())
        throw EngineError("Cannot perform this operation on a closed dataset");
}

void TClientDataSet::checkBrowseMode()
{
    if (state_ == DataSetState::Insert || state_ == DataSetState::Edit)
        Post();
    else if (state_ == DataSetState::SetKey)
        state_ = DataSetState::Browse;
}

void TClientDataSet::First()
{
    syncView();
    checkActive();
    checkBrowseMode();
    cur_ = 0;
    eof_ = view_.empty();
    notifyDetails();
}

void TClientDataSet::Next()
{
    syncView();
    checkActive();
    checkBrowseMode();
    if (cur_ + 1 < view_.size()) {
        ++cur_;
        eof_ = false;
        notifyDetails();
    } else {
        eof_ = true;
    }
}

void TClientDataSet::Last()
{
    syncView();
    checkActive();
    checkBrowseMode();
    cur_ = view_.empty() ? 0 : view_.size() - 1;
    eof_ = view_.empty();
    notifyDetails();
}

const std::vector<std::string>& TClientDataSet::ShownRecordValues(int i) const
{
    syncView();
    return view_.at(static_cast<size_t>(i))->values;
}

TClientDataSet::Row* TClientDataSet::currentRow() const
{
    syncView();
    if (!Active() || view_.empty())
        return nullptr;
    return view_[std::min(cur_, view_.size() - 1)];
}

// ---------------------------------------------------------------- editing

void TClientDataSet::Insert()
{
    syncView();
    checkActive();
    checkBrowseMode();
    pending_ = std::make_unique<Row>();
    pending_->values.assign(fields_.size(), std::string());
    if (linked())
        pending_->values[bucketField_] = masterKey();
    state_ = DataSetState::Insert;
}

void TClientDataSet::Edit()
{
    syncView();
    checkActive();
    if (state_ == DataSetState::Insert || state_ == DataSetState::Edit)
        return;
    checkBrowseMode();
    if (view_.empty()) {
        Insert();
        return;
    }
    pending_ = std::make_unique<Row>(*currentRow());
    state_ = DataSetState::Edit;
}

void TClientDataSet::Post()
{
    syncView();
    checkActive();
    if (state_ == DataSetState::Insert) {
        checkUnique(*pending_, nullptr);
        changing();
        std::unique_ptr<Row> row = std::move(pending_);
        row->seq = nextSeq_++;
        Row* raw = row.get();
        rows_.push_back(std::move(row));
        addToBuckets(raw);
        countUniqueKeys(*raw, +1);
        state_ = DataSetState::Browse;
        changed_ = true;
        rowsFile_ = {};
        if (observer_)
            observer_->Added(*this, raw->values);
        // Place the record where the table's order puts it, and stand on it without a search.
        size_t at = view_.size();
        if (viewIsLinked_) {
            if (bucketField_ >= 0 && raw->values[bucketField_] == linkedKey_) {
                at = view_.size();
                view_.push_back(raw);
            }
        } else if (orderFields_.empty()) {
            at = view_.size();
            view_.push_back(raw);
        } else {
            auto it = std::upper_bound(view_.begin(), view_.end(), raw,
                                       [this](const Row* a, const Row* b) { return viewLess(a, b); });
            at = static_cast<size_t>(it - view_.begin());
            view_.insert(it, raw);
        }
        positionAt(at);
    } else if (state_ == DataSetState::Edit) {
        Row* target = currentRow();
        checkUnique(*pending_, target);
        changing();
        const bool keyMoved = bucketField_ >= 0 && target->values[bucketField_] != pending_->values[bucketField_];
        bool orderMoved = false;
        for (int k : orderFields_)
            orderMoved = orderMoved || target->values[k] != pending_->values[k];
        if (keyMoved)
            removeFromBuckets(target);
        countUniqueKeys(*target, -1);
        target->values = std::move(pending_->values);
        pending_.reset();
        countUniqueKeys(*target, +1);
        if (keyMoved)
            addToBuckets(target);
        state_ = DataSetState::Browse;
        changed_ = true;
        rowsFile_ = {};
        if (observer_)
            observer_->Replaced(*this, position(target), target->values);
        if (orderMoved) {
            view_.erase(view_.begin() + static_cast<long>(cur_));
            const bool belongs = !viewIsLinked_ || target->values[bucketField_] == linkedKey_;
            if (belongs) {
                auto at = std::upper_bound(view_.begin(), view_.end(), target,
                                           [this](const Row* a, const Row* b) { return viewLess(a, b); });
                view_.insert(at, target);
            }
            positionOn(belongs ? target : nullptr);
        } else {
            notifyDetails();
        }
    } else if (state_ == DataSetState::SetKey) {
        state_ = DataSetState::Browse;
    }
}

size_t TClientDataSet::position(const Row* row) const
{
    auto it = std::lower_bound(rows_.begin(), rows_.end(), row->seq,
                               [](const std::unique_ptr<Row>& r, uint64_t s) { return r->seq < s; });
    return static_cast<size_t>(it - rows_.begin());
}

void TClientDataSet::Cancel()
{
    if (state_ == DataSetState::Insert || state_ == DataSetState::Edit || state_ == DataSetState::SetKey) {
        pending_.reset();
        state_ = DataSetState::Browse;
    }
}

void TClientDataSet::Delete()
{
    syncView();
    checkActive();
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    checkBrowseMode();
    Row* row = currentRow();
    if (!row)
        throw EngineError("Cannot perform this operation on an empty dataset");
    changing();
    view_.erase(view_.begin() + static_cast<long>(std::min(cur_, view_.size() - 1)));
    removeFromBuckets(row);
    countUniqueKeys(*row, -1);
    if (const size_t at = position(row); at < rows_.size() && rows_[at].get() == row) {
        rows_.erase(rows_.begin() + static_cast<long>(at));
        if (observer_)
            observer_->Removed(*this, at);
    }
    changed_ = true;
    rowsFile_ = {};
    if (cur_ >= view_.size())
        cur_ = view_.empty() ? 0 : view_.size() - 1;
    eof_ = view_.empty();
    notifyDetails();
}

int TClientDataSet::DeleteWhere(std::string_view field, std::string_view value)
{
    syncView();
    checkActive();
    checkBrowseMode();
    const int f = FindField(field);
    if (f < 0)
        throw EngineError("Field '" + std::string(field) + "' not found");
    const Row* keep = currentRow();
    if (keep && keep->values[f] == value)
        keep = nullptr;
    changing();
    // The journal replays removals one by one: told from the last, each position holds as told.
    if (observer_)
        for (size_t i = rows_.size(); i-- > 0;)
            if (rows_[i]->values[f] == value)
                observer_->Removed(*this, i);
    const size_t before = rows_.size();
    rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                               [&](const std::unique_ptr<Row>& r) { return r->values[f] == value; }),
                rows_.end());
    const int removed = static_cast<int>(before - rows_.size());
    if (removed == 0)
        return 0;
    changed_ = true;
    rowsFile_ = {};
    buildStructures();
    rebuildView();
    positionOn(keep);
    return removed;
}

// ---------------------------------------------------------------- fields

int TClientDataSet::FindField(std::string_view name) const
{
    for (size_t i = 0; i < fields_.size(); ++i)
        if (sameNameNoCase(fields_[i].name, name))
            return static_cast<int>(i);
    return -1;
}

TField TClientDataSet::Fields(int i)
{
    if (i < 0 || i >= FieldCount())
        throw EngineError("List index out of bounds (" + std::to_string(i) + ")");
    return TField(this, i);
}

TField TClientDataSet::FieldByName(std::string_view name)
{
    const int i = FindField(name);
    if (i < 0)
        throw EngineError("Field '" + std::string(name) + "' not found");
    return TField(this, i);
}

const std::string& TClientDataSet::value(int field) const
{
    if (state_ == DataSetState::SetKey)
        return keyBuffer_.at(field);
    if ((state_ == DataSetState::Insert || state_ == DataSetState::Edit) && pending_)
        return pending_->values.at(field);
    const Row* row = currentRow();
    return row ? row->values.at(field) : kEmpty;
}

void TClientDataSet::setValue(int field, std::string_view v)
{
    const FieldDef& def = fields_.at(field);
    if (def.type == FieldType::String && def.size > 0 && v.size() > static_cast<size_t>(def.size))
        v = v.substr(0, static_cast<size_t>(def.size));
    if (state_ == DataSetState::SetKey) {
        keyBuffer_.at(field) = std::string(v);
        return;
    }
    if (state_ != DataSetState::Insert && state_ != DataSetState::Edit)
        throw EngineError("Dataset not in edit or insert mode");
    std::string& target = pending_->values.at(field);
    // XML cannot carry NUL, so a memo never holds it; almost every memo has none to drop.
    if (def.type == FieldType::Memo && v.find('\0') != std::string_view::npos) {
        std::string kept;
        kept.reserve(v.size());
        std::remove_copy(v.begin(), v.end(), std::back_inserter(kept), '\0');
        target = std::move(kept);
    } else {
        target.assign(v);
    }
}

// ---------------------------------------------------------------- foreign row attributes
// Kept as one value past the record's fields, as the reader gives them and the writer takes them.

void TClientDataSet::GiveBackTakenValues(TClientDataSet& taker, const std::vector<int>& fields)
{
    syncView();
    changing();
    if (&taker != this)
        taker.changing();
    std::vector<Row*> made;
    made.reserve(taker.rows_.size() + 1);
    for (const auto& r : taker.rows_)
        made.push_back(r.get());
    if (taker.state_ == DataSetState::Insert && taker.pending_)
        made.push_back(taker.pending_.get());
    // A moved value left this side empty and that side not; a copied one left this side as it was.
    for (size_t k = 0; k < made.size() && k < view_.size(); ++k)
        for (size_t i = 0; i < fields.size() && i < made[k]->values.size(); ++i) {
            std::string& mine = view_[k]->values.at(static_cast<size_t>(fields[i]));
            std::string& theirs = made[k]->values[i];
            if (mine.empty() && !theirs.empty()) {
                mine = std::move(theirs);
                theirs.clear();
            }
        }
    if (lentFile_.valid && !changed_)
        rowsFile_ = lentFile_;
    lentFile_ = {};
}

std::string TClientDataSet::ForeignAttributes() const
{
    const bool pending = (state_ == DataSetState::Insert || state_ == DataSetState::Edit) && pending_;
    const Row* row = pending ? pending_.get() : currentRow();
    return row && row->values.size() > fields_.size() ? row->values[fields_.size()] : std::string();
}

void TClientDataSet::SetForeignAttributes(std::string_view attributes)
{
    if (state_ != DataSetState::Insert && state_ != DataSetState::Edit)
        throw EngineError("Dataset not in edit or insert mode");
    std::vector<std::string>& values = pending_->values;
    values.resize(fields_.size());
    if (!attributes.empty())
        values.emplace_back(attributes);
}

} // namespace store
