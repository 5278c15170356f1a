/*
 * Keeps a crash journal of catalogue changes and replays it on the next start. A Journal observes
 * the three tables and the two side files: each record change, side file change or group command
 * is encoded into pending_, sealed by commit into an entry with its length and check, and appended
 * by flush with pwrite and fdatasync. Marks record which file on disk a table or side file equals,
 * and replay applies only the steps after the last mark whose file is still the same. BeginChange
 * and EndChange, used through JournalledChange, gather changes into one entry, while
 * JournalledCommand mutes record notes and writes the command instead. ReplayJournal applies the
 * whole entries; on failure it rolls back and renames the journal aside.
 */
#include "store/journal.h"

#include "store/catalogue.h"
#include "store/datapacket.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

// The file: the magic, then entries, each its payload's length and check (eight bytes each,
// little-endian as the machine is) and the payload: operations one after another.
constexpr char kMagic[8] = {'S', 'B', 'J', 'O', 'U', 'R', '0', '1'};
// Each operation is one byte in the payload. Every operation except kCommand is followed by one
// stream byte.
enum Op : char {
    kMark = 'M',     // a table equals this file
    kAdd = 'A',      // records
    kReplace = 'R',
    kRemove = 'D',
    kSideMark = 'N', // a side file is this file (or missing)
    kSide = 'S',     // a change of a side file, as its Replay takes it
    kCommand = 'C',  // a group command
};

// With an empty payload the result is the starting value, so an entry with no steps still has a
// valid check.
uint64_t check(const char* data, size_t size)
{
    uint64_t h = 1469598103934665603ULL; // FNV-1a: a torn or stale tail fails it
    for (size_t i = 0; i < size; ++i) {
        h ^= static_cast<unsigned char>(data[i]);
        h *= 1099511628211ULL;
    }
    return h;
}

