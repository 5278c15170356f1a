#include "store/side_file.h"

#include "store/datapacket.h"

#include <algorithm>

#include <sys/stat.h>

namespace store {

namespace {

bool sameName(const std::string& a, const char* b)
{
    const std::string_view w(b);
    return a.size() == w.size() && std::equal(a.begin(), a.end(), w.begin(), [](char x, char y) {
               return (x | 0x20) == (y | 0x20);
           });
}

} // namespace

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
    if (::lstat(path_.c_str(), &st) != 0) {
        for (const SideColumn& c : columns)
            fields_.push_back(FieldDef{c.name, FieldType::String, c.width, "string", ""});
    } else {
        try {
            DataPacket packet = ReadDataPacket(path_);
            std::vector<std::string> required;
            for (const SideColumn& c : columns)
                required.push_back(c.name);
            CheckRequiredFields(packet.fields, required, path_);
            fields_ = std::move(packet.fields);
            rows_ = std::move(packet.rows);
        } catch (const EngineError& e) {
            damage_ = e.what();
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
    const bool report = !damage_.empty() && !reported_;
    reported_ = reported_ || report;
    return report;
}

void SideFile::Write(const std::vector<const Row*>& rows)
{
    if (!damage_.empty())
        return;
    WriteDataPacketFile(path_, fields_, rows);
}

} // namespace store
