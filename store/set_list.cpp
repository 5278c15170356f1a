/*
 * Keeps named song lists in memory, read lazily from a side data-packet file and written back
 * whole by Save. Load turns the file's rows into sets_, with favourites at index 0 and the recent
 * songs at index 1. Each editing method changes sets_, sets changed_ and, when it changed
 * something, sends a packed record through tell. Replay unpacks such a record and calls the same
 * public method, so a journal of records can rebuild the state; a record that does not apply
 * throws through unfit. Lookups go through find, which rebuilds the upper-cased name index lazily
 * after renames and deletions.
 */
#include "store/set_list.h"

#include "song/codepage.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

namespace store {

namespace {

// Indices into kColumnDefs and arguments to file_.At, so the order here must match kColumnDefs;
// kColumns is their count.
enum Column { kName, kPosition, kGroup, kTitle, kLost, kColumns };

// Field names and widths passed to SideFile::Load; Save writes each set's rows under these names.
constexpr std::array<SideColumn, kColumns> kColumnDefs = {{
    {"SetName", 100}, {"Position", 5}, {"Groop", 100}, {"Soong", 100}, {"Lost", 5},
}};

// Upper-cases both sides with the same function that keys index_, so two names are the same here
// exactly when they share an index entry.
bool sameSetName(const std::string& a, const std::string& b) { return song::UpperText(a) == song::UpperText(b); }

// A number from the file; anything unreadable is `fallback`.
int number(const std::string& text, int fallback)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse: "12" gives 12, while "12a", "" or "-3" give `fallback`.
    return ec != std::errc() || end != text.data() + text.size() || value < 0 ? fallback : value;
}

// The changes as the journal keeps them.
enum Op : char {
    // Each letter is the first byte of a packed record and Replay switches on it, so the letters
    // must stay distinct and keep their meaning for records already kept.
    kCreate = 'c', kRename = 'n', kDelete = 'x', kAdd = 'a', kFavourite = 'f', kRemove = 'k', kMove = 'v',
    kOpened = 'o', kTakeLost = 'l', kRenameSong = 'r', kRenameGroup = 'g', kMoveSong = 'm', kDropSong = 'd',
    kDropGroup = 'D', kMoveSongs = 'M',
};

// Thrown for any record that cannot be made again against the sets as they stand.
[[noreturn]] void unfit() { throw EngineError("запись сборников не подходит к файлу сборников"); }

// Stricter than number: there is no fallback, and any text that is not a whole non-negative number
// throws.
size_t replayedIndex(const std::string& text)
{
    size_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        unfit();
    return value;
}

// Strips only spaces: "  a b " gives "a b", and a name of spaces alone gives empty.
std::string trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

} // namespace

// Converted to code page 1251 on each call, so it compares byte for byte with names stored in the
// file.
std::string FavouritesName() { return song::Utf8ToCp1251("Избранное"); }
std::string RecentName() { return song::Utf8ToCp1251("Недавние"); }

void SetList::SetPath(std::string path)
{
    // Everything except the observer is reset, including loaded_, so the next use reads the new
    // path.
    SideObserver* observer = observer_;
    *this = SetList();
    observer_ = observer;
    file_.SetPath(std::move(path));
}

void SetList::tell(char op, std::initializer_list<std::string_view> args)
{
    // With no observer the change is still made; only the record is skipped.
    if (observer_)
        observer_->SideChanged(kSetsSide, PackSideOp(op, args));
}

