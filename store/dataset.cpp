// The table engine: a table's fields and field handles, its lifetime, moving its cursor, editing
// its records and the row attributes no field names. Indexes, the view and master/detail links are
// in dataset_view.cpp, files and the journal's replay in dataset_file.cpp, the change counter and
// reading from other threads in dataset_changes.cpp.
#include "store/dataset.h"

#include "store/dataset_internal.h"

#include <algorithm>
#include <iterator>

namespace store {

using detail::kEmpty;
using detail::sameNameNoCase;

// ---------------------------------------------------------------- TField

const std::string& TField::FieldName() const { return owner_->fields_.at(index_).name; }
// FieldName, DataType and Size index fields_ with at(), so a handle whose index no longer fits
// throws std::out_of_range instead of reading past the end. This can happen after CreateDataSet
// with fewer definitions.
FieldType TField::DataType() const { return owner_->fields_.at(index_).type; }
int TField::Size() const { return owner_->fields_.at(index_).size; }
// The reference points to the key buffer, the pending row, the current row or a shared empty
// string, as value() chooses. It follows later edits and moves, so keep a copy across them.
const std::string& TField::AsString() const { return owner_->value(index_); }
void TField::SetAsString(std::string_view value) const
{
    // No table file can carry NUL: refused here so that what is shown is what is stored.
    if (value.find('\0') != std::string_view::npos)
        throw EngineError("Field '" + FieldName() + "' cannot hold the character NUL");
    // After the NUL check, setValue cuts string fields to their width and throws outside Insert,
    // Edit and SetKey.
    owner_->setValue(index_, value);
}
// An empty value is null, with no distinction kept; Clear makes a field null by storing the empty
// string, and writeRow then omits that attribute.
bool TField::IsNull() const { return owner_->value(index_).empty(); }
void TField::Clear() const { owner_->setValue(index_, {}); }

// SetKey does not count, though setValue accepts values into the key buffer in that state.
bool TField::CanModify() const
{
    return owner_->state_ == DataSetState::Insert || owner_->state_ == DataSetState::Edit;
}

void TField::Assign(const TField& source) const
{
    // The value is copied first because AsString returns a reference into storage that setValue
    // may overwrite, as when source and target are one field of one table in Edit.
    const std::string copy = source.AsString();
    SetAsString(copy);
}

// Moves the source's string instead of copying it only when this table is in Insert or Edit, the
// source is another table in Browse with a current record, and the value fits this field's width.
// Otherwise it falls back to SetAsString, which cuts to the width or throws outside edit modes.
// For example, a 12-byte value into a string field of width 10 is copied and cut to 10 bytes. A
// moved value leaves the source's record empty until GiveBackTakenValues returns it.
void TField::TakeFrom(const TField& source) const
{
    TClientDataSet& from = *source.owner_;
    TClientDataSet& to = *owner_;
    const bool editing = to.state_ == DataSetState::Insert || to.state_ == DataSetState::Edit;
    // Only another table in Browse qualifies: in Insert or Edit its AsString reads the pending
    // row, not currentRow().
    TClientDataSet::Row* row = &from != &to && from.state_ == DataSetState::Browse ? from.currentRow() : nullptr;
    std::string* value = row ? &row->values.at(static_cast<size_t>(source.index_)) : nullptr;
    const FieldDef& def = to.fields_.at(static_cast<size_t>(index_));
    const bool fits = value && !(def.type == FieldType::String && def.size > 0 && value->size() > static_cast<size_t>(def.size));
    // A value never holds NUL (refused when set and when read), so it needs no check on its way.
    if (!editing || !fits) {
        SetAsString(source.AsString()); // copied: cut as ever
        return;
    }
    // changing() runs before the source's record is altered, as in every mutating method here.
    from.changing();
    if (from.rowsFile_.valid) {
        // While its values are lent out the table equals no file: nothing may stand in for one.
        from.lentFile_ = from.rowsFile_;
        from.rowsFile_ = {};
    }
    to.pending_->values.at(static_cast<size_t>(index_)) = std::move(*value);
    // The source is cleared after the move so it is certainly empty, which GiveBackTakenValues
    // reads as a value taken away.
    value->clear();
}

// ---------------------------------------------------------------- TClientDataSet

TClientDataSet::~TClientDataSet()
{
    changing(); // a reader on another thread stops before the records go
    detachFromMaster();
    // Details keep a pointer to this master; clearing it leaves none pointing at a destroyed
    // table.
    for (TClientDataSet* d : details_)
        d->attachedMaster_ = nullptr;
}

// Only the definition list grows, and the live fields change at the next CreateDataSet. Names are
// not checked for repeats, and xmlType stays empty.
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
    // The open table's fields_ are left untouched.
    fieldDefs_.clear();
}

