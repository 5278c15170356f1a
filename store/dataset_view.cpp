// The table engine's order and links: index definitions, key search and unique keys, the view a
// table shows (its order and a detail's records of its master's current one), and master/detail.
#include "store/dataset.h"

#include "store/dataset_internal.h"

#include <algorithm>

namespace store {

using detail::kEmpty;
using detail::sameNameNoCase;
using detail::splitFields;

// ---------------------------------------------------------------- indexes

void TClientDataSet::AddIndexDef(const std::string& name, const std::string& fields, bool primary, bool unique)
{
    // Clearing uniqueBuilt_ makes the next checkUnique rebuild its unique index list and its key
    // counts from rows_, so a new unique or primary definition takes effect there.
    indexDefs_.push_back(IndexDef{name, fields, primary, unique});
    uniqueBuilt_ = false;
}

// Resets uniqueBuilt_ for the same reason as AddIndexDef; the view's order stays as it is until
// buildStructures runs again.
void TClientDataSet::ClearIndexDefs()
{
    indexDefs_.clear();
    uniqueBuilt_ = false;
}

// An unknown name throws before any state changes, so the old order and the cursor stay as they
// were. A named index and a field list exclude each other, so the field list is cleared. When
// active, the current row is kept across the rebuild so the cursor stays on the same record.
void TClientDataSet::SetIndexName(const std::string& name)
{
    // The same name returns early only when no field list overrides it; with a field list set,
    // naming the old index again switches back to it.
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

// A non-empty field list wins over indexName_ in buildStructures and clears it. Setting an empty
// list afterwards does not bring a name back, so the table is then left without an order.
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

// The key buffer gets one empty slot per field. The caller fills the slots of the order fields and
// then calls GotoKey.
void TClientDataSet::SetKey()
{
    syncView();
    checkActive();
    checkBrowseMode();
    keyBuffer_.assign(fields_.size(), std::string());
    state_ = DataSetState::SetKey;
}

// The state goes back to Browse before searching, so a throw for a missing index also ends set-key
// state. The search scans view_ linearly for the first row whose order fields all equal the
// buffer, so a detail searches only its master's group. On a miss the cursor does not move and the
// result is false.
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

// Names from splitFields map to field positions, in list order. An empty list gives an empty
// vector, and an unknown name throws.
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

// Example: the values "ab" and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc", so the two
// keys differ. A single field uses its value as it stands.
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

// Before the counts are built this does nothing, because checkUnique later counts all of rows_
// from scratch. A count that falls to zero is erased, so the map holds only keys that are present.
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

// The index list and counts are built lazily on the first check. self is the row being edited: its
// stored key is already counted once. Example: editing a row whose key stays "7" gives count 1,
// minus 1 for self, which is 0 and passes. Adding a new row with "7" (self null) finds 1 and
// throws.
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
        // Counting happens only after uniqueBuilt_ is set, since countUniqueKeys returns early
        // while it is false.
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
    // The unique state is dropped here too, so checkUnique rebuilds it on demand. An inactive
    // table ends with no order and no buckets.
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
        // There is no break, so if several definitions match the name case-insensitively, the last
        // one decides the order.
        for (const IndexDef& def : indexDefs_)
            if (sameNameNoCase(def.name, indexName_))
                orderFields_ = indexFieldsFor(def.fields);
    }
    // Details are keyed by their first index field, so following the master costs one group.
    if (!indexFieldNames_.empty() && orderFields_.size() == 1) {
        // Buckets exist only for an order by exactly one field given as a field list, never for a
        // named index. Each bucket holds its rows in rows_ order.
        bucketField_ = orderFields_.front();
        // Records of one group mostly stand together (a reindexed file holds them so): one look-up
        // per run of equal keys.
        Bucket* bucket = nullptr;
        const std::string* key = nullptr;
        for (const auto& row : rows_) {
            const std::string& k = row->values[bucketField_];
            // Example: the keys A, A, B, A cost three map look-ups, and bucket A receives rows
            // one, two and four in that order.
            if (!key || k != *key) {
                bucket = &buckets_[k];
                key = &k;
            }
            bucket->push_back(row.get());
        }
    }
}

