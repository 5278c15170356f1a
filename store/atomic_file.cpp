// The one writer of every file the program writes: a temporary file beside the name, synced, then
// renamed over it, keeping the replaced file's mode and owner; the replaced file is freed on a
// helper thread. Also the error a failed write reports.
#include "store/datapacket_internal.h"

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

using namespace detail;

namespace {

// The creation mode the process's umask leaves of 0666, as a plain open would give a new file.
mode_t newFileMode()
{
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status))
            if (std::strncmp(line, "Umask:", 6) == 0) {
                mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
                break;
            }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// The file a save replaces: a symbolic link's final target, so the link itself stays a link.
std::string fileToReplace(const std::string& path)
{
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        throw FileWriteError("Cannot write file \"" + path + "\": it is a link to \"" + linkTarget(path)
                                 + "\", which does not exist",
                             WriteFailure::NotCreated, path);
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// Replaced files still held open, closed by helpers: the last close of a large file frees its
// blocks and pages, about a third of a second per gigabyte on this kind of disk.
struct Releases {
    std::mutex lock;
    std::condition_variable done;
    int pending = 0;
    int batches = 0;        // ReleaseBatch objects alive
    std::vector<int> held;  // replaced while one is
};

Releases& releases()
{
    static Releases* r = new Releases; // never destroyed: a helper may outlive main
    return *r;
}

void closeLater(std::vector<int> fds)
{
    Releases& r = releases();
    {
        std::lock_guard<std::mutex> hold(r.lock);
        ++r.pending;
    }
    auto close = [fds, &r] {
        for (const int fd : fds)
            ::close(fd);
        std::lock_guard<std::mutex> hold(r.lock);
        --r.pending;
        r.done.notify_all();
    };
    try {
        std::thread(close).detach();
    } catch (const std::system_error&) {
        close(); // no thread to be had: freed here, as a plain rename would
    }
}

void release(int fd)
{
    Releases& r = releases();
    {
        std::lock_guard<std::mutex> hold(r.lock);
        if (r.batches > 0) {
            r.held.push_back(fd);
            return;
        }
    }
    closeLater({fd});
}

// The temporary name beside `target`: its name and ".tmp-XXXXXX", the name cut where both would
// pass the longest name a file system takes.
std::string temporaryName(const std::string& target)
{
    constexpr size_t kMaxName = 255;
    constexpr std::string_view kTail = ".tmp-XXXXXX";
    const size_t slash = target.find_last_of('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    const size_t keep = std::min(target.size() - nameAt, kMaxName - kTail.size());
    return target.substr(0, nameAt + keep) + std::string(kTail);
}

} // namespace

namespace detail {

AtomicFile::AtomicFile(const std::string& path, bool followLink, unsigned newMode)
    : path_(path), target_(followLink ? fileToReplace(path) : path), tmp_(temporaryName(target_))
{
    struct stat st;
    // Not following: whatever stands at the name, a link included, is replaced by the file.
    const bool exists = (followLink ? ::stat(target_.c_str(), &st) : ::lstat(target_.c_str(), &st)) == 0
                        && (followLink || !S_ISLNK(st.st_mode));
    if (exists && !S_ISREG(st.st_mode))
        throw FileWriteError("Cannot write file \"" + path_ + "\": not a regular file", WriteFailure::NotCreated, path_);
    if (exists && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
        failCreating(errno);
    fd_ = mkstemp(tmp_.data());
    if (fd_ < 0)
        failCreating(errno);
    if (exists) {
        // Owner where the user may (root), else the group where the user is in it; the mode
        // last, since a change of owner clears set-id bits.
        if (::fchown(fd_, st.st_uid, st.st_gid) != 0)
            (void)!::fchown(fd_, static_cast<uid_t>(-1), st.st_gid); // failing: the user's own group
        ::fchmod(fd_, st.st_mode & 07777);
    } else {
        ::fchmod(fd_, newMode != 0 ? static_cast<mode_t>(newMode) : newFileMode());
    }
}

AtomicFile::~AtomicFile()
{
    finishEarlySync();
    if (fd_ >= 0)
        ::close(fd_);
    if ((fd_ >= 0 || synced_) && !placed_)
        ::unlink(tmp_.c_str());
}

void AtomicFile::write(const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd_, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        done += static_cast<size_t>(n);
    }
    written_ += size;
}

void AtomicFile::startWriteback()
{
    ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                      SYNC_FILE_RANGE_WRITE);
    started_ = written_;
    // Some disks (virtual ones above all) take long for every flush whatever its size: a flush
    // of what is written so far, on a helper, overlaps the rendering of the rest, and the
    // closing sync has only the tail left.
    constexpr size_t kEarlySyncEvery = size_t{32} << 20;
    if (written_ - earlySynced_ >= kEarlySyncEvery && !earlySyncRunning_.load()) {
        finishEarlySync();
        earlySynced_ = written_;
        earlySyncRunning_ = true;
        earlySync_ = std::thread([this] {
            if (::fdatasync(fd_) != 0)
                earlySyncError_ = errno;
            earlySyncRunning_ = false;
        });
    }
}

void AtomicFile::commit()
{
    sync();
    place();
}

void AtomicFile::sync()
{
    finishEarlySync();
    // A failed early flush may have taken the error that the closing sync would report.
    if (earlySyncError_ != 0)
        fail(earlySyncError_);
    if (::fsync(fd_) != 0)
        fail(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp_.c_str());
        fail(err);
    }
    synced_ = true;
}

