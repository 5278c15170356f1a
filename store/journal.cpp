#include "store/journal.h"

#include "store/catalogue.h"
#include "store/datapacket.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace store {

namespace {

// The file: the magic, then entries, each its payload's length and check (eight bytes each,
// little-endian as the machine is) and the payload: operations one after another.
constexpr char kMagic[8] = {'S', 'B', 'J', 'O', 'U', 'R', '0', '1'};
enum Op : char { kMark = 'M', kAdd = 'A', kReplace = 'R', kRemove = 'D' };

uint64_t check(const char* data, size_t size)
{
    uint64_t h = 1469598103934665603ULL; // FNV-1a: a torn or stale tail fails it
    for (size_t i = 0; i < size; ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ULL;
    }
    return h;
}

void put(std::string& out, uint64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

void putValues(std::string& out, const std::vector<std::string>& values)
{
    put(out, values.size());
    for (const std::string& v : values) {
        put(out, v.size());
        out += v;
    }
}

void putIdentity(std::string& out, const FileIdentity& id)
{
    put(out, id.valid ? 1 : 0);
    put(out, id.device);
    put(out, id.inode);
    put(out, id.size);
    put(out, static_cast<uint64_t>(id.mtimeNs));
}

// Reads what put wrote; any shortfall is a damaged entry.
struct Reader {
    const char* p;
    const char* end;
    uint64_t number()
    {
        if (end - p < 8)
            throw EngineError("damaged journal entry");
        uint64_t v;
        std::memcpy(&v, p, 8);
        p += 8;
        return v;
    }
    std::string bytes(uint64_t n)
    {
        if (static_cast<uint64_t>(end - p) < n)
            throw EngineError("damaged journal entry");
        std::string s(p, n);
        p += n;
        return s;
    }
    std::vector<std::string> values()
    {
        const uint64_t n = number();
        if (n > static_cast<uint64_t>(end - p) / 8)
            throw EngineError("damaged journal entry");
        std::vector<std::string> out;
        out.reserve(n);
        for (uint64_t i = 0; i < n; ++i)
            out.push_back(bytes(number()));
        return out;
    }
    FileIdentity identity()
    {
        FileIdentity id;
        id.valid = number() != 0;
        id.device = number();
        id.inode = number();
        id.size = number();
        id.mtimeNs = static_cast<long long>(number());
        return id;
    }
};

bool sameFile(const FileIdentity& a, const FileIdentity& b)
{
    return a.valid && b.valid && a.device == b.device && a.inode == b.inode && a.size == b.size
           && a.mtimeNs == b.mtimeNs;
}

std::array<TClientDataSet*, 3> tablesOf(Catalogue& c)
{
    return {&c.ClientDataSet1, &c.ClientDataSet2, &c.ClientDataSet3};
}

// One operation read back from the journal.
struct Step {
    Op op;
    int table;
    uint64_t position = 0;
    std::vector<std::string> values;
    FileIdentity file;
};

} // namespace

Journal::Journal(Catalogue& catalogue) : tables_(tablesOf(catalogue)), path_(catalogue.AppDir + kJournalFile)
{
    std::string start(kMagic, sizeof kMagic);
    WriteFileAtomically(path_, start);
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0)
        throw FileWriteError("Cannot open journal \"" + path_ + "\": " + std::strerror(errno), WriteFailure::NotCreated,
                             path_);
    good_ = static_cast<long long>(sizeof kMagic);
    for (TClientDataSet* t : tables_) {
        MatchFile(*t);
        t->SetObserver(this);
    }
}

Journal::~Journal()
{
    for (TClientDataSet* t : tables_)
        t->SetObserver(nullptr);
    if (fd_ >= 0)
        ::close(fd_);
}

int Journal::tableOf(const TClientDataSet& table) const
{
    for (int i = 0; i < 3; ++i)
        if (tables_[i] == &table)
            return i;
    return -1;
}

void Journal::BeginChange() { ++depth_; }

void Journal::EndChange()
{
    if (depth_ > 0 && --depth_ == 0 && holdsChange_)
        commit();
}

void Journal::changed()
{
    holdsChange_ = true;
    if (depth_ == 0)
        commit();
}

void Journal::Added(const TClientDataSet& table, const std::vector<std::string>& values)
{
    const int t = tableOf(table);
    pending_ += kAdd;
    pending_ += static_cast<char>(t);
    putValues(pending_, values);
    marked_[t].reset();
    changed();
}

void Journal::Replaced(const TClientDataSet& table, size_t position, const std::vector<std::string>& values)
{
    const int t = tableOf(table);
    pending_ += kReplace;
    pending_ += static_cast<char>(t);
    put(pending_, position);
    putValues(pending_, values);
    marked_[t].reset();
    changed();
}

void Journal::Removed(const TClientDataSet& table, size_t position)
{
    const int t = tableOf(table);
    pending_ += kRemove;
    pending_ += static_cast<char>(t);
    put(pending_, position);
    marked_[t].reset();
    changed();
}