void SetList::Load()
{
    if (loaded_)
        return;
    loaded_ = true;
    file_.Load(kColumnDefs);
    // A damaged file leaves sets_ empty. loaded_ is already true, so the file is not read again.
    if (!Damage().empty())
        return;
    // The two built-in lists always come first, even when the file holds no rows for them.
    sets_ = {SongSet{FavouritesName(), {}, 0}, SongSet{RecentName(), {}, 0}};
    struct Placed {
        int position;
        SetSong song;
    };
    // Runs parallel to sets_ by index and gathers each set's songs with their file positions
    // before they are sorted.
    std::vector<std::vector<Placed>> placed(2);
    index_ = {{song::UpperText(sets_[0].name), 0}, {song::UpperText(sets_[1].name), 1}};
    for (const SideFile::Row& r : file_.Rows()) {
        const std::string& name = r[file_.At(kName)];
        if (trimmed(name).empty())
            continue;
        // The first spelling read names the set. Later rows with the same name in another case,
        // including the built-in names, join that set.
        const auto [at, made] = index_.try_emplace(song::UpperText(name), sets_.size());
        if (made) {
            sets_.push_back(SongSet{name, {}, 0});
            placed.emplace_back();
        }
        const auto set = sets_.begin() + static_cast<std::ptrdiff_t>(at->second);
        SetSong song{r[file_.At(kGroup)], r[file_.At(kTitle)]};
        // An unreadable position becomes 1 << 30, so such songs sort after every readable one.
        const int position = number(r[file_.At(kPosition)], 1 << 30);
        // A row with position 0, or one with no group and no title, is a header like the ones Save
        // writes. It adds only its Lost count.
        if (position == 0 || (song.group.empty() && song.title.empty()))
            set->lost += number(r[file_.At(kLost)], 0);
        else
            placed[static_cast<size_t>(set - sets_.begin())].push_back(Placed{position, std::move(song)});
    }
    for (size_t i = 0; i < sets_.size(); ++i) {
        // Stable sort: rows with positions 2, 1, 2 give the second row first, then the first and
        // third in file order.
        std::stable_sort(placed[i].begin(), placed[i].end(),
                         [](const Placed& a, const Placed& b) { return a.position < b.position; });
        for (Placed& p : placed[i])
            sets_[i].songs.push_back(std::move(p.song));
    }
    // The recent list is held to kRecentSongs on reading as well as in Opened.
    if (sets_[1].songs.size() > kRecentSongs)
        sets_[1].songs.resize(kRecentSongs);
    file_.Rows().clear(); // the sets are the truth from here on
    // index_ was filled alongside sets_ above, so it is already current.
    indexed_ = true;
}

std::vector<std::string> SetList::Names()
{
    Load();
    std::vector<std::string> names;
    for (const SongSet& s : sets_)
        names.push_back(s.name);
    return names;
}

SongSet* SetList::find(const std::string& name)
{
    Load();
    // Rename and Delete clear indexed_; the index is rebuilt here on the next lookup. try_emplace
    // keeps the first set for names equal in upper case.
    if (!indexed_) {
        index_.clear();
        for (size_t i = 0; i < sets_.size(); ++i)
            index_.try_emplace(song::UpperText(sets_[i].name), i);
        indexed_ = true;
    }
    const auto it = index_.find(song::UpperText(name));
    return it == index_.end() ? nullptr : &sets_[it->second];
}

const SongSet* SetList::Find(const std::string& name) { return find(name); }

// Compares addresses, so only the two built-in lists and null are refused; it reads sets_[0] and
// sets_[1].
bool SetList::editable(const SongSet* set) const { return set && set != &sets_[0] && set != &sets_[1]; }

std::vector<std::string> SetList::Targets()
{
    std::vector<std::string> names = Names();
    // Example: [Favourites, Recent, X, Y] with Y last used becomes [Favourites, X, Y], and the
    // rotate below moves Y to the front: [Y, Favourites, X].
    if (names.size() > 1)
        names.erase(names.begin() + 1); // the recent songs are the program's own
    if (const SongSet* last = find(lastUsed_)) {
        const auto at = std::find(names.begin(), names.end(), last->name);
        if (at != names.end())
            std::rotate(names.begin(), at, at + 1);
    }
    return names;
}

