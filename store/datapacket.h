#pragma once
// The XML data-packet file form of a table.

#include "store/dataset.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// A table as read from a file: its fields and the values of each record (1251 bytes).
// A row may carry one value past its fields: the attributes of the row that no field names, as
// XML attribute text (` name="value"`, UTF-8, escaped). The writer writes it back unchanged, so a
// file's foreign attributes are never dropped.
struct DataPacket {
    std::vector<FieldDef> fields;
    std::vector<std::vector<std::string>> rows;
};

// Reads a data-packet file; throws EngineError when it is missing, unreadable or not a data packet.
DataPacket ReadDataPacket(const std::string& path);

// Parses data-packet text already in memory (the buffer may be modified); `name` is for messages.
DataPacket ParseDataPacket(std::string& bytes, const std::string& name);

// The fast reader alone, for files of our writer's shape. True when it read the whole of `bytes`;
// false leaves the file to ParseDataPacket, which then gives the same table or an error. Never
// reads outside `bytes`.
bool ReadDataPacketFast(std::string_view bytes, const std::string& name, DataPacket& out);

// Throws EngineError naming the file and the first of `required` (names in any letter case) that
// its field list lacks.
void CheckRequiredFields(const std::vector<FieldDef>& fields, const std::vector<std::string>& required,
                         const std::string& name);

// Renders fields and rows as UTF-8 data-packet text.
std::string RenderDataPacket(const std::vector<FieldDef>& fields,
                             const std::vector<const std::vector<std::string>*>& rows);

// Writes fields and rows as a data-packet file, replacing `path` atomically as WriteFileAtomically
// does. Throws FileWriteError.
// A new file takes `newMode` (0: what the umask leaves of 0666).
void WriteDataPacketFile(const std::string& path, const std::vector<FieldDef>& fields,
                         const std::vector<const std::vector<std::string>*>& rows, unsigned newMode = 0);

// A data-packet file written whole and synced beside its name, not yet in place: Commit renames
// it over the name; dropped before that, it is removed and the old file stays. Lets several files
// change together: all are staged first, and only when every one is are they committed.
class StagedFile {
public:
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;
    // Throws FileWriteError when the rename fails; the temporary is then gone.
    void Commit();

private:
    friend std::unique_ptr<StagedFile> StageDataPacketFile(const std::string&, const std::vector<FieldDef>&,
                                                           const std::vector<const std::vector<std::string>*>&,
                                                           unsigned);
    struct File;
    explicit StagedFile(std::unique_ptr<File> file);
    std::unique_ptr<File> file_;
};

// Writes fields and rows as WriteDataPacketFile does, up to the rename. Throws FileWriteError.
std::unique_ptr<StagedFile> StageDataPacketFile(const std::string& path, const std::vector<FieldDef>& fields,
                                                const std::vector<const std::vector<std::string>*>& rows,
                                                unsigned newMode = 0);

// What a failed file write could not do; the old file, if any, is whole either way.
enum class WriteFailure {
    NotCreated, // no new file could be made for the name
    NotWritten, // the new file could not be written whole
    NotAFolder, // the folder to write files into is not one
};

// The error of a failed file write: the engine's text, and what failed for the user's message.
class FileWriteError : public EngineError {
public:
    FileWriteError(const std::string& message, WriteFailure failure, std::string path);
    WriteFailure Failure() const { return failure_; }
    // "Не удалось создать файл "PATH"." or "Не удалось записать файл "PATH"." or, for a folder,
    // "Не удалось записать файлы в папку "PATH": это не папка." (UTF-8, the path as the caller named it): what the windows and the command line tell of a file they could not write.
    std::string UserText() const;

private:
    WriteFailure failure_;
    std::string path_;
};

// What the writer does with a symbolic link at the name it writes.
enum class LinkAtName {
    Follow,  // the link stays and its target is replaced (the catalogue's own files)
    Replace, // the link itself is replaced by the new file; its target is never touched
};

// The one writer of every file the program and the command line write. Replaces `path` with
// `content` atomically: temporary file beside it, sync, rename. Throws FileWriteError.
void WriteFileAtomically(const std::string& path, const std::string& content,
                         LinkAtName link = LinkAtName::Follow);

// The two writers above return once the new file is in place; the file it replaced is freed by a
// helper. Waits until every file replaced so far is freed, but for those a ReleaseBatch holds
// (for measurements and tests).
void SettleReleasedFiles();

// While one lives, the files that saves replace are freed only once it ends: freeing a big file
// keeps the disk's journal busy, and the next save's sync would wait for it.
class ReleaseBatch {
public:
    ReleaseBatch();
    ~ReleaseBatch();
    ReleaseBatch(const ReleaseBatch&) = delete;
    ReleaseBatch& operator=(const ReleaseBatch&) = delete;
};

} // namespace store