// Any open table is closed first and its records dropped. Definitions are copied, so later
// AddFieldDef calls do not reach this table. The cached file and rowsFile_ are reset and changed_
// is cleared, so the new empty table counts as unchanged. Indexes are built before attaching to a
// master and rebuilding the view, and First runs last on that view.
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

// ---------------------------------------------------------------- navigation

void TClientDataSet::checkActive() const
{
    if (!Active())
        throw EngineError("Cannot perform this operation on a closed dataset");
}

// Moving away from an edit posts the pending record, so navigation can throw from Post's
// uniqueness check while still in that mode. A SetKey entry is dropped without a search.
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
    // eof_ is true at once on an empty view, and details are told of the new current record.
    eof_ = view_.empty();
    notifyDetails();
}

void TClientDataSet::Next()
{
    syncView();
    checkActive();
    checkBrowseMode();
    // At the last record Next only sets eof_: with 3 shown records and cur_ at 2, cur_ stays 2 and
    // details are not told again.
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
    // i counts in shown order, not storage order. at() throws for an index outside the view,
    // including a negative one after the cast.
    return view_.at(static_cast<size_t>(i))->values;
}

TClientDataSet::Row* TClientDataSet::currentRow() const
{
    syncView();
    if (!Active() || view_.empty())
        return nullptr;
    // cur_ is clamped to the last shown record: with cur_ at 5 and 3 shown, view_[2] comes back.
    // The result is nullptr when the table is closed or nothing is shown.
    return view_[std::min(cur_, view_.size() - 1)];
}

// ---------------------------------------------------------------- editing

void TClientDataSet::Insert()
{
    syncView();
    checkActive();
    // Any edit in progress is posted first. The new record has one empty (null) value per field
    // and no foreign-attribute slot. A linked detail puts the master's key in its link field so
    // the record belongs to the shown group. The cursor does not move until Post.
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
    // Calling Edit while already editing keeps the pending changes; on an empty view it starts an
    // insert instead.
    if (state_ == DataSetState::Insert || state_ == DataSetState::Edit)
        return;
    checkBrowseMode();
    if (view_.empty()) {
        Insert();
        return;
    }
    // The pending copy carries the record's foreign attributes too, so Post keeps them.
    pending_ = std::make_unique<Row>(*currentRow());
    state_ = DataSetState::Edit;
}

void TClientDataSet::Post()
{
    syncView();
    checkActive();
    if (state_ == DataSetState::Insert) {
        // The uniqueness check runs before anything changes, so a duplicate throws with the table
        // untouched and still in Insert.
        checkUnique(*pending_, nullptr);
        changing();
        std::unique_ptr<Row> row = std::move(pending_);
        // Sequence numbers only grow, and rows_ is only appended to here, which keeps rows_ sorted
        // by seq, the order position() searches.
        row->seq = nextSeq_++;
        Row* raw = row.get();
        rows_.push_back(std::move(row));
        changedRecord(RecordChange::Kind::Added, rows_.size() - 1);
        addToBuckets(raw);
        countUniqueKeys(*raw, +1);
        state_ = DataSetState::Browse;
        changed_ = true;
        // rowsFile_ is cleared on every change, so no file stands for the altered records.
        rowsFile_ = {};
        if (observer_)
            observer_->Added(*this, raw->values);
        // Place the record where the table's order puts it, and stand on it without a search.
        size_t at = view_.size();
        // A linked view takes the record only when its link value matches the master's key;
        // otherwise at stays past the end. With no order, the record is appended. With an order,
        // upper_bound puts it after records that compare equal, so among equal keys the newest
        // comes last.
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
        // checkUnique gets the record itself so the record does not clash with its own old values.
        checkUnique(*pending_, target);
        changing();
        // Buckets are redone only when the link value changed. Unique-key counts are always taken
        // out before the values are swapped and put back after, so a changed key moves between
        // counts.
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
        changedRecord(RecordChange::Kind::Replaced, position(target));
        if (observer_)
            observer_->Replaced(*this, position(target), target->values);
        // A record whose order fields changed is taken out at cur_ and put back where upper_bound
        // places it. One that no longer matches a linked view's key stays out of the view, and the
        // cursor is placed with nullptr.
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
        // In SetKey, Post ends key entry without a search.
        state_ = DataSetState::Browse;
    }
}