std::string SetList::NameProblem(const std::string& name, const std::string& current)
{
    Load();
    if (!Damage().empty())
        return "Файл сборников " + std::string(kSetListFile) + " повреждён, сборники не изменяются.";
    // The trimmed name is what gets checked and stored.
    const std::string n = trimmed(name);
    if (n.empty())
        return "Введите название сборника.";
    // Counts bytes, which is the letter count for 1251 text.
    if (n.size() > kMaxSetName)
        return "Название сборника длиннее " + std::to_string(kMaxSetName) + " знаков.";
    // Rejects control bytes below 0x20, such as tabs and line breaks.
    if (std::any_of(n.begin(), n.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return "В названии сборника есть недопустимые знаки.";
    const SongSet* same = find(n);
    // A name already in use is accepted only when renaming that same user set. For example "Rock"
    // to "ROCK" finds the set being renamed and passes, while creating "ROCK" when "Rock" exists
    // fails.
    if (same && !(same == find(current) && !current.empty() && editable(same)))
        return "Сборник с таким названием уже есть.";
    return {};
}

std::string SetList::Create(const std::string& name)
{
    std::string problem = NameProblem(name);
    if (!problem.empty())
        return problem;
    sets_.push_back(SongSet{trimmed(name), {}, 0});
    // Appending moves no other set, so the index is extended in place instead of being rebuilt.
    index_.try_emplace(song::UpperText(sets_.back().name), sets_.size() - 1);
    // The new set counts as last used, so Targets lists it first.
    lastUsed_ = sets_.back().name;
    changed_ = true;
    // The record carries the name as given; Replay's Create trims it the same way.
    tell(kCreate, {name});
    return {};
}

std::string SetList::Rename(const std::string& name, const std::string& newName)
{
    SongSet* set = find(name);
    if (!editable(set))
        return "Этот сборник нельзя переименовать.";
    std::string problem = NameProblem(newName, name);
    if (!problem.empty())
        return problem;
    // lastUsed_ follows the rename, so Targets still puts this set first.
    if (sameSetName(lastUsed_, set->name))
        lastUsed_ = trimmed(newName);
    set->name = trimmed(newName);
    // index_ still holds the old name; find rebuilds it.
    indexed_ = false;
    changed_ = true;
    tell(kRename, {name, newName});
    return {};
}

bool SetList::Delete(const std::string& name)
{
    SongSet* set = find(name);
    if (!editable(set))
        return false;
    // Erasing shifts every later set, so the index is marked stale.
    sets_.erase(sets_.begin() + (set - sets_.data()));
    indexed_ = false;
    changed_ = true;
    tell(kDelete, {name});
    return true;
}

bool SetList::Add(const std::string& name, const SetSong& song)
{
    SongSet* set = find(name);
    // Favourites are accepted here without the duplicate check that AddFavourite makes. Only the
    // recent list is refused.
    if (!set || set == &sets_[1])
        return false;
    set->songs.push_back(song);
    lastUsed_ = set->name;
    changed_ = true;
    tell(kAdd, {name, song.group, song.title});
    return true;
}

bool SetList::AddFavourite(const SetSong& song)
{
    Load();
    // The empty check covers a damaged file, which leaves no built-in lists.
    if (sets_.empty() || std::find(sets_[0].songs.begin(), sets_[0].songs.end(), song) != sets_[0].songs.end())
        return false;
    sets_[0].songs.push_back(song);
    changed_ = true;
    tell(kFavourite, {song.group, song.title});
    return true;
}

bool SetList::Remove(const std::string& name, size_t index)
{
    SongSet* set = find(name);
    if (!set || set == &sets_[1] || index >= set->songs.size())
        return false;
    set->songs.erase(set->songs.begin() + static_cast<std::ptrdiff_t>(index));
    changed_ = true;
    // The index goes into the record as decimal text, and Replay reads it back with replayedIndex.
    tell(kRemove, {name, std::to_string(index)});
    return true;
}

bool SetList::Move(const std::string& name, size_t from, size_t to)
{
    SongSet* set = find(name);
    if (!set || set == &sets_[1] || from >= set->songs.size() || to >= set->songs.size())
        return false;
    auto& s = set->songs;
    const auto f = s.begin() + static_cast<std::ptrdiff_t>(from);
    const auto t = s.begin() + static_cast<std::ptrdiff_t>(to);
    // For [A, B, C, D], moving 1 to 3 gives [A, C, D, B], and moving 3 to 1 gives [A, D, B, C].
    if (from < to)
        std::rotate(f, f + 1, t + 1);
    else
        std::rotate(t, f, f + 1);
    // Moving a song onto its own place succeeds but records nothing.
    if (from != to) {
        changed_ = true;
        tell(kMove, {name, std::to_string(from), std::to_string(to)});
    }
    return true;
}

void SetList::Opened(const SetSong& song)
{
    Load();
    if (sets_.empty())
        return;
    auto& recent = sets_[1].songs;
    // Opening the song that already heads the list changes nothing and is not recorded.
    if (!recent.empty() && recent.front() == song)
        return;
    // Every earlier copy is removed, so opening A with [B, A, C] gives [A, B, C].
    std::erase(recent, song);
    recent.insert(recent.begin(), song);
    if (recent.size() > kRecentSongs)
        recent.resize(kRecentSongs);
    changed_ = true;
    tell(kOpened, {song.group, song.title});
}

int SetList::TakeLost(const std::string& name)
{
    SongSet* set = find(name);
    if (!set || set->lost == 0)
        return 0;
    // lost is saved in each set's header row, so clearing it is a change to write.
    changed_ = true;
    tell(kTakeLost, {name});
    // Returns the old count while leaving zero behind.
    return std::exchange(set->lost, 0);
}

template <class Drop> bool SetList::dropSongs(Drop drop)
{
    Load();
    bool any = false;
    for (SongSet& s : sets_) {
        // The erased songs are counted into lost, so TakeLost can report them later.
        const size_t dropped = std::erase_if(s.songs, drop);
        s.lost += static_cast<int>(dropped);
        any = any || dropped > 0;
    }
    // Callers send their record only when this returns true, so changes that touch nothing leave
    // no record.
    changed_ = changed_ || any;
    return any;
}

// `follow` changes a song's place in place and says whether it did.
template <class Follow> bool SetList::followSongs(Follow follow)
{
    Load();
    bool any = false;
    for (SongSet& s : sets_)
        for (SetSong& song : s.songs)
            any = follow(song) || any;
    changed_ = changed_ || any;
    return any;
}

void SetList::DropSong(const std::string& group, const std::string& title)
{
    // Group and title match byte for byte, unlike set names, which ignore letter case.
    if (dropSongs([&](const SetSong& s) { return s.group == group && s.title == title; }))
        tell(kDropSong, {group, title});
}

void SetList::DropGroup(const std::string& group)
{
    if (dropSongs([&](const SetSong& s) { return s.group == group; }))
        tell(kDropGroup, {group});
}

void SetList::RenameSong(const std::string& group, const std::string& oldTitle, const std::string& newTitle)
{
    if (oldTitle != newTitle && followSongs([&](SetSong& song) {
            if (song.group != group || song.title != oldTitle)
                return false;
            song.title = newTitle;
            return true;
        }))
        tell(kRenameSong, {group, oldTitle, newTitle});
}

void SetList::RenameGroup(const std::string& oldGroup, const std::string& newGroup)
{
    if (oldGroup != newGroup && followSongs([&](SetSong& song) {
            if (song.group != oldGroup)
                return false;
            song.group = newGroup;
            return true;
        }))
        tell(kRenameGroup, {oldGroup, newGroup});
}

void SetList::MoveSong(const std::string& fromGroup, const std::string& title, const std::string& toGroup)
{
    if (fromGroup != toGroup && followSongs([&](SetSong& song) {
            if (song.group != fromGroup || song.title != title)
                return false;
            song.group = toGroup;
            return true;
        }))
        tell(kMoveSong, {fromGroup, title, toGroup});
}

void SetList::MoveSongs(const std::string& fromGroup, const std::string& toGroup,
                        const std::vector<std::pair<std::string, std::string>>& titles)
{
    if (fromGroup == toGroup || titles.empty())
        return;
    // The map holds views into `titles`, which outlive it for the whole call.
    std::unordered_map<std::string_view, std::string_view> newTitle;
    for (const auto& [from, to] : titles)
        newTitle.emplace(from, to);
    const bool any = followSongs([&](SetSong& song) {
        if (song.group != fromGroup)
            return false;
        const auto it = newTitle.find(song.title);
        if (it == newTitle.end())
            return false;
        song.group = toGroup;
        song.title = std::string(it->second);
        return true;
    });
    // The argument list has no fixed length, so it cannot go through tell. The record holds
    // fromGroup, toGroup, then each old and new title in turn.
    if (any && observer_) {
        std::vector<std::string_view> args = {fromGroup, toGroup};
        for (const auto& [from, to] : titles) {
            args.push_back(from);
            args.push_back(to);
        }
        observer_->SideChanged(kSetsSide, PackSideOp(kMoveSongs, args));
    }
}

void SetList::Replay(std::string_view bytes)
{
    const auto [op, a] = UnpackSideOp(bytes);
    const auto& args = a; // clang 14 cannot capture a structured binding
    // Every record except kMoveSongs must carry exactly its own number of arguments.
    auto need = [&args](size_t n) {
        if (args.size() != n)
            unfit();
    };
    // Each case calls the public method, which reports to the observer again when one is set.
    switch (op) {
    case kCreate:
        need(1);
        if (!Create(a[0]).empty())
            unfit();
        break;
    case kRename:
        need(2);
        if (!Rename(a[0], a[1]).empty())
            unfit();
        break;
    case kDelete:
        need(1);
        if (!Delete(a[0]))
            unfit();
        break;
    case kAdd:
        need(3);
        if (!Add(a[0], SetSong{a[1], a[2]}))
            unfit();
        break;
    case kFavourite:
        need(2);
        if (!AddFavourite(SetSong{a[0], a[1]}))
            unfit();
        break;
    case kRemove:
        need(2);
        if (!Remove(a[0], replayedIndex(a[1])))
            unfit();
        break;
    case kMove:
        need(3);
        if (!Move(a[0], replayedIndex(a[1]), replayedIndex(a[2])))
            unfit();
        break;
    case kOpened:
        need(2);
        // Opened, TakeLost and the catalogue-following changes are allowed to change nothing, so
        // they never call unfit.
        Opened(SetSong{a[0], a[1]});
        break;
    case kTakeLost:
        need(1);
        TakeLost(a[0]);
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
        // Two groups and then whole pairs: six arguments give two title pairs, and two give none,
        // which changes nothing.
        if (a.size() < 2 || a.size() % 2 != 0)
            unfit();
        std::vector<std::pair<std::string, std::string>> titles;
        for (size_t i = 2; i < a.size(); i += 2)
            titles.emplace_back(a[i], a[i + 1]);
        MoveSongs(a[0], a[1], titles);
        break;
    }
    default:
        unfit();
    }
}

void SetList::Save()
{
    // A damaged or never-read file is not written, whatever changed_ says.
    if (!changed_ || !Damage().empty() || !loaded_)
        return;
    std::vector<SideFile::Row> rows;
    for (const SongSet& s : sets_) {
        SideFile::Row header(file_.Width());
        header[file_.At(kName)] = s.name;
        // Each set gets a header row with position 0 and, when it has any, its lost count. This
        // keeps empty sets and lost counts across a reload, because Load reads position 0 as a
        // header.
        header[file_.At(kPosition)] = "0";
        if (s.lost > 0)
            header[file_.At(kLost)] = std::to_string(s.lost);
        rows.push_back(std::move(header));
        for (size_t i = 0; i < s.songs.size(); ++i) {
            SideFile::Row r(file_.Width());
            r[file_.At(kName)] = s.name;
            // Positions start at 1 so that 0 stays free for the header. A set "A" with two songs
            // and 3 lost gives (A, 0, lost 3), (A, 1, …) and (A, 2, …).
            r[file_.At(kPosition)] = std::to_string(i + 1);
            r[file_.At(kGroup)] = s.songs[i].group;
            r[file_.At(kTitle)] = s.songs[i].title;
            rows.push_back(std::move(r));
        }
    }
    // Write takes pointers, which stay valid while rows is untouched.
    std::vector<const SideFile::Row*> pointers;
    for (const SideFile::Row& r : rows)
        pointers.push_back(&r);
    file_.Write(pointers);
    // Cleared only after Write returns; a throw from Write leaves the changes marked as unsaved.
    changed_ = false;
    if (observer_)
        observer_->SideSaved(kSetsSide);
}

} // namespace store
