#include "store/play_settings.h"


#include <algorithm>
#include <array>
#include <charconv>


namespace store {

namespace {

enum Column { kGroup, kTitle, kShift, kCapo, kSpeed, kFont, kColumns };

constexpr std::array<SideColumn, kColumns> kColumnDefs = {{
    {"Groop", 100}, {"Soong", 100}, {"Shift", 3}, {"Capo", 2}, {"Speed", 2}, {"FontSize", 3},
}};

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
    file_.SetPath(std::move(path));
}

void PlaySettings::Load() { file_.Load(kColumnDefs); }

PlaySettings::Row* PlaySettings::find(const std::string& group, const std::string& title)
{
    Load();
    if (!Damage().empty())
        return nullptr;
    for (Row& r : file_.Rows())
        if (r[file_.At(kGroup)] == group && r[file_.At(kTitle)] == title)
            return &r;
    return nullptr;
}

std::optional<PlayState> PlaySettings::Find(const std::string& group, const std::string& title)
{
    const Row* r = find(group, title);
    if (!r)
        return std::nullopt;
    auto value = [&](Column c) -> const std::string& { return (*r)[file_.At(c)]; };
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
    if (!Damage().empty() || (!r && state == PlayState()))
        return;
    if (!r) {
        file_.Rows().emplace_back(file_.Width());
        r = &file_.Rows().back();
        (*r)[file_.At(kGroup)] = group;
        (*r)[file_.At(kTitle)] = title;
    }
    const std::array<std::pair<Column, int>, 4> values = {
        {{kShift, state.shift}, {kCapo, state.capo}, {kSpeed, state.speed}, {kFont, state.fontSize}}};
    for (const auto& [column, v] : values) {
        std::string& cell = (*r)[file_.At(column)];
        const std::string text = std::to_string(v);
        if (cell != text) {
            cell = text;
            changed_ = true;
        }
    }
}

void PlaySettings::erase(const std::string& group, const std::string& title)
{
    const auto end = std::remove_if(file_.Rows().begin(), file_.Rows().end(), [&](const Row& r) {
        return r[file_.At(kGroup)] == group && r[file_.At(kTitle)] == title;
    });
    changed_ = changed_ || end != file_.Rows().end();
    file_.Rows().erase(end, file_.Rows().end());
}

void PlaySettings::RenameSong(const std::string& group, const std::string& oldTitle, const std::string& newTitle)
{
    if (oldTitle == newTitle || !find(group, oldTitle))
        return;
    erase(group, newTitle); // a row left by a song of that name no longer there
    find(group, oldTitle)->at(file_.At(kTitle)) = newTitle;
    changed_ = true;
}

void PlaySettings::RenameGroup(const std::string& oldGroup, const std::string& newGroup)
{
    Load();
    if (!Damage().empty() || oldGroup == newGroup)
        return;
    std::vector<std::string> titles;
    for (const Row& r : file_.Rows())
        if (r[file_.At(kGroup)] == oldGroup)
            titles.push_back(r[file_.At(kTitle)]);
    for (const std::string& title : titles)
        erase(newGroup, title); // rows left by songs of those names no longer there
    for (Row& r : file_.Rows()) {
        std::string& g = r[file_.At(kGroup)];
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
    find(fromGroup, title)->at(file_.At(kGroup)) = toGroup;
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
    if (!Damage().empty())
        return;
    const auto end = std::remove_if(file_.Rows().begin(), file_.Rows().end(),
                                    [&](const Row& r) { return r[file_.At(kGroup)] == group; });
    changed_ = changed_ || end != file_.Rows().end();
    file_.Rows().erase(end, file_.Rows().end());
}

void PlaySettings::Save()
{
    if (!changed_ || !Damage().empty())
        return;
    std::vector<const Row*> rows;
    rows.reserve(file_.Rows().size());
    for (const Row& r : file_.Rows())
        rows.push_back(&r);
    file_.Write(rows);
    changed_ = false;
}

} // namespace store