// Values compare as plain byte strings, field by field; full ties fall back to seq.
bool TClientDataSet::viewLess(const Row* a, const Row* b) const
{
    for (int k : orderFields_) {
        const int c = a->values[k].compare(b->values[k]);
        if (c != 0)
            return c < 0;
    }
    return a->seq < b->seq;
}

// Only a bucketed detail follows its master. With any other order, the master is ignored when
// building the view.
bool TClientDataSet::linked() const
{
    return attachedMaster_ != nullptr && bucketField_ >= 0;
}

// Gives the value of the first master field in the master's current row. The cached field index is
// checked again by name, because the master's fields may have changed since. Returns kEmpty when
// there is no active master, no current row, no field names, or the field is not found.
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

// There are three cases. A linked view copies its master key's bucket, or stays empty if there is
// none. An unlinked bucketed view joins the buckets in ascending key order. Otherwise all rows are
// stable-sorted by viewLess.
void TClientDataSet::rebuildView()
{
    // Clearing viewStale_ here lets masterChanged compare keys again.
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
    // Example: cur_ 5 with a view of three rows becomes 2; an empty view gives 0, and eof_ is set.
    if (cur_ >= view_.size())
        cur_ = view_.empty() ? 0 : view_.size() - 1;
    eof_ = view_.empty();
}

// A row that is not in the view, null included, puts the cursor on the first record. Details are
// told either way, so they follow.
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

// The bucket stays sorted by seq, which lets removeFromBuckets find the row by binary search.
void TClientDataSet::addToBuckets(Row* row)
{
    if (bucketField_ < 0)
        return;
    Bucket& b = buckets_[row->values[bucketField_]];
    auto at = std::lower_bound(b.begin(), b.end(), row, [](const Row* a, const Row* r) { return a->seq < r->seq; });
    b.insert(at, row);
}

// An emptied bucket is erased, so buckets_ holds only keys that have rows, and a linked view of
// that key becomes empty.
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
    // On an active table the link is remade and the cursor restarts at the first record of the new
    // view.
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
    // Dropping the cached index makes masterKey look up the first field of the new list again.
    masterFieldIndex_ = -1;
    if (Active()) {
        checkBrowseMode();
        detachFromMaster();
        attachToMaster();
        rebuildView();
        First();
    }
}

// A table has one master at most. Linking needs a source with a dataset and a non-empty field
// list. Joining the master's details_ is what makes notifyDetails reach this table.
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
    // Every occurrence of this table is removed from the master's list.
    ds.erase(std::remove(ds.begin(), ds.end(), this), ds.end());
    attachedMaster_ = nullptr;
}

void TClientDataSet::notifyDetails()
{
    for (TClientDataSet* d : details_)
        d->masterChanged();
}

// Nothing happens when the view is already stale or still shows the master's current key.
void TClientDataSet::masterChanged()
{
    if (!Active() || !linked())
        return;
    if (viewStale_ || (viewIsLinked_ && masterKey() == linkedKey_))
        return;
    // A pending edit is posted as the master moves, and details of this table must follow at
    // once: only a leaf in browse state waits until it is read.
    if (details_.empty() && state_ == DataSetState::Browse) {
        // The rebuild is left to whatever next finds viewStale_ set; rebuildView clears it.
        viewStale_ = true;
        return;
    }
    checkBrowseMode();
    followMaster();
}

// The cursor goes to the first record of the new group, and this table's own details are told, so
// a chain of details follows in turn.
void TClientDataSet::followMaster()
{
    rebuildView();
    cur_ = 0;
    eof_ = view_.empty();
    notifyDetails();
}

} // namespace store