// Writes eight raw bytes in the machine's byte order; Reader::number reads them back the same way.
void put(std::string& out, uint64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

// The length prefix lets a value hold any bytes, separators included.
void putBytes(std::string& out, std::string_view v)
{
    put(out, v.size());
    out += v;
}

void putValues(std::string& out, const std::vector<std::string>& values)
{
    put(out, values.size());
    for (const std::string& v : values)
        putBytes(out, v);
}

// Five numbers, with valid written as 1 or 0; Reader::identity reads them in the same order.
void putIdentity(std::string& out, const FileIdentity& id)
{
    put(out, id.valid ? 1 : 0);
    put(out, id.device);
    put(out, id.inode);
    put(out, id.size);
    put(out, static_cast<uint64_t>(id.mtimeNs));
}

// A journal that cannot be applied as it stands.
struct Unfit : EngineError {
    using EngineError::EngineError;
};

// Reads what put wrote; any shortfall is a damaged entry.
struct Reader {
    const char* p;
    const char* end;
    // Throws Unfit, which is an EngineError, so ReplayJournal's outer catch also handles it.
    [[noreturn]] static void damaged() { throw Unfit("в записи журнала не хватает данных"); }
    uint64_t number()
    {
        if (end - p < 8)
            damaged();
        uint64_t v;
        std::memcpy(&v, p, 8);
        p += 8;
        return v;
    }
    std::string bytes(uint64_t n)
    {
        if (static_cast<uint64_t>(end - p) < n)
            damaged();
        std::string s(p, n);
        p += n;
        return s;
    }
    std::vector<std::string> values()
    {
        const uint64_t n = number();
        // Each value needs at least its eight-byte length, so a count above remaining/8 cannot be
        // whole. Example: 20 bytes left allow at most 2. The check comes before reserve, so a
        // damaged count cannot reserve a huge block.
        if (n > static_cast<uint64_t>(end - p) / 8)
            damaged();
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

// An invalid identity never matches, not even another invalid one; sameSide alone treats two
// missing files as equal.
bool sameFile(const FileIdentity& a, const FileIdentity& b)
{
    return a.valid && b.valid && a.device == b.device && a.inode == b.inode && a.size == b.size
           && a.mtimeNs == b.mtimeNs;
}

// A side file missing then and missing now is the same file too.
bool sameSide(const FileIdentity& a, const FileIdentity& b) { return (!a.valid && !b.valid) || sameFile(a, b); }

// This fixed order is what stream numbers 0 to 2 refer to in every entry.
std::array<TClientDataSet*, 3> tablesOf(Catalogue& c)
{
    return {&c.ClientDataSet1, &c.ClientDataSet2, &c.ClientDataSet3};
}

// What stands at a name that is not a regular file, in words.
std::string kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "папка";
    if (S_ISLNK(mode))
        return "символическая ссылка";
    if (S_ISFIFO(mode))
        return "именованный канал";
    if (S_ISSOCK(mode))
        return "сокет";
    return "не обычный файл";
}

std::string quotedPath(const std::string& path) { return "\u00AB" + path + "\u00BB"; }

// One operation read back from the journal.
struct Step {
    Op op;
    int stream = 0; // table 0-2, side file 3-4; a command touches all
    uint64_t position = 0;
    std::vector<std::string> values;
    FileIdentity file;
    JournalCommand command;
};

// The three tables come first, then the side files at 3 + side.
constexpr int kStreams = 3 + kSides;

// Every whole entry, up to the first that is torn (a crash while it was written). An entry that is
// whole and still does not read is damage: Unfit.
std::vector<std::vector<Step>> readEntries(const std::string& bytes)
{
    std::vector<std::vector<Step>> entries;
    size_t at = sizeof kMagic;
    // Fewer than 16 bytes left means an incomplete header, and reading stops there. The caller has
    // already made sure the magic is present.
    while (bytes.size() - at >= 16) {
        uint64_t size, sum;
        std::memcpy(&size, bytes.data() + at, 8);
        std::memcpy(&sum, bytes.data() + at + 8, 8);
        // A size that overruns the file, or a check that fails, ends reading quietly: that tail
        // counts as torn, not damaged.
        if (size > bytes.size() - at - 16 || check(bytes.data() + at + 16, size) != sum)
            break;
        Reader r{bytes.data() + at + 16, bytes.data() + at + 16 + size};
        std::vector<Step> steps;
        while (r.p < r.end) {
            Step s;
            s.op = static_cast<Op>(*r.p++);
            // A command has no stream byte: its kind byte, its completed byte, then its arguments.
            if (s.op == kCommand) {
                if (r.end - r.p < 2)
                    Reader::damaged();
                s.command.kind = *r.p++;
                s.command.completed = *r.p++ != 0;
                s.command.args = r.values();
                steps.push_back(std::move(s));
                continue;
            }
            if (r.p == r.end)
                Reader::damaged();
            const int n = static_cast<unsigned char>(*r.p++);
            const bool side = s.op == kSideMark || s.op == kSide;
            // Side numbers range over 0 to kSides-1 and tables over 0 to 2; anything outside is
            // damage.
            if (n >= (side ? kSides : 3))
                throw Unfit("запись журнала называет неизвестный файл");
            s.stream = side ? 3 + n : n;
            if (s.op == kMark || s.op == kSideMark)
                s.file = r.identity();
            else if (s.op == kAdd)
                s.values = r.values();
            else if (s.op == kReplace) {
                s.position = r.number();
                s.values = r.values();
            } else if (s.op == kRemove)
                s.position = r.number();
            else if (s.op == kSide)
                s.values.push_back(r.bytes(r.number()));
            else
                throw Unfit("запись журнала неизвестного вида");
            steps.push_back(std::move(s));
        }
        entries.push_back(std::move(steps));
        at += 16 + size;
    }
    return entries;
}

const char* tableName(int t)
{
    // Only valid for streams 0 to 2, which readEntries has already checked.
    static const char* const names[] = {"групп", "песен", "альбомов"};
    return names[t];
}

// The tables and side files back as their files have them: a replay that could not finish.
void rollBack(Catalogue& c, const std::array<bool, 3>& touched)
{
    const std::array<TClientDataSet*, 3> tables = tablesOf(c);
    for (int i = 0; i < 3; ++i) {
        if (!touched[i])
            continue;
        TClientDataSet& t = *tables[i];
        const std::string name = t.FileName();
        t.SetFileName(""); // closed without writing what the replay made
        t.Close();
        t.SetFileName(name);
        t.Open();
    }
    // Both side files are reset through SetPath with their current paths, whether or not they were
    // touched.
    c.Play().SetPath(c.Play().Path());
    c.Sets().SetPath(c.Sets().Path());
}

// A name beside the journal that holds the date: Strumbook.journal.2026-12-13-21-34-02 (then -2, -3).
std::string asideName(const std::string& path)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d-%H-%M-%S", &local);
    std::string name = path + "." + date;
    struct stat st;
    // lstat is used, so even a dangling link counts as a taken name.
    for (int n = 2; ::lstat(name.c_str(), &st) == 0; ++n)
        name = path + "." + date + "-" + std::to_string(n);
    return name;
}

// The message shows only the last path component of the new name. setAside stays empty when rename
// fails. Either way no applied count is returned.
JournalReplay setAside(const std::string& path, const std::string& reason)
{
    JournalReplay r;
    const std::string aside = asideName(path);
    const size_t slash = aside.find_last_of('/');
    const std::string shown = slash == std::string::npos ? aside : aside.substr(slash + 1);
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
        r.setAside = aside;
        r.message = "Журнал изменений " + quotedPath(path) + " не удалось применить целиком: " + reason
                    + ". Он отложен под именем " + quotedPath(shown)
                    + ", а каталог открыт таким, каким его сохранили файлы.";
    } else {
        r.message = "Журнал изменений " + quotedPath(path) + " не удалось применить целиком: " + reason
                    + ". Отложить его не удалось (" + std::strerror(errno)
                    + "); каталог открыт таким, каким его сохранили файлы.";
    }
    return r;
}

} // namespace