size_t TClientDataSet::position(const Row* row) const
{
    // Binary search on seq, which works because rows_ stays sorted by seq. A row not in rows_
    // gives an index that may be past the end or hold another row, and Delete checks for both.
    auto it = std::lower_bound(rows_.begin(), rows_.end(), row->seq,
                               [](const std::unique_ptr<Row>& r, uint64_t s) { return r->seq < s; });
    return static_cast<size_t>(it - rows_.begin());
}

void TClientDataSet::Cancel()
{
    // Pending values are dropped without checking that the table is active; in Browse nothing
    // happens.
    if (state_ == DataSetState::Insert || state_ == DataSetState::Edit || state_ == DataSetState::SetKey) {
        pending_.reset();
        state_ = DataSetState::Browse;
    }
}

void TClientDataSet::Delete()
{
    syncView();
    checkActive();
    // Deleting during Insert discards the unposted record. During Edit, checkBrowseMode posts the
    // changes first and that record is then deleted.
    if (state_ == DataSetState::Insert) {
        Cancel();
        return;
    }
    checkBrowseMode();
    Row* row = currentRow();
    if (!row)
        throw EngineError("Cannot perform this operation on an empty dataset");
    changing();
    // The row leaves the view, the buckets and the unique counts before rows_ erases it, because
    // rows_ owns the record and erasing it frees it.
    view_.erase(view_.begin() + static_cast<long>(std::min(cur_, view_.size() - 1)));
    removeFromBuckets(row);
    countUniqueKeys(*row, -1);
    if (const size_t at = position(row); at < rows_.size() && rows_[at].get() == row) {
        rows_.erase(rows_.begin() + static_cast<long>(at));
        changedRecord(RecordChange::Kind::Removed, at);
        if (observer_)
            observer_->Removed(*this, at);
    }
    changed_ = true;
    rowsFile_ = {};
    // Deleting the last of 3 shown records at cur_ 2 leaves cur_ at 1.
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
    // Values are compared exactly, case included, in their stored 1251 form. The current record is
    // kept as the place to return to unless it is deleted too, in which case keep is null.
    const Row* keep = currentRow();
    if (keep && keep->values[f] == value)
        keep = nullptr;
    // Matches at positions 1 and 3 are reported as Removed(3) and then Removed(1); in ascending
    // order the second would already have shifted to 2.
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
    // With no match, nothing is erased and 0 returns early, though changing() has already run.
    // Otherwise indexes and the view are rebuilt whole and the cursor returns to keep.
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
    // Returns the first field whose name matches in any letter case, or -1.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (sameNameNoCase(fields_[i].name, name))
            return static_cast<int>(i);
    return -1;
}

TField TClientDataSet::Fields(int i)
{
    // The index is checked against FieldCount, so the handle starts out valid.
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
    // The source depends on state: SetKey reads the key buffer, and Insert or Edit reads the
    // pending row. Otherwise the current record is read, or the shared empty string when there is
    // none.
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
    // String fields with a positive width are cut by bytes: width 5 and "abcdefg" store "abcde". A
    // value for the key buffer is cut too but skips the memo NUL filter below.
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
    // Pairs the taker's records, in storage order with an unposted insert last, with this table's
    // shown records by position. Taker column i belongs to this table's field fields[i]: with
    // fields {4, 7}, the taker's first value goes back to field 4 and its second to field 7. Each
    // is returned only where this side is empty and the taker's is not. The lent file returns as
    // rowsFile_ only while changed_ is false.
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
    // Foreign attributes live at values[fields_.size()]. A pending record in Insert or Edit is
    // read before the current one, and an empty string means there are none.
    const bool pending = (state_ == DataSetState::Insert || state_ == DataSetState::Edit) && pending_;
    const Row* row = pending ? pending_.get() : currentRow();
    return row && row->values.size() > fields_.size() ? row->values[fields_.size()] : std::string();
}

void TClientDataSet::SetForeignAttributes(std::string_view attributes)
{
    if (state_ != DataSetState::Insert && state_ != DataSetState::Edit)
        throw EngineError("Dataset not in edit or insert mode");
    std::vector<std::string>& values = pending_->values;
    // The resize drops any previous foreign attributes, and an empty argument leaves the record
    // with none. The text is stored as given and writeRow copies it unchanged, so it has to be
    // escaped attribute text starting with a space, the form appendExtra builds.
    values.resize(fields_.size());
    if (!attributes.empty())
        values.emplace_back(attributes);
}

} // namespace store
