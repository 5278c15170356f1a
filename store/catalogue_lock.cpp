#include "store/catalogue_lock.h"

#include "store/catalogue.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

int openFolder(const std::string& folder)
{
    // Read-only and a folder: nothing is created, and a file or a link to one is refused.
    return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

std::string lockPath(const std::string& folder)
{
    return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + kLockFile;
}

// The lock file for a probe: read only, never a link, never created.
int openLockFile(const std::string& folder)
{
    return ::open(lockPath(folder).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
}

// The atomic writer's temporary name for `file`: the file's name, ".tmp-" and mkstemp's six
// letters or digits.
bool isWriterTemporary(const char* name, const char* file)
{
    const size_t n = std::strlen(file);
    if (std::strncmp(name, file, n) != 0 || std::strncmp(name + n, ".tmp-", 5) != 0)
        return false;
    const char* tail = name + n + 5;
    for (int i = 0; i < 6; ++i) {
        const char c = tail[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return tail[6] == '\0';
}

} // namespace

CatalogueLock::CatalogueLock(const std::string& folder, Holder as, const std::string& command) : folder_(folder)
{
    dirFd_ = openFolder(folder);
    if (dirFd_ < 0) {
        error_ = std::strerror(errno);
        return;
    }
    fd_ = ::openat(dirFd_, kLockFile, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        error_ = fd_ < 0 && errno != ELOOP ? std::strerror(errno)
                                           : std::string("на месте файла ") + kLockFile + " не обычный файл";
        Release();
        return;
    }
    // Only the owner may open it: whoever else could would be able to hold the folder.
    if ((st.st_mode & 077) != 0)
        (void)::fchmod(fd_, 0600);
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = FolderHold::Held;
        const std::string who = std::to_string(::getpid()) + "\n" + (as == Holder::Import ? "command" : "program")
                                + "\n" + command + "\n";
        if (::ftruncate(fd_, 0) == 0)
            (void)!::pwrite(fd_, who.data(), who.size(), 0);
        return;
    }
    const int err = errno;
    error_ = std::strerror(err);
    Release();
    state_ = err == EWOULDBLOCK ? FolderHold::HeldByOther : FolderHold::Unavailable;
}

CatalogueLock::~CatalogueLock()
{
    Release();
}

CatalogueLock::CatalogueLock(CatalogueLock&& other) noexcept
    : folder_(std::move(other.folder_)), error_(std::move(other.error_)), state_(other.state_), fd_(other.fd_),
      dirFd_(other.dirFd_)
{
    other.fd_ = -1;
    other.dirFd_ = -1;
    other.state_ = FolderHold::Unavailable;
}

CatalogueLock& CatalogueLock::operator=(CatalogueLock&& other) noexcept
{
    if (this != &other) {
        Release();
        folder_ = std::move(other.folder_);
        error_ = std::move(other.error_);
        state_ = other.state_;
        fd_ = other.fd_;
        dirFd_ = other.dirFd_;
        other.fd_ = -1;
        other.dirFd_ = -1;
        other.state_ = FolderHold::Unavailable;
    }
    return *this;
}

void CatalogueLock::Release()
{
    if (fd_ >= 0) {
        ::close(fd_); // closing the only descriptor drops the lock; the file stays for the next
        fd_ = -1;
    }
    if (dirFd_ >= 0) {
        ::close(dirFd_);
        dirFd_ = -1;
    }
    if (state_ == FolderHold::Held)
        state_ = FolderHold::Unavailable;
}

bool IsCatalogueHeld(const std::string& folder)
{
    const int fd = openLockFile(folder);
    if (fd < 0)
        return false;
    // A shared probe: two probes never disturb each other, and any holder's lock refuses it.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

HolderInfo CatalogueHolderInfo(const std::string& folder)
{
    HolderInfo info;
    const int fd = openLockFile(folder);
    if (fd < 0)
        return info;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK) {
        ::close(fd);
        return info;
    }
    char text[512];
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    ::close(fd);
    info.kind = Holder::Program;
    if (n <= 0)
        return info;
    // Its pid, whether it is the program or a command, and the command.
    const std::string said(text, static_cast<size_t>(n));
    const size_t first = said.find('\n');
    const size_t second = first == std::string::npos ? first : said.find('\n', first + 1);
    const size_t third = second == std::string::npos ? second : said.find('\n', second + 1);
    if (third == std::string::npos)
        return info;
    info.pid = std::strtol(said.c_str(), nullptr, 10);
    if (said.compare(first + 1, second - first - 1, "command") == 0) {
        info.kind = Holder::Import;
        info.command = said.substr(second + 1, third - second - 1);
    }
    return info;
}

Holder CatalogueHolder(const std::string& folder) { return CatalogueHolderInfo(folder).kind; }

std::vector<std::string> RemoveLeftoverTemporaries(const CatalogueLock& lock)
{
    std::vector<std::string> removed;
    if (!lock.Held())
        return removed;
    // Relative to the held folder itself, so a folder renamed meanwhile changes nothing.
    const int fd = ::fcntl(lock.dirFd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return removed;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return removed;
    }
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) {
        bool ours = false;
        for (const char* file : {kGroupsFile, kSongsFile, kAlbumsFile, kPlaySettingsFile, kSetListFile})
            ours = ours || isWriterTemporary(e->d_name, file);
        struct stat st;
        if (!ours || ::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlinkat(fd, e->d_name, 0) == 0)
            removed.emplace_back(e->d_name);
    }
    ::closedir(dir); // closes fd too
    return removed;
}

} // namespace store
