/*
 * Keeps per-song play settings as rows of a side file keyed by group and title, and applies the
 * catalogue's renames, moves and drops to those rows. Every public change loads the file on first
 * need, does nothing while the file is damaged, edits the rows, sets changed_ and reports one
 * packed operation to the observer. Replay unpacks such an operation and runs it again through the
 * same public methods, so the same checks apply a second time. A lookup index is rebuilt lazily
 * whenever rows are erased or renamed. Save writes the rows and then tells the observer.
 */
#include "store/play_settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_set>

namespace store {

namespace {

enum Column { kGroup, kTitle, kShift, kCapo, kSpeed, kFont, kColumns };

constexpr std::array<SideColumn, kColumns> kColumnDefs = {{
    {"Groop", 100}, {"Soong", 100}, {"Shift", 3}, {"Capo", 2}, {"Speed", 2}, {"FontSize", 3},
}};

// A kept number brought within its limits; anything unreadable is the default.
int number(const std::string& text, int low, int high, int fallback)
{
    // The whole text must parse: "12x" or "+5" gives the fallback, and "15" for a shift of -11 to
    // 11 becomes 11.
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return fallback;
    return std::clamp(value, low, high);
}

std::string key(std::string_view group, std::string_view title)
{
    // The NUL byte between the two parts keeps ("ab", "c") and ("a", "bc") as different keys.
    std::string k;
    k.reserve(group.size() + title.size() + 1);
    k += group;
    k += '\0';
    k += title;
    return k;
}

// The changes as the journal keeps them.
enum Op : char { kSet = 'S', kRenameSong = 'r', kRenameGroup = 'g', kMoveSong = 'm', kDropSong = 'd', kDropGroup = 'D', kMoveSongs = 'M' };

int replayedNumber(const std::string& text)
{
    // Unlike number(), a bad value here throws instead of falling back, because a journalled
    // operation that does not parse cannot be replayed.
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        throw EngineError("повреждённая запись настроек исполнения");
    return value;
}

} // namespace

void PlaySettings::SetPath(std::string path)
{
    // Resetting the whole object drops the rows, the index and changed_, but the observer must
    // survive the reset.
    SideObserver* observer = observer_;
    *this = PlaySettings();
    observer_ = observer;
    file_.SetPath(std::move(path));
}

void PlaySettings::Load() { file_.Load(kColumnDefs); }

void PlaySettings::tell(char op, std::initializer_list<std::string_view> args)
{
    // Without an observer the change is still made; it is only not reported.
    if (observer_)
        observer_->SideChanged(kPlaySide, PackSideOp(op, args));
}

PlaySettings::Row* PlaySettings::find(const std::string& group, const std::string& title)
{
    // Load runs on every lookup; a damaged file yields no row, so every caller that goes through
    // find also refuses to change it.
    Load();
    if (!Damage().empty())
        return nullptr;
    std::vector<Row>& rows = file_.Rows();
    if (!indexed_) {
        index_.clear();
        index_.reserve(rows.size());
        // The first row of a song wins, as a scan from the top would find it.
        for (size_t i = 0; i < rows.size(); ++i)
            index_.try_emplace(key(rows[i][file_.At(kGroup)], rows[i][file_.At(kTitle)]), i);
        indexed_ = true;
    }
    const auto it = index_.find(key(group, title));
    // The pointer lives in the rows vector and is valid only until rows are added or erased.
    return it == index_.end() ? nullptr : &rows[it->second];
}

std::optional<PlayState> PlaySettings::Find(const std::string& group, const std::string& title)
{
    const Row* r = find(group, title);
    if (!r)
        return std::nullopt;
    auto value = [&](Column c) -> const std::string& { return (*r)[file_.At(c)]; };
    PlayState s;
    // A stored "abc" falls back to 0 and a capo of "-3" becomes 0; speed and font fall back to
    // their defaults.
    s.shift = number(value(kShift), -11, 11, 0);
    s.capo = number(value(kCapo), 0, kMaxPlayCapo, 0);
    s.speed = number(value(kSpeed), kMinSpeed, kMaxSpeed, kDefaultSpeed);
    s.fontSize = number(value(kFont), kMinPlayFont, kMaxPlayFont, kDefaultPlayFont);
    return s;
}

void PlaySettings::Set(const std::string& group, const std::string& title, const PlayState& state)
{
    Row* r = find(group, title);
    // A song with no row that is given exactly the defaults gets no row. A song that already has a
    // row is still updated, even with the defaults.
    if (!Damage().empty() || (!r && state == PlayState()))
        return;
    bool changed = false;
    if (!r) {
        // The row is fetched only after emplace_back, since the push may reallocate the vector.
        file_.Rows().emplace_back(file_.Width());
        r = &file_.Rows().back();
        (*r)[file_.At(kGroup)] = group;
        (*r)[file_.At(kTitle)] = title;
        // find() has just built the index, so adding this one position keeps it current without a
        // rebuild.
        index_.emplace(key(group, title), file_.Rows().size() - 1);
        changed = true;
    }
    const std::array<std::pair<Column, int>, 4> values = {
        {{kShift, state.shift}, {kCapo, state.capo}, {kSpeed, state.speed}, {kFont, state.fontSize}}};
    for (const auto& [column, v] : values) {
        std::string& cell = (*r)[file_.At(column)];
        const std::string text = std::to_string(v);
        if (cell != text) {
            cell = text;
            changed = true;
        }
    }
    // Writing identical values marks nothing changed and sends nothing to the observer.
    if (!changed)
        return;
    changed_ = true;
    // The arguments go group, title, shift, capo, speed, font, which is the order the kSet case in
    // Replay reads back.
    tell(kSet, {group, title, std::to_string(state.shift), std::to_string(state.capo), std::to_string(state.speed),
                std::to_string(state.fontSize)});
}

void PlaySettings::erase(const std::string& group, const std::string& title)
{
    // Every row of the song goes, not just the first one that find would return.
    const auto end = std::remove_if(file_.Rows().begin(), file_.Rows().end(), [&](const Row& r) {
        return r[file_.At(kGroup)] == group && r[file_.At(kTitle)] == title;
    });
    if (end == file_.Rows().end())
        return;
    changed_ = true;
    // Erasing shifts positions, so the index must be rebuilt before the next lookup.
    indexed_ = false;
    file_.Rows().erase(end, file_.Rows().end());
}

void PlaySettings::RenameSong(const std::string& group, const std::string& oldTitle, const std::string& newTitle)
{
    if (oldTitle == newTitle || !find(group, oldTitle))
        return;
    // Any row already at the new title is removed first, so the renamed row stays the song's only
    // row.
    erase(group, newTitle); // a row left by a song of that name no longer there
    // This second find rebuilds the index after the erase; the first pointer may no longer be
    // valid.
    find(group, oldTitle)->at(file_.At(kTitle)) = newTitle;
    indexed_ = false;
    changed_ = true;
    tell(kRenameSong, {group, oldTitle, newTitle});
}

void PlaySettings::RenameGroup(const std::string& oldGroup, const std::string& newGroup)
{
    Load();
    if (!Damage().empty() || oldGroup == newGroup)
        return;
    std::vector<Row>& rows = file_.Rows();
    // Only titles actually present in the old group count; if there are none, nothing is changed
    // or reported.
    std::unordered_set<std::string> titles;
    for (const Row& r : rows)
        if (r[file_.At(kGroup)] == oldGroup)
            titles.insert(r[file_.At(kTitle)]);
    if (titles.empty())
        return;
    // Rows left at the new group by songs of those names no longer there go.
    std::erase_if(rows, [&](const Row& r) { return r[file_.At(kGroup)] == newGroup && titles.contains(r[file_.At(kTitle)]); });
    for (Row& r : rows)
        if (std::string& g = r[file_.At(kGroup)]; g == oldGroup)
            g = newGroup;
    indexed_ = false;
    changed_ = true;
    tell(kRenameGroup, {oldGroup, newGroup});
}

void PlaySettings::MoveSong(const std::string& fromGroup, const std::string& title, const std::string& toGroup)
{
    if (fromGroup == toGroup || !find(fromGroup, title))
        return;
    // The target group's row for the title is cleared first, then the source row is re-pointed.
    erase(toGroup, title);
    find(fromGroup, title)->at(file_.At(kGroup)) = toGroup;
    indexed_ = false;
    changed_ = true;
    tell(kMoveSong, {fromGroup, title, toGroup});
}

void PlaySettings::MoveSongs(const std::string& fromGroup, const std::string& toGroup,
                             const std::vector<std::pair<std::string, std::string>>& titles)
{
    Load();
    if (!Damage().empty() || fromGroup == toGroup || titles.empty())
        return;
    // These views point into the caller's strings, which outlive this call.
    std::unordered_map<std::string_view, std::string_view> newTitle;
    std::unordered_set<std::string_view> taken;
    for (const auto& [from, to] : titles) {
        newTitle.emplace(from, to);
        taken.insert(to);
    }
    std::vector<Row>& rows = file_.Rows();
    const size_t before = rows.size();
    // Clearing target rows is itself a change, even if no source row then moves.
    std::erase_if(rows, [&](const Row& r) { return r[file_.At(kGroup)] == toGroup && taken.contains(r[file_.At(kTitle)]); });
    bool moved = rows.size() != before;
    for (Row& r : rows) {
        if (r[file_.At(kGroup)] != fromGroup)
            continue;
        const auto it = newTitle.find(r[file_.At(kTitle)]);
        if (it == newTitle.end())
            continue;
        // A row moves only when its title appears in the list; other rows of fromGroup stay where
        // they are.
        r[file_.At(kTitle)] = std::string(it->second);
        r[file_.At(kGroup)] = toGroup;
        moved = true;
    }
    if (!moved)
        return;
    indexed_ = false;
    changed_ = true;
    if (observer_) {
        // The observer receives fromGroup and toGroup, then each old and new title in pairs.
        // Replay rebuilds the pairs from the same order and rejects an odd count.
        std::vector<std::string_view> args = {fromGroup, toGroup};
        for (const auto& [from, to] : titles) {
            args.push_back(from);
            args.push_back(to);
        }
        observer_->SideChanged(kPlaySide, PackSideOp(kMoveSongs, args));
    }
}

void PlaySettings::DropSong(const std::string& group, const std::string& title)
{
    if (!find(group, title))
        return;
    erase(group, title);
    tell(kDropSong, {group, title});
}

void PlaySettings::DropGroup(const std::string& group)
{
    Load();
    if (!Damage().empty())
        return;
    if (std::erase_if(file_.Rows(), [&](const Row& r) { return r[file_.At(kGroup)] == group; }) == 0)
        return;
    changed_ = true;
    indexed_ = false;
    tell(kDropGroup, {group});
}

void PlaySettings::Replay(std::string_view bytes)
{
    const auto [op, a] = UnpackSideOp(bytes);
    const auto& args = a; // clang 14 cannot capture a structured binding
    auto need = [&args](size_t n) {
        if (args.size() != n)
            throw EngineError("повреждённая запись настроек исполнения");
    };
    switch (op) {
    case kSet:
        need(6);
        Set(a[0], a[1], PlayState{replayedNumber(a[2]), replayedNumber(a[3]), replayedNumber(a[4]), replayedNumber(a[5])});
        break;
    case kRenameSong:
        need(3);
        RenameSong(a[0], a[1], a[2]);
        break;
    case kRenameGroup:
        need(2);
        RenameGroup(a[0], a[1]);
        break;
    case kMoveSong:
        need(3);
        MoveSong(a[0], a[1], a[2]);
        break;
    case kDropSong:
        need(2);
        DropSong(a[0], a[1]);
        break;
    case kDropGroup:
        need(1);
        DropGroup(a[0]);
        break;
    case kMoveSongs: {
        // Two group names plus zero or more pairs means any even count of at least two.
        if (a.size() < 2 || a.size() % 2 != 0)
            throw EngineError("повреждённая запись настроек исполнения");
        std::vector<std::pair<std::string, std::string>> titles;
        for (size_t i = 2; i < a.size(); i += 2)
            titles.emplace_back(a[i], a[i + 1]);
        MoveSongs(a[0], a[1], titles);
        break;
    }
    default:
        throw EngineError("повреждённая запись настроек исполнения");
    }
}

void PlaySettings::Save()
{
    if (!changed_ || !Damage().empty())
        return;
    std::vector<const Row*> rows;
    rows.reserve(file_.Rows().size());
    for (const Row& r : file_.Rows())
        rows.push_back(&r);
    // If Write throws, changed_ stays set and the observer is not told, so a later Save retries.
    file_.Write(rows);
    changed_ = false;
    if (observer_)
        observer_->SideSaved(kPlaySide);
}

} // namespace store
