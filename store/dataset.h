#pragma once
// In-memory table engine with master/detail links and XML data-packet files.

#include <atomic>
#include <functional>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace store {

// Every failure of the engine: unknown field, unreadable or unwritable file, key violation.
class EngineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Field kinds the catalogue uses; Other keeps a foreign type readable and rewritable.
enum class FieldType { String, Memo, Other };

// One field definition; xmlType/xmlSubtype keep the type as a file named it.
struct FieldDef {
    std::string name;
    FieldType type = FieldType::String;
    int size = 0;
    std::string xmlType;
    std::string xmlSubtype;
};

// Index definition: name, field list ("Groop" or "A;B"), options.
struct IndexDef {
    std::string name;
    std::string fields;
    bool primary = false;
    bool unique = false;
};

enum class DataSetState { Inactive, Browse, Insert, Edit, SetKey };

class TClientDataSet;
class StagedFile;

// One record posted or deleted, at its position in the engine order at that moment (an added
// record stands at the end).
struct RecordChange {
    enum class Kind { Added, Replaced, Removed };
    Kind kind = Kind::Replaced;
    size_t position = 0;
};

// Told of every change to a table's records as it happens, for the journal. Positions count in
// the engine order (the order a file is written in), whatever the table shows.
class RecordObserver {
public:
    virtual ~RecordObserver() = default;
    // A record was posted: added at the end, or its values replaced at `position`.
    virtual void Added(const TClientDataSet& table, const std::vector<std::string>& values) = 0;
    virtual void Replaced(const TClientDataSet& table, size_t position, const std::vector<std::string>& values) = 0;
    virtual void Removed(const TClientDataSet& table, size_t position) = 0;
    // The records are now exactly those of the table's file (read or written).
    virtual void MatchFile(const TClientDataSet& table) = 0;
};

// Which file, exactly: device, inode, size and modification time.
struct FileIdentity {
    std::string path;
    unsigned long long device = 0, inode = 0, size = 0;
    long long mtimeNs = 0;
    bool valid = false;
    bool operator==(const FileIdentity&) const = default;
    static FileIdentity Of(const std::string& path);
};

// What a detail table names as its master: a data source over a table.
class TDataSource {
public:
    explicit TDataSource(TClientDataSet* dataSet = nullptr) : DataSet(dataSet) {}
    TClientDataSet* DataSet = nullptr;
};

// A handle on one field of a table's current (or pending) record.
class TField {
public:
    TField(TClientDataSet* owner, int index) : owner_(owner), index_(index) {}
    const std::string& FieldName() const;
    FieldType DataType() const;
    int Size() const;
    int Index() const { return index_; }
    // The value as 1251 text; empty when null.
    const std::string& AsString() const;
    // Stores the value, cut to the field's width; needs insert, edit or set-key state.
    void SetAsString(std::string_view value) const;
    bool IsNull() const;
    void Clear() const;
    // False on a table that is not in insert or edit state.
    bool CanModify() const;
    // Copies another field's value (null stays null).
    void Assign(const TField& source) const;
    // As SetAsString(source.AsString()), but where the value needs no change on its way (the
    // source's current record, within this field's width) its bytes move instead of being copied:
    // the source's value is empty until its table's GiveBackTakenValues returns it. For copying a
    // whole table that is replaced by its copy once the copy is saved.
    void TakeFrom(const TField& source) const;

private:
    TClientDataSet* owner_;
    int index_;
};

// One table: field definitions, records, a cursor, an optional file, indexes and a master link.
class TClientDataSet {
public:
    TClientDataSet();
    ~TClientDataSet();
    TClientDataSet(const TClientDataSet&) = delete;
    TClientDataSet& operator=(const TClientDataSet&) = delete;

    // --- field definitions ---
    void AddFieldDef(const std::string& name, FieldType type, int size = 0);
    void ClearFieldDefs();
    int FieldDefCount() const { return static_cast<int>(fieldDefs_.size()); }
    const FieldDef& FieldDefAt(int i) const { return fieldDefs_.at(i); }
    // Opens an empty table with exactly the defined fields.
    void CreateDataSet();

    // --- file and lifetime ---
    void SetFileName(const std::string& path) { fileName_ = path; }
    const std::string& FileName() const { return fileName_; }
    // Fields (names in any letter case) a file must define to be opened; one that lacks any is
    // refused with an error naming it, and so never written over.
    void SetRequiredFields(std::vector<std::string> names) { requiredFields_ = std::move(names); }
    // Loads FileName; without one, an already created table just stays open.
    void Open();
    // Writes to FileName first when the table holds changes; a failed write keeps it open.
    void Close();
    bool Active() const { return state_ != DataSetState::Inactive; }
    // Writes the whole table in XML form, atomically.
    void SaveToFile(const std::string& path) const;
    bool HoldsChanges() const { return changed_; }
    // For files that change together: writes the records beside FileName when the open table
    // holds changes (null when it holds none), to be committed with the others; then SavedStaged.
    std::unique_ptr<StagedFile> StageSave() const;
    // The file StageSave gave is in place: the table holds no changes.
    void SavedStaged();
    // Makes the order the table shows (by its index; no master link) the order it keeps and writes
    // its records in, and writes it to `path` as SaveToFile does. A failed write leaves the table
    // exactly as it was, in its former order.
    void SaveInShownOrder(const std::string& path);
    // Takes over the records `writer` has just saved under this closed table's FileName, so that
    // the next Open finds them as that file holds them instead of reading it back; `writer` is
    // closed. Does nothing when writer's records changed since, its last save went elsewhere, or
    // the file would not give back exactly these records.
    void TakeSavedRecords(TClientDataSet& writer);