void Journal::MatchFile(const TClientDataSet& table)
{
    // Not a change of its own: it goes to disk with the next one, and a mark lost in a crash
    // only means the file has moved on past the changes before it, which replay then skips.
    const int t = tableOf(table);
    const FileIdentity& file = table.MatchedFile();
    if (t < 0 || marked_[t] == file)
        return;
    marked_[t] = file;
    pending_ += kMark;
    pending_ += static_cast<char>(t);
    putIdentity(pending_, file);
}

void Journal::commit()
{
    holdsChange_ = false;
    std::string entry;
    entry.reserve(pending_.size() + 16);
    put(entry, pending_.size());
    put(entry, check(pending_.data(), pending_.size()));
    entry += pending_;
    pending_.clear();
    if (failed_ || fd_ < 0)
        return;
    size_t done = 0;
    while (done < entry.size()) {
        const ssize_t n = ::write(fd_, entry.data() + done, entry.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    if (done == entry.size() && ::fdatasync(fd_) == 0) {
        good_ += static_cast<long long>(entry.size());
        return;
    }
    // A part written would hide every later entry: the file goes back to its whole entries, and
    // the journal stops, as it can no longer promise anything.
    (void)!::ftruncate(fd_, good_);
    failed_ = true;
}

void Journal::Remove()
{
    for (TClientDataSet* t : tables_)
        t->SetObserver(nullptr);
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
}

int ReplayJournal(Catalogue& catalogue)
{
    std::ifstream in(catalogue.AppDir + kJournalFile, std::ios::binary);
    if (!in)
        return 0;
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    if (bytes.size() < sizeof kMagic || bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0)
        return 0;

    // Every whole entry, up to the first that is torn or damaged.
    std::vector<std::vector<Step>> entries;
    size_t at = sizeof kMagic;
    while (bytes.size() - at >= 16) {
        uint64_t size, sum;
        std::memcpy(&size, bytes.data() + at, 8);
        std::memcpy(&sum, bytes.data() + at + 8, 8);
        if (size > bytes.size() - at - 16 || check(bytes.data() + at + 16, size) != sum)
            break;
        Reader r{bytes.data() + at + 16, bytes.data() + at + 16 + size};
        std::vector<Step> steps;
        try {
            while (r.p < r.end) {
                Step s;
                s.op = static_cast<Op>(*r.p++);
                if (r.p == r.end || static_cast<unsigned char>(*r.p) > 2)
                    throw EngineError("damaged journal entry");
                s.table = *r.p++;
                if (s.op == kMark)
                    s.file = r.identity();
                else if (s.op == kAdd)
                    s.values = r.values();
                else if (s.op == kReplace) {
                    s.position = r.number();
                    s.values = r.values();
                } else if (s.op == kRemove)
                    s.position = r.number();
                else
                    throw EngineError("damaged journal entry");
                steps.push_back(std::move(s));
            }
        } catch (const EngineError&) {
            break;
        }
        entries.push_back(std::move(steps));
        at += 16 + size;
    }

    // Each table replays what followed the last file it was seen to equal, if that file is still
    // there; a file written since holds those changes already.
    const std::array<TClientDataSet*, 3> tables = tablesOf(catalogue);
    std::array<std::pair<size_t, size_t>, 3> from{}; // entry, step after the table's last mark
    std::array<bool, 3> replay{};
    for (size_t e = 0; e < entries.size(); ++e)
        for (size_t k = 0; k < entries[e].size(); ++k)
            if (const Step& s = entries[e][k]; s.op == kMark) {
                from[s.table] = {e, k + 1};
                replay[s.table] = sameFile(s.file, FileIdentity::Of(tables[s.table]->FileName()))
                                  && sameFile(s.file, tables[s.table]->MatchedFile());
            }
    int applied = 0;
    std::array<bool, 3> touched{};
    for (size_t e = 0; e < entries.size(); ++e) {
        bool any = false;
        for (size_t k = 0; k < entries[e].size(); ++k) {
            Step& s = entries[e][k];
            if (s.op == kMark || !replay[s.table] || std::make_pair(e, k) < from[s.table])
                continue;
            TClientDataSet& t = *tables[s.table];
            if (s.op == kAdd)
                t.ReplayAdd(std::move(s.values));
            else if (s.op == kReplace)
                t.ReplayReplace(s.position, std::move(s.values));
            else
                t.ReplayRemove(s.position);
            touched[s.table] = any = true;
        }
        applied += any;
    }
    for (int i = 0; i < 3; ++i)
        if (touched[i])
            tables[i]->RebuildAfterReplay();
    return applied;
}

void RemoveJournal(const std::string& appDir) { ::unlink((appDir + kJournalFile).c_str()); }

JournalledChange::JournalledChange(Catalogue& catalogue) : journal_(catalogue.journal.get())
{
    if (journal_)
        journal_->BeginChange();
}

JournalledChange::~JournalledChange()
{
    if (journal_)
        journal_->EndChange();
}

} // namespace store
