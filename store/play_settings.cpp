#include "store/play_settings.h"

#include "store/datapacket.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <sys/stat.h>

namespace store {

namespace {

enum Column { kGroup, kTitle, kShift, kCapo, kSpeed, kFont, kColumns };

struct ColumnDef {
    const char* name;
    int width;
};
constexpr std::array<ColumnDef, kColumns> kColumnDefs = {{
    {"Groop", 100}, {"Soong", 100}, {"Shift", 3}, {"Capo", 2}, {"Speed", 2}, {"FontSize", 3},
}};

bool sameName(const std::string& a, const char* b)
{
    const std::string_view w(b);
    return a.size() == w.size() && std::equal(a.begin(), a.end(), w.begin(), [](char x, char y) {
               return (x | 0x20) == (y | 0x20);
           });
}

// A kept number brought within its limits; anything unreadable is the default.
int number(const std::string& text, int low, int high, int fallback)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return fallback;
    return std::clamp(value, low, high);
}

} // namespace

void PlaySettings::SetPath(std::string path)
{
    *this = PlaySettings();
    path_ = std::move(path);
}

void PlaySettings::Load()
{
    if (loaded_)
        return;
    loaded_ = true;
    struct stat st;
    if (::lstat(path_.c_str(), &st) != 0) {
        for (const ColumnDef& c : kColumnDefs)
            fields_.push_back(FieldDef{c.name, FieldType::String, c.width, "string", ""});
    } else {
        try {
            DataPacket packet = ReadDataPacket(path_);
            std::vector<std::string> required;
            for (const ColumnDef& c : kColumnDefs)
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
    for (const ColumnDef& c : kColumnDefs)
        for (size_t i = 0; i < fields_.size(); ++i)
            if (sameName(fields_[i].name, c.name)) {
                at_.push_back(static_cast<int>(i));
                break;
            }
    for (Row& r : rows_)
        if (r.size() < fields_.size())
            r.resize(fields_.size());
}

PlaySettings::Row* PlaySettings::find(const std::string& group, const std::string& title)
{
    Load();
    if (!damage_.empty())
        return nullptr;
    for (Row& r : rows_)
        if (r[static_cast<size_t>(at_[kGroup])] == group && r[static_cast<size_t>(at_[kTitle])] == title)
            return &r;
    return nullptr;
}

std::optional<PlayState> PlaySettings::Find(const std::string& group, const std::string& title)
{
    const Row* r = find(group, title);
    if (!r)
        return std::nullopt;
    auto value = [&](Column c) -> const std::string& { return (*r)[static_cast<size_t>(at_[c])]; };
    PlayState s;
    s.shift = number(value(kShift), -11, 11, 0);
    s.capo = number(value(kCapo), 0, kMaxPlayCapo, 0);
    s.speed = number(value(kSpeed), kMinSpeed, kMaxSpeed, kDefaultSpeed);
    s.fontSize = number(value(kFont), kMinPlayFont, kMaxPlayFont, kDefaultPlayFont);
    return s;
}

void PlaySettings::Set(const std::string& group, const std::string& title, const PlayState& state)
{
    Row* r = find(group, title);
    if (!damage_.empty() || (!r && state == PlayState()))
        return;
    if (!r) {
        rows_.emplace_back(fields_.size());
        r = &rows_.back();
        (*r)[static_cast<size_t>(at_[kGroup])] = group;
        (*r)[static_cast<size_t>(at_[kTitle])] = title;
    }
    const std::array<std::pair<Column, int>, 4> values = {
        {{kShift, state.shift}, {kCapo, state.capo}, {kSpeed, state.speed}, {kFont, state.fontSize}}};
    for (const auto& [column, v] : values) {
        std::string& cell = (*r)[static_cast<size_t>(at_[column])];
        const std::string text = std::to_string(v);
        if (cell != text) {
            cell = text;
            changed_ = true;
        }
    }
}

void PlaySettings::erase(const std::string& group, const std::string& title)
{
    const auto end = std::remove_if(rows_.begin(), rows_.end(), [&](const Row& r) {
        return r[static_cast<size_t>(at_[kGroup])] == group && r[static_cast<size_t>(at_[kTitle])] == title;
    });
    changed_ = changed_ || end != rows_.end();
    rows_.erase(end, rows_.end());
}

void PlaySettings::RenameSong(const std::string& group, const std::string& oldTitle, const std::string& newTitle)
{
    if (oldTitle == newTitle || !find(group, oldTitle))
        return;
    erase(group, newTitle); // a row left by a song of that name no longer there
    find(group, oldTitle)->at(static_cast<size_t>(at_[kTitle])) = newTitle;
    changed_ = true;
}

void PlaySettings::RenameGroup(const std::string& oldGroup, const std::string& newGroup)
{
    Load();
    if (!damage_.empty() || oldGroup == newGroup)
        return;
    std::vector<std::string> titles;
    for (const Row& r : rows_)
        if (r[static_cast<size_t>(at_[kGroup])] == oldGroup)
            titles.push_back(r[static_cast<size_t>(at_[kTitle])]);
    for (const std::string& title : titles)
        erase(newGroup, title); // rows left by songs of those names no longer there
    for (Row& r : rows_) {
        std::string& g = r[static_cast<size_t>(at_[kGroup])];
        if (g == oldGroup) {
            g = newGroup;
            changed_ = true;
        }
    }
}

void PlaySettings::MoveSong(const std::string& fromGroup, const std::string& title, const std::string& toGroup)
{
    if (fromGroup == toGroup || !find(fromGroup, title))
        return;
    erase(toGroup, title);
    find(fromGroup, title)->at(static_cast<size_t>(at_[kGroup])) = toGroup;
    changed_ = true;
}

void PlaySettings::DropSong(const std::string& group, const std::string& title)
{
    if (find(group, title))
        erase(group, title);
}

void PlaySettings::DropGroup(const std::string& group)
{
    Load();
    if (!damage_.empty())
        return;
    const auto end = std::remove_if(rows_.begin(), rows_.end(),
                                    [&](const Row& r) { return r[static_cast<size_t>(at_[kGroup])] == group; });
    changed_ = changed_ || end != rows_.end();
    rows_.erase(end, rows_.end());
}

void PlaySettings::Save()
{
    if (!changed_ || !damage_.empty())
        return;
    std::vector<const Row*> rows;
    rows.reserve(rows_.size());
    for (const Row& r : rows_)
        rows.push_back(&r);
    WriteDataPacketFile(path_, fields_, rows);
    changed_ = false;
}

} // namespace store
