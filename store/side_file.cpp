/*
 * Reads and writes the small data-packet files kept beside the catalogue, and packs their change
 * records. Load reads the file through readSide, checks its UTF-8, parses it and checks that the
 * wanted columns are there. Any EngineError on that path becomes damage_, with no fields and no
 * rows, and Write then refuses to write. A file that lstat cannot see gives the wanted columns as
 * string fields and no rows. at_ maps each wanted column to its field index, and rows are padded
 * to the field count so that At() indexing stays in range.
 */
#include "store/side_file.h"

#include "song/codepage.h"
#include "store/catalogue.h"
#include "store/datapacket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace store {

namespace {

bool sameName(const std::string& a, const char* b)
{
    const std::string_view w(b);
    return a.size() == w.size() && std::equal(a.begin(), a.end(), w.begin(), [](char x, char y) {
               // Sets bit 0x20 on both bytes, so ASCII letters match whatever their case.
               return (x | 0x20) == (y | 0x20);
           });
}

// The file's bytes; only a regular file is read, and a named pipe never holds the read.
std::string readSide(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting on a named pipe with no writer; fstat then rejects
    // anything that is not a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw EngineError("Не удалось открыть файл \"" + path + "\": " + std::strerror(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EngineError("Файл \"" + path + "\" — не обычный файл.");
    }
    std::string bytes;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A read interrupted by a signal is retried rather than treated as an error.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // errno is saved before close, which may change it.
            const int err = errno;
            ::close(fd);
            throw EngineError("Не удалось прочитать файл \"" + path + "\": " + std::strerror(err));
        }
        if (n == 0)
            break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// Our writer writes a side file in UTF-8: one with a broken byte was damaged, and reading it as code
// page 1251, as the catalogue's reader would, would write it back garbled.
void checkSideEncoding(const std::string& bytes, const std::string& path)
{
    const size_t bad = song::FirstInvalidUtf8(bytes);
    if (bad != std::string::npos)
        throw EngineError("Файл \"" + path + "\" повреждён: недопустимый байт UTF-8 на смещении " + std::to_string(bad)
                          + ".");
}

// Appends the four bytes in the machine's own byte order; UnpackSideOp reads them back with memcpy
// in the same order.
void putNumber(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }

} // namespace

std::string PackSideOp(char op, std::span<const std::string_view> args)
{
    // Layout: the op byte, the argument count, then each argument's length followed by its bytes.
    // Op 'a' with "x", "" and "yz" takes 1 + 4 + 5 + 4 + 6 = 20 bytes.
    std::string out(1, op);
    putNumber(out, static_cast<uint32_t>(args.size()));
    for (std::string_view a : args) {
        putNumber(out, static_cast<uint32_t>(a.size()));
        out += a;
    }
    return out;
}

std::pair<char, std::vector<std::string>> UnpackSideOp(std::string_view bytes)
{
    auto damaged = [] { return EngineError("повреждённая запись сборников или настроек исполнения"); };
    size_t at = 0;
    auto number = [&] {
        // Throws when fewer than four bytes remain, so reading never runs past the end.
        if (bytes.size() - at < 4)
            throw damaged();
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        at += 4;
        return v;
    };
    if (bytes.empty())
        throw damaged();
    const char op = bytes[at++];
    const uint32_t count = number();
    // Every argument needs at least its four length bytes, so a larger count cannot fit; this also
    // limits the reserve below.
    if (count > (bytes.size() - at) / 4)
        throw damaged();
    std::vector<std::string> args;
    args.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t n = number();
        if (n > bytes.size() - at)
            throw damaged();
        args.emplace_back(bytes.substr(at, n));
        at += n;
    }
    // Trailing bytes after the last argument make the record damaged too.
    if (at != bytes.size())
        throw damaged();
    return {op, std::move(args)};
}

void SideFile::SetPath(std::string path)
{
    *this = SideFile();
    path_ = std::move(path);
}

void SideFile::Load(std::span<const SideColumn> columns)
{
    if (loaded_)
        return;
    loaded_ = true;
    struct stat st;
    // Any lstat failure, not only a missing file, starts the file empty with the wanted columns.
    if (::lstat(path_.c_str(), &st) != 0) {
        for (const SideColumn& c : columns)
            fields_.push_back(FieldDef{c.name, FieldType::String, c.width, "string", ""});
    } else {
        try {
            std::string bytes = readSide(path_);
            checkSideEncoding(bytes, path_);
            DataPacket packet = ParseDataPacket(bytes, path_);
            std::vector<std::string> required;
            for (const SideColumn& c : columns)
                required.push_back(c.name);
            CheckRequiredFields(packet.fields, required, path_);
            fields_ = std::move(packet.fields);
            rows_ = std::move(packet.rows);
        } catch (const EngineError& e) {
            damage_ = e.what();
            // Part of a file is never kept: on damage both fields and rows are emptied.
            fields_.clear();
            rows_.clear();
            return;
        }
    }
    for (const SideColumn& c : columns)
        for (size_t i = 0; i < fields_.size(); ++i)
            if (sameName(fields_[i].name, c.name)) {
                at_.push_back(static_cast<int>(i));
                break;
            }
    for (Row& r : rows_)
        if (r.size() < fields_.size())
            r.resize(fields_.size());
}

bool SideFile::TakeDamageReport()
{
    // True only once per damage, because reported_ stays set afterwards.
    const bool report = !damage_.empty() && !reported_;
    reported_ = reported_ || report;
    return report;
}

void SideFile::Write(const std::vector<const Row*>& rows)
{
    if (!damage_.empty())
        return;
    // A new side file takes the catalogue files' mode, as the journal does.
    const size_t slash = path_.find_last_of('/');
    // Passes the folder with its trailing slash, or empty text when the path has no slash.
    WriteDataPacketFile(path_, fields_, rows, CatalogueFileMode(slash == std::string::npos ? "" : path_.substr(0, slash + 1)));
}

} // namespace store