Journal::Journal(Catalogue& catalogue)
    : catalogue_(catalogue), tables_(tablesOf(catalogue)), path_(catalogue.AppDir + kJournalFile),
      appDir_(catalogue.AppDir)
{
    // Marks for every table and side file go into pending_ before create, so they are written with
    // the first committed change.
    sidePaths_[kPlaySide] = catalogue.Play().Path();
    sidePaths_[kSetsSide] = catalogue.Sets().Path();
    for (TClientDataSet* t : tables_) {
        MatchFile(*t);
        t->SetObserver(this);
    }
    for (int s = 0; s < kSides; ++s)
        markSide(s);
    catalogue.Play().SetObserver(this);
    catalogue.Sets().SetObserver(this);
    create();
}

Journal::~Journal()
{
    detach();
    if (fd_ >= 0)
        ::close(fd_);
}

void Journal::detach()
{
    for (TClientDataSet* t : tables_)
        t->SetObserver(nullptr);
    catalogue_.Play().SetObserver(nullptr);
    catalogue_.Sets().SetObserver(nullptr);
}

// A removed journal stays detached. Clearing marked_ makes the next MatchFile write a fresh mark
// for every table.
void Journal::attach()
{
    // What a command changed is not told record by record: every table has moved on from the
    // file it was last said to equal.
    if (removed_)
        return;
    for (int t = 0; t < 3; ++t) {
        marked_[t].reset();
        tables_[t]->SetObserver(this);
    }
    catalogue_.Play().SetObserver(this);
    catalogue_.Sets().SetObserver(this);
}

