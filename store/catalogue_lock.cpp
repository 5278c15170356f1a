#include "store/catalogue_lock.h"

#include "store/catalogue.h"

#include <cerrno>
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

// A holder that says it imports also holds a shared record lock on the folder's first byte,
// beside its whole-folder lock; both go with the one descriptor.
struct flock importMark(short type)
{
    struct flock mark{};
    mark.l_type = type;
    mark.l_whence = SEEK_SET;
    mark.l_start = 0;
    mark.l_len = 1;
    return mark;
}

} // namespace

CatalogueLock::CatalogueLock(const std::string& folder, Holder as) : folder_(folder)
{
    fd_ = openFolder(folder);
    if (fd_ < 0) {
        error_ = std::strerror(errno);
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = FolderHold::Held;
        if (as == Holder::Import) {
            struct flock mark = importMark(F_RDLCK);
            (void)::fcntl(fd_, F_OFD_SETLK, &mark); // only a sign for others: the hold is the flock
        }
        return;
    }
    const int err = errno;
    error_ = std::strerror(err);
    state_ = err == EWOULDBLOCK ? FolderHold::HeldByOther : FolderHold::Unavailable;
    ::close(fd_);
    fd_ = -1;
}

CatalogueLock::~CatalogueLock()
{
    Release();
}

CatalogueLock::CatalogueLock(CatalogueLock&& other) noexcept
    : folder_(std::move(other.folder_)), error_(std::move(other.error_)), state_(other.state_), fd_(other.fd_)
{
    other.fd_ = -1;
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
        other.fd_ = -1;
        other.state_ = FolderHold::Unavailable;
    }
    return *this;
}

void CatalogueLock::Release()
{
    if (fd_ >= 0) {
        ::close(fd_); // closing the only descriptor drops the lock
        fd_ = -1;
    }
    if (state_ == FolderHold::Held)
        state_ = FolderHold::Unavailable;
}

bool IsCatalogueHeld(const std::string& folder)
{
    const int fd = openFolder(folder);
    if (fd < 0)
        return false;
    // A shared probe: two probes never disturb each other, and any holder's lock refuses it.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

Holder CatalogueHolder(const std::string& folder)
{
    if (!IsCatalogueHeld(folder))
        return Holder::None;
    const int fd = openFolder(folder);
    if (fd < 0)
        return Holder::Program;
    struct flock mark = importMark(F_WRLCK);
    const bool import = ::fcntl(fd, F_OFD_GETLK, &mark) == 0 && mark.l_type != F_UNLCK;
    ::close(fd);
    return import ? Holder::Import : Holder::Program;
}

std::vector<std::string> RemoveLeftoverTemporaries(const CatalogueLock& lock)
{
    std::vector<std::string> removed;
    if (!lock.Held())
        return removed;
    // Relative to the held folder itself, so a folder renamed meanwhile changes nothing.
    const int fd = ::fcntl(lock.fd_, F_DUPFD_CLOEXEC, 0);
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