    // --- indexes ---
    void AddIndexDef(const std::string& name, const std::string& fields, bool primary, bool unique);
    void ClearIndexDefs();
    // Orders the table by a defined index ("" for the default order); keeps the current record.
    void SetIndexName(const std::string& name);
    const std::string& IndexName() const { return indexName_; }
    // Orders (and, with MasterFields, links) the table by these fields.
    void SetIndexFieldNames(const std::string& fields);
    const std::string& IndexFieldNames() const { return indexFieldNames_; }
    // Starts entering a search key for the current index.
    void SetKey();
    // Moves to the first record matching the entered key; false when none does.
    bool GotoKey();

    // --- master/detail ---
    void SetMasterSource(TDataSource* source);
    TDataSource* MasterSource() const { return masterSource_; }
    void SetMasterFields(const std::string& fields);
    const std::string& MasterFields() const { return masterFields_; }

    // --- navigation ---
    void First();
    void Last();
    void Next();
    bool Eof() const
    {
        syncView();
        return eof_;
    }
    bool IsEmpty() const
    {
        syncView();
        return view_.empty();
    }
    int RecordCount() const
    {
        syncView();
        return static_cast<int>(view_.size());
    }
    // Every record held in memory, whatever a master link or an index shows, in engine order; for
    // readers of the whole table (search). Valid until the table next changes or closes.
    int AllRecordCount() const { return static_cast<int>(rows_.size()); }
    const std::vector<std::string>& AllRecordValues(int i) const { return rows_.at(static_cast<size_t>(i))->values; }
    // The i-th of the RecordCount records the table shows now, in its order, without moving the
    // cursor; for readers of a whole view, also from several threads once RecordCount has been
    // asked on this one. Valid until the table next changes, closes or its master moves.
    const std::vector<std::string>& ShownRecordValues(int i) const;

    // --- the journal ---
    // Tells `observer` (null: nobody) of every change from now on.
    void SetObserver(RecordObserver* observer) { observer_ = observer; }
    // The file the records equal now; not valid once they changed since it was read or written.
    const FileIdentity& MatchedFile() const { return rowsFile_; }
    // Replays journalled changes onto the open table, in the engine order the observer told them;
    // the table then holds changes. RebuildAfterReplay once the last is applied.
    void ReplayAdd(std::vector<std::string> values);
    void ReplayReplace(size_t position, std::vector<std::string> values);
    void ReplayRemove(size_t position);
    void RebuildAfterReplay();

    // --- changes ---
    // Moves on before every change of the records (open, close, post, delete, reorder, values
    // lent or given back), so that whoever keeps something made from them can tell whether it
    // still holds. Never the same for two states of any tables of one run.
    uint64_t ChangeCount() const { return changes_.load(std::memory_order_acquire); }
    // Lets another thread read the records as they were at ChangeCount `change` (read on this
    // table's own thread): false when they changed since. Until StopReading, the table's next
    // change first sets `stop` and waits for StopReading, so the reader never meets a record
    // half changed; it should look at `stop` often.
    bool StartReading(std::atomic<bool>& stop, uint64_t change) const;
    void StopReading() const;
    // Called on whichever thread changes the records, just before they change (empty: nobody).
    void SetChangeListener(std::function<void()> listener) { changeListener_ = std::move(listener); }
    // The changes of single records that took the table from ChangeCount `since` to now, oldest
    // first, for whoever keeps something made from the records and would follow them instead of
    // making it again; nullopt when a change since was of another kind (opened, closed, reordered,
    // many records at once) or lies further back than the last few hundred the table remembers.
    std::optional<std::vector<RecordChange>> RecordChangesSince(uint64_t since) const;

    // --- editing ---
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // Deletes every record whose `field` holds `value` in one pass (a group's songs), where one
    // Delete at a time would cost the table's size for each; returns how many. The table stays on
    // its current record, or goes to its first when that one was deleted.
    int DeleteWhere(std::string_view field, std::string_view value);
    DataSetState State() const { return state_; }

    // --- fields of the open table ---
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    TField Fields(int i);
    TField FieldByName(std::string_view name);
    // -1 when no field has that name (any letter case).
    int FindField(std::string_view name) const;
    const FieldDef& FieldAt(int i) const { return fields_.at(i); }
    // The record's row attributes that no field names, as read from its file (see DataPacket);
    // a copy that should keep them takes them with SetForeignAttributes.
    std::string ForeignAttributes() const;
    // Gives the pending record attributes as ForeignAttributes returned them; needs insert or edit.
    void SetForeignAttributes(std::string_view attributes);
    // Returns the values that TakeFrom moved from this table's records into `taker`'s: taker's
    // records in their order (and the one it is inserting) were made from this table's records
    // as it shows them, taker's field i from this table's field fields[i]. Afterwards this
    // table's records are exactly what they were before the copy began.
    void GiveBackTakenValues(TClientDataSet& taker, const std::vector<int>& fields);

private:
    friend class TField;
    struct Row {
        uint64_t seq = 0;
        std::vector<std::string> values;
    };
    using Bucket = std::vector<Row*>;

