#pragma once
// Holding a catalogue folder: one program at a time opens a catalogue for writing. The lock is
// taken on a file in the folder that only its owner can open, so another user who may read the
// folder cannot lock its owner out; the file says who holds it, and the system drops the lock
// when the holder ends, however it ends.

#include <string>
#include <vector>

namespace store {

inline constexpr const char* kLockFile = "Strumbook.lock";

// What an attempt to hold a catalogue folder came to.
enum class FolderHold {
    Held,        // this holder has the folder to itself
    HeldByOther, // another program (or another holder in this one) has it
    Unavailable, // the folder cannot be locked at all (missing, unreadable, no lock support)
};

// Who holds a catalogue folder, as far as another program can tell.
enum class Holder {
    None,    // nobody
    Program, // the program, or a writer that does not say what it does
    Import,  // a writing command of the command line
};

// Who holds a catalogue folder, as its lock file says.
struct HolderInfo {
    Holder kind = Holder::None;
    std::string command; // the command line's command ("strumbook-cli group rename"), else empty
    long pid = 0;
};

// Holds a catalogue folder for as long as it lives; released on destruction or Release().
class CatalogueLock {
public:
    // Holds nothing.
    CatalogueLock() = default;
    // Tries once, without waiting, to hold `folder` (with or without a trailing separator).
    // `as` and `command` say who holds it, for CatalogueHolder to tell others.
    explicit CatalogueLock(const std::string& folder, Holder as = Holder::Program, const std::string& command = {});
    ~CatalogueLock();
    CatalogueLock(CatalogueLock&& other) noexcept;
    CatalogueLock& operator=(CatalogueLock&& other) noexcept;
    CatalogueLock(const CatalogueLock&) = delete;
    CatalogueLock& operator=(const CatalogueLock&) = delete;

    FolderHold State() const { return state_; }
    bool Held() const { return state_ == FolderHold::Held; }
    // The folder as given; empty for a lock that holds nothing.
    const std::string& Folder() const { return folder_; }
    // Why the folder is not held: the system's words; empty when held.
    const std::string& Error() const { return error_; }
    // Lets the folder go at once.
    void Release();

private:
    friend std::vector<std::string> RemoveLeftoverTemporaries(const CatalogueLock& lock);
    std::string folder_;
    std::string error_;
    FolderHold state_ = FolderHold::Unavailable;
    int fd_ = -1;    // the lock file
    int dirFd_ = -1; // the folder
};

// True when some holder has `folder` now. A probe only: the answer may change a moment later,
// so a writer takes a CatalogueLock instead of asking first.
bool IsCatalogueHeld(const std::string& folder);

// Who holds `folder` now; a probe like IsCatalogueHeld.
Holder CatalogueHolder(const std::string& folder);
HolderInfo CatalogueHolderInfo(const std::string& folder);

// Removes what interrupted saves of the three catalogue files left in the held folder: the
// writer's temporary files ("Soong.xml.tmp-" and six letters or digits), regular files only,
// nothing else. Returns the names removed. Does nothing unless `lock` holds its folder.
std::vector<std::string> RemoveLeftoverTemporaries(const CatalogueLock& lock);

} // namespace store
