#pragma once
// What the files of the data-packet form (store/datapacket_*.cpp, store/atomic_file.cpp) share
// among themselves; nothing else includes it.

#include "store/datapacket.h"

#include <pugixml.hpp>

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <thread>

namespace store::detail {

// --- reading (datapacket_read.cpp)

inline constexpr unsigned kParseOptions = pugi::parse_cdata | pugi::parse_escapes;

std::string systemError(const std::string& what, const std::string& path, int err);
// What a symbolic link names, as written in it.
std::string linkTarget(const std::string& path);
pugi::xml_node childNoCase(const pugi::xml_node& node, const char* name);
// Reads the encoding named by the XML declaration, lower-cased; empty when there is none.
std::string declaredEncoding(const std::string& bytes, bool& hasDeclaration);
// Appends a row attribute that no field names, in the one form both readers give it.
void appendExtra(std::string& extras, std::string_view name, std::string_view utf8Value);
// The fields and records of a parsed data-packet document.
DataPacket packetFromDocument(const pugi::xml_document& doc, const std::string& name);
// Offset of the first character reference that XML forbids and pugixml would decode into a
// damaged value (NUL, which cuts the value short, a surrogate, or past U+10FFFF); npos if none.
size_t firstForbiddenCharacterReference(std::string_view s);

// --- the fast reader (datapacket_fast.cpp)

// Reads the whole file when it has our writer's shape; false leaves it to the full parser.
bool readFast(const char* data, size_t size, bool mapped, const std::string& name, DataPacket& out);

// --- the atomic file (atomic_file.cpp)

// A temporary file beside the target that replaces it only when complete and synced. It takes
// the target's mode, owner and group, and is not made when the target could not be written itself.
class AtomicFile {
public:
    // A new file takes `newMode` (0: what the umask leaves of 0666); one replaced keeps its mode.
    explicit AtomicFile(const std::string& path, bool followLink = true, unsigned newMode = 0);
    ~AtomicFile();
    void write(const char* data, size_t size);
    // Starts the disk writing the bytes so far, so that it overlaps the rendering of the rest and
    // the closing sync has little left to wait for. Only a hint: commit still syncs everything.
    void startWriteback();
    void commit();
    // The new file whole on disk, still beside its name.
    void sync();
    // Renames the synced file over its name.
    void place();

private:
    [[noreturn]] void failCreating(int err);
    [[noreturn]] void fail(int err);
    void finishEarlySync();

    std::string path_;   // as the caller named it, for messages
    std::string target_; // the file replaced
    std::string tmp_;
    int fd_ = -1;
    size_t written_ = 0, started_ = 0;
    std::thread earlySync_;
    std::atomic<bool> earlySyncRunning_ = false;
    int earlySyncError_ = 0; // read only after the helper is joined
    size_t earlySynced_ = 0;
    bool synced_ = false, placed_ = false;
};

} // namespace store::detail