    const std::string& value(int field) const;
    void setValue(int field, std::string_view v);
    Row* currentRow() const;
    void checkActive() const;
    void checkBrowseMode();
    void requireEditing(const char* what) const;

    // Called before the records change: stops a reader on another thread, moves ChangeCount on.
    void changing();
    // Tells the change log that the change changing() just began is of one record.
    void changedRecord(RecordChange::Kind kind, size_t position);
    void loadFromFile(const std::string& path);
    void buildStructures();
    void rebuildView();
    void positionOn(const Row* row);
    // positionOn for a record known to stand at `index` of the view (past the end: not in it).
    void positionAt(size_t index);
    void addToBuckets(Row* row);
    void removeFromBuckets(Row* row);
    std::vector<int> indexFieldsFor(const std::string& fields) const;
    bool viewLess(const Row* a, const Row* b) const;
    bool linked() const;
    const std::string& masterKey() const;
    void masterChanged();
    // Brings a detail's view up to its master's current record, if the master moved since.
    void syncView() const
    {
        if (viewStale_)
            const_cast<TClientDataSet*>(this)->followMaster();
    }
    void followMaster();
    void notifyDetails();
    void attachToMaster();
    void detachFromMaster();
    void checkUnique(const Row& candidate, const Row* self);
    // Keeps the unique indexes' key counts in step with a record added (+1) or removed (-1).
    void countUniqueKeys(const Row& row, int delta);

    std::vector<FieldDef> fieldDefs_;
    std::vector<FieldDef> fields_;
    std::vector<IndexDef> indexDefs_;
    std::string fileName_;
    std::vector<std::string> requiredFields_;
    std::string indexName_;
    std::string indexFieldNames_;
    std::string masterFields_;
    TDataSource* masterSource_ = nullptr;
    TClientDataSet* attachedMaster_ = nullptr;
    std::vector<TClientDataSet*> details_;

    static FileIdentity identify(const std::string& path) { return FileIdentity::Of(path); }
    void matchedFile();
    // Where `row` stands in the engine order.
    size_t position(const Row* row) const;
    RecordObserver* observer_ = nullptr;
    // The records of the file as last read or written, kept over a close so that reopening that
    // very file, unchanged, costs nothing.
    struct FileCache {
        FileIdentity file;
        std::vector<FieldDef> fields;
        std::vector<std::unique_ptr<Row>> rows;
    };
    bool takeFromCache(const std::string& path);
    void keepInCache();
    FileIdentity rowsFile_;
    FileIdentity lentFile_; // rowsFile_ while values are lent out by TakeFrom
    FileCache cache_;

    // How many records hold each key of each unique or primary index, so that Post checks a key
    // with one look-up instead of a scan. Built at the first check, then kept up to date by Post
    // and Delete; dropped whenever the records or the index definitions are replaced.
    struct UniqueIndex {
        std::vector<int> fields;
        std::unordered_map<std::string, int> counts;
    };
    static std::string uniqueKey(const Row& row, const std::vector<int>& fields);
    std::vector<UniqueIndex> uniqueIndexes_;
    bool uniqueBuilt_ = false;

    std::vector<std::unique_ptr<Row>> rows_;   // engine order (ascending seq)
    std::vector<Row*> view_;                   // what the table holds now, in its order
    std::vector<int> orderFields_;             // fields that order the view; empty: engine order
    int bucketField_ = -1;                     // field the detail buckets are keyed by
    std::unordered_map<std::string, Bucket> buckets_;
    std::string linkedKey_;
    bool viewIsLinked_ = false;
    // A detail without details of its own follows its master's moves only when next read, so
    // walking the master (a list of every group) does not rebuild the detail at every step.
    bool viewStale_ = false;
    mutable int masterFieldIndex_ = -1; // in the master's fields, found once per field list
    mutable std::string firstMasterField_;
    uint64_t nextSeq_ = 1;

    size_t cur_ = 0;
    bool eof_ = true;
    DataSetState state_ = DataSetState::Inactive;
    std::unique_ptr<Row> pending_;
    std::vector<std::string> keyBuffer_;
    bool changed_ = false;

    std::atomic<uint64_t> changes_;
    std::function<void()> changeListener_;
    struct LoggedChange {
        uint64_t change = 0;
        bool ofOneRecord = false;
        RecordChange what;
    };
    std::deque<LoggedChange> log_;  // the last changes, under readerMutex_
    uint64_t logForgotten_ = 0;     // the latest change no longer in log_
    mutable std::mutex readerMutex_;
    mutable std::condition_variable readerGone_;
    mutable std::atomic<bool>* reader_ = nullptr;
};

} // namespace store