bool Journal::create()
{
    auto fail = [this](const std::string& why) {
        setProblem("не удалось создать журнал изменений " + quotedPath(path_) + ": " + why);
        return false;
    };
    struct stat st;
    // Only an existing name that is not a regular file blocks creation; a regular file is
    // replaced.
    if (::lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return fail("на его месте " + kindOf(st.st_mode));
    // Made whole beside its name and renamed over it, so that whatever stood there (an old
    // journal already replayed) is never written through.
    std::string tmp = path_ + ".tmp-XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(std::strerror(errno));
    auto drop = [&](int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail(std::strerror(err));
    };
    // The mode is set before anything is written, so the file never stands under its name with
    // other permissions.
    if (::fchmod(fd, CatalogueFileMode(appDir_)) != 0)
        return drop(errno);
    if (::pwrite(fd, kMagic, sizeof kMagic, 0) != static_cast<ssize_t>(sizeof kMagic))
        return drop(errno ? errno : EIO);
    // The magic reaches the disk before the rename, so the name never points at an empty file.
    if (::fdatasync(fd) != 0)
        return drop(errno);
    // Checked again in case something else appeared at the name while the temporary file was
    // written.
    if (::lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        ::unlink(tmp.c_str());
        return fail("на его месте " + kindOf(st.st_mode));
    }
    if (std::rename(tmp.c_str(), path_.c_str()) != 0)
        return drop(errno);
    // Syncing the directory makes the rename itself durable; if the directory cannot be opened,
    // this step is skipped.
    const int dir = ::open(appDir_.empty() ? "." : appDir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    fd_ = fd;
    // good_ is the offset just past the last whole entry; flush writes from here.
    good_ = static_cast<long long>(sizeof kMagic);
    return true;
}

int Journal::tableOf(const TClientDataSet& table) const
{
    for (int i = 0; i < 3; ++i)
        if (tables_[i] == &table)
            return i;
    return -1;
}

void Journal::setProblem(std::string problem)
{
    if (problem == problem_)
        return;
    problem_ = std::move(problem);
    if (problemListener_)
        problemListener_();
}

void Journal::BeginChange() { ++depth_; }

// Only the outermost EndChange commits, and only if something was noted. An EndChange at depth 0
// is ignored.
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

// marked_ is reset even while muted, so a table changed by a command gets a fresh mark after its
// next save. The layout is op, table, then values.
void Journal::Added(const TClientDataSet& table, const std::vector<std::string>& values)
{
    const int t = tableOf(table);
    marked_[t].reset();
    if (muted_)
        return;
    pending_ += kAdd;
    pending_ += static_cast<char>(t);
    putValues(pending_, values);
    changed();
}

void Journal::Replaced(const TClientDataSet& table, size_t position, const std::vector<std::string>& values)
{
    const int t = tableOf(table);
    marked_[t].reset();
    if (muted_)
        return;
    pending_ += kReplace;
    pending_ += static_cast<char>(t);
    put(pending_, position);
    putValues(pending_, values);
    changed();
}

void Journal::Removed(const TClientDataSet& table, size_t position)
{
    const int t = tableOf(table);
    marked_[t].reset();
    if (muted_)
        return;
    pending_ += kRemove;
    pending_ += static_cast<char>(t);
    put(pending_, position);
    changed();
}

void Journal::MatchFile(const TClientDataSet& table)
{
    // Not a change of its own: it goes to disk with the next one, and a mark lost in a crash
    // only means the file has moved on past the changes before it, which replay then skips.
    const int t = tableOf(table);
    const FileIdentity& file = table.MatchedFile();
    // A table that is not tracked (t < 0) or an unchanged identity writes nothing, so repeated
    // saves of the same file add no marks.
    if (t < 0 || marked_[t] == file)
        return;
    marked_[t] = file;
    pending_ += kMark;
    pending_ += static_cast<char>(t);
    putIdentity(pending_, file);
}

// Unlike MatchFile, this writes a mark every time it is called.
void Journal::markSide(int side)
{
    pending_ += kSideMark;
    pending_ += static_cast<char>(side);
    putIdentity(pending_, FileIdentity::Of(sidePaths_[static_cast<size_t>(side)]));
}

void Journal::SideChanged(int side, std::string op)
{
    if (muted_)
        return;
    pending_ += kSide;
    pending_ += static_cast<char>(side);
    putBytes(pending_, op);
    changed();
}

void Journal::SideSaved(int side) { markSide(side); }

// The entry is sealed as size, check, payload. unwritten_ keeps earlier entries that failed to
// write, so they go out first.
void Journal::commit()
{
    holdsChange_ = false;
    put(unwritten_, pending_.size());
    put(unwritten_, check(pending_.data(), pending_.size()));
    unwritten_ += pending_;
    pending_.clear();
    if (flush() && !problem_.empty())
        setProblem({});
}

// Writing always starts at good_, so a retry overwrites whatever a failed attempt left behind.
bool Journal::flush()
{
    if (fd_ < 0 && !create())
        return false;
    size_t done = 0;
    int err = 0;
    while (done < unwritten_.size()) {
        const ssize_t n = ::pwrite(fd_, unwritten_.data() + done, unwritten_.size() - done,
                                   static_cast<off_t>(good_ + static_cast<long long>(done)));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes is taken as a full disk.
        if (n <= 0) {
            err = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // Only a full write followed by a successful fdatasync moves good_ forward.
    if (done == unwritten_.size() && ::fdatasync(fd_) == 0) {
        good_ += static_cast<long long>(unwritten_.size());
        unwritten_.clear();
        return true;
    }
    if (err == 0)
        err = errno;
    // A part written would hide every later entry: the file goes back to its whole entries, and
    // what was not written waits in memory for the next change to try again.
    (void)!::ftruncate(fd_, good_);
    setProblem("не удалось записать журнал изменений " + quotedPath(path_) + ": " + std::strerror(err));
    return false;
}

// removed_ keeps attach from observing again. The file is removed only if it was open here, and
// changes not yet written are dropped.
void Journal::Remove()
{
    detach();
    removed_ = true;
    if (fd_ >= 0) {
        ::close(fd_);
        RemoveJournal(appDir_);
    }
    fd_ = -1;
    unwritten_.clear();
}

JournalReplay ReplayJournal(Catalogue& catalogue, const CommandReplay& commands)
{
    const std::string path = catalogue.AppDir + kJournalFile;
    struct stat st;
    // Only a regular file of that name is a journal: a link is never followed, a folder or a
    // named pipe is left as it is (the new journal then says why it cannot be made).
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    // O_NOFOLLOW and O_NONBLOCK keep a link or pipe swapped in after the lstat from being followed
    // or blocking the open. fstat then checks again.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return setAside(path, std::string("его не удалось открыть: ") + std::strerror(errno));
    std::string bytes;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return setAside(path, std::string("его не удалось прочитать: ") + std::strerror(err));
        }
        if (n == 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    // An empty file has nothing to replay and is left where it is.
    if (bytes.empty())
        return {};
    if (bytes.size() < sizeof kMagic || bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0)
        return setAside(path, "это не журнал Strumbook");

    std::vector<std::vector<Step>> entries;
    try {
        entries = readEntries(bytes);
    } catch (const Unfit& e) {
        return setAside(path, e.what());
    }

    // Each table and side file replays what followed the last file it was seen to be, if that
    // file is still there; a file written since holds those changes already.
    const std::array<TClientDataSet*, 3> tables = tablesOf(catalogue);
    PlaySettings& play = catalogue.Play();
    SetList& sets = catalogue.Sets();
    const std::array<std::string, kSides> sidePaths = {play.Path(), sets.Path()};
    // Example: a mark at entry 2, step 0 sets from to {2,1}, so every later step of entry 2 and
    // all later entries are live. A table's mark counts only if it matches both the file on disk
    // and the file the table says it matched. A stream that was never marked replays nothing.
    std::array<std::pair<size_t, size_t>, kStreams> from{}; // entry, step after the last mark
    std::array<bool, kStreams> replay{};
    for (size_t e = 0; e < entries.size(); ++e)
        for (size_t k = 0; k < entries[e].size(); ++k) {
            const Step& s = entries[e][k];
            if (s.op == kMark) {
                from[s.stream] = {e, k + 1};
                replay[s.stream] = sameFile(s.file, FileIdentity::Of(tables[s.stream]->FileName()))
                                   && sameFile(s.file, tables[s.stream]->MatchedFile());
            } else if (s.op == kSideMark) {
                from[s.stream] = {e, k + 1};
                replay[s.stream] = sameSide(s.file, FileIdentity::Of(sidePaths[s.stream - 3]));
            }
        }
    // std::pair compares entry first and step second.
    auto live = [&](int stream, size_t e, size_t k) { return replay[stream] && std::make_pair(e, k) >= from[stream]; };

    int applied = 0;
    std::array<bool, 3> touched{};
    std::array<bool, 3> raw{}; // changed since its structures were last built
    // Tables are rebuilt before a command and at the end, so a command sees built structures.
    auto rebuild = [&] {
        for (int i = 0; i < 3; ++i)
            if (raw[i])
                tables[i]->RebuildAfterReplay();
        raw = {};
    };
    try {
        for (size_t e = 0; e < entries.size(); ++e) {
            bool any = false;
            for (size_t k = 0; k < entries[e].size(); ++k) {
                Step& s = entries[e][k];
                if (s.op == kMark || s.op == kSideMark)
                    continue;
                if (s.op == kCommand) {
                    // A command whose streams are all stale is skipped. If only some are stale,
                    // those are copied first and restored after the command runs.
                    std::array<bool, kStreams> on{};
                    bool all = true, none = true;
                    for (int i = 0; i < kStreams; ++i) {
                        on[i] = live(i, e, k);
                        all = all && on[i];
                        none = none && !on[i];
                    }
                    if (none)
                        continue;
                    if (!commands)
                        throw Unfit("в нём команда, которую здесь не повторить");
                    rebuild();
                    // A file written after the command holds it already: what the command does
                    // to it is taken back.
                    std::array<std::vector<std::vector<std::string>>, 3> keep;
                    for (int i = 0; i < 3; ++i)
                        if (!on[i])
                            for (int r = 0; r < tables[i]->AllRecordCount(); ++r)
                                keep[i].push_back(tables[i]->AllRecordValues(r));
                    std::optional<PlaySettings> keepPlay;
                    std::optional<SetList> keepSets;
                    if (!all && !on[3 + kPlaySide])
                        keepPlay = play;
                    if (!all && !on[3 + kSetsSide])
                        keepSets = sets;
                    bool made = false;
                    try {
                        made = commands(catalogue, s.command);
                    } catch (const EngineError&) {
                        // If the first run finished, a throw now means the catalogue does not fit
                        // the command. If the first run threw too, this run counts as done.
                        if (s.command.completed)
                            throw Unfit("команда журнала не выполняется над каталогом");
                        made = true; // it stopped there the first time too
                    }
                    if (!made)
                        throw Unfit("команда журнала не подходит к каталогу");
                    for (int i = 0; i < 3; ++i) {
                        // All three tables count as touched, live ones included, since the command
                        // may have changed any of them.
                        touched[i] = true;
                        if (on[i])
                            continue;
                        TClientDataSet& t = *tables[i];
                        // Records are removed from the end, so the positions still to remove stay
                        // valid, and then the copy is added back.
                        for (int r = t.AllRecordCount(); r > 0; --r)
                            t.ReplayRemove(static_cast<size_t>(r - 1));
                        for (std::vector<std::string>& values : keep[i])
                            t.ReplayAdd(std::move(values));
                        raw[i] = true;
                    }
                    if (keepPlay)
                        play = std::move(*keepPlay);
                    if (keepSets)
                        sets = std::move(*keepSets);
                    any = true;
                    continue;
                }
                if (!live(s.stream, e, k))
                    continue;
                any = true;
                if (s.op == kSide) {
                    if (s.stream == 3 + kPlaySide)
                        play.Replay(s.values[0]);
                    else
                        sets.Replay(s.values[0]);
                    continue;
                }
                TClientDataSet& t = *tables[s.stream];
                const size_t count = static_cast<size_t>(t.AllRecordCount());
                if (s.op != kAdd && s.position >= count)
                    throw Unfit(std::string("запись журнала называет строку за концом таблицы ") + tableName(s.stream));
                // Up to one value more than the table's field count is accepted.
                if (s.op != kRemove && s.values.size() > static_cast<size_t>(t.FieldCount()) + 1)
                    throw Unfit(std::string("в записи журнала больше значений, чем полей в таблице ")
                                + tableName(s.stream));
                if (s.op == kAdd)
                    t.ReplayAdd(std::move(s.values));
                else if (s.op == kReplace)
                    t.ReplayReplace(s.position, std::move(s.values));
                else
                    t.ReplayRemove(s.position);
                touched[s.stream] = raw[s.stream] = true;
            }
            // Only entries with at least one step applied are counted.
            applied += any;
        }
        rebuild();
    } catch (const EngineError& e) {
        // Touched tables are reloaded from their files, then the journal is renamed aside.
        rollBack(catalogue, touched);
        return setAside(path, e.what());
    }
    return {applied, {}, {}};
}

void RemoveJournal(const std::string& appDir)
{
    const std::string path = appDir + kJournalFile;
    struct stat st;
    // Only a regular file is unlinked; a link, folder or pipe at that name is left alone.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(path.c_str());
}

// Scopes one entry: every change made before destruction commits together.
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

// The count of uncaught exceptions is stored so the destructor can tell normal exit from
// unwinding. The outermost command detaches the observers, so record changes inside it are never
// written.
JournalledCommand::JournalledCommand(Catalogue& catalogue, JournalCommand command)
    : journal_(catalogue.journal.get()), command_(std::move(command)), exceptions_(std::uncaught_exceptions())
{
    if (!journal_)
        return;
    journal_->BeginChange();
    if (journal_->muted_++ == 0)
        journal_->detach();
}

JournalledCommand::~JournalledCommand()
{
    if (!journal_)
        return;
    Journal& j = *journal_;
    // Only the outermost command is written: a command inside another is made again by it.
    if (--j.muted_ == 0)
        j.attach();
    // Only the outermost command that was not cancelled is written. holdsChange_ makes the
    // EndChange below commit it.
    if (j.muted_ == 0 && !cancelled_) {
        j.pending_ += kCommand;
        j.pending_ += command_.kind;
        // The completed byte is 0 when the destructor runs while an exception from inside the
        // command unwinds, and 1 otherwise.
        j.pending_ += static_cast<char>(std::uncaught_exceptions() > exceptions_ ? 0 : 1);
        putValues(j.pending_, command_.args);
        j.holdsChange_ = true;
    }
    j.EndChange();
}

} // namespace store