void AtomicFile::place()
{
    // The replaced file stays held over the rename so that freeing it happens on a helper
    // and the save returns as soon as the new file is in place.
    const int replaced = ::open(target_.c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW);
    if (std::rename(tmp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp_.c_str());
        if (replaced >= 0)
            ::close(replaced);
        fail(err);
    }
    placed_ = true;
    if (replaced >= 0)
        release(replaced);
    // Make the rename itself durable.
    const size_t slash = target_.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : target_.substr(0, slash + 1);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}


void AtomicFile::failCreating(int err)
{
    throw FileWriteError(systemError("Cannot create file", path_, err), WriteFailure::NotCreated, path_);
}

void AtomicFile::fail(int err)
{
    throw FileWriteError(systemError("Cannot write file", path_, err), WriteFailure::NotWritten, path_);
}

void AtomicFile::finishEarlySync()
{
    if (earlySync_.joinable())
        earlySync_.join();
}

} // namespace detail

FileWriteError::FileWriteError(const std::string& message, WriteFailure failure, std::string path)
    : EngineError(message), failure_(failure), path_(std::move(path))
{
}

std::string FileWriteError::UserText() const
{
    if (failure_ == WriteFailure::NotAFolder)
        return "Не удалось записать файлы в папку \"" + path_ + "\": это не папка.";
    const char* what = failure_ == WriteFailure::NotCreated ? "Не удалось создать файл" : "Не удалось записать файл";
    return std::string(what) + " \"" + path_ + "\".";
}

void WriteFileAtomically(const std::string& path, const std::string& content, LinkAtName link)
{
    AtomicFile file(path, link == LinkAtName::Follow);
    file.write(content.data(), content.size());
    file.commit();
}

ReleaseBatch::ReleaseBatch()
{
    Releases& r = releases();
    std::lock_guard<std::mutex> hold(r.lock);
    ++r.batches;
}

ReleaseBatch::~ReleaseBatch()
{
    Releases& r = releases();
    std::vector<int> fds;
    {
        std::lock_guard<std::mutex> hold(r.lock);
        if (--r.batches == 0)
            fds.swap(r.held);
    }
    if (!fds.empty())
        closeLater(std::move(fds));
}

void SettleReleasedFiles()
{
    Releases& r = releases();
    std::unique_lock<std::mutex> hold(r.lock);
    r.done.wait(hold, [&] { return r.pending == 0; });
}

} // namespace store
