#include "edit/catalogue_edit.h"

#include "maintenance/update_installer.h"
#include "store/journal.h"
#include "store/play_settings.h"
#include "store/set_list.h"

#include "song/codepage.h"
#include "song/record.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <optional>
#include <set>

namespace edit {

namespace {

using store::TClientDataSet;

// Lifts the master link and the order of the songs and albums tables while a change walks them,
// so each holds every record in engine order and an edit moves nothing; puts both back after.
class AllRecords {
public:
    explicit AllRecords(store::Catalogue& c) : tables_{&c.ClientDataSet2, &c.ClientDataSet3}
    {
        for (size_t i = 0; i < tables_.size(); ++i) {
            master_[i] = tables_[i]->MasterFields();
            index_[i] = tables_[i]->IndexFieldNames();
            tables_[i]->SetMasterFields("");
            tables_[i]->SetIndexFieldNames("");
        }
    }
    ~AllRecords()
    {
        for (size_t i = 0; i < tables_.size(); ++i) {
            if (tables_[i]->State() != store::DataSetState::Browse)
                tables_[i]->Cancel();
            tables_[i]->SetIndexFieldNames(index_[i]);
            tables_[i]->SetMasterFields(master_[i]);
        }
    }
    AllRecords(const AllRecords&) = delete;
    AllRecords& operator=(const AllRecords&) = delete;

private:
    std::array<TClientDataSet*, 2> tables_;
    std::array<std::string, 2> master_, index_;
};

const std::string& value(TClientDataSet& t, const char* field) { return t.FieldByName(field).AsString(); }

void setValue(TClientDataSet& t, const char* field, const std::string& v)
{
    t.Edit();
    t.FieldByName(field).SetAsString(v);
    t.Post();
}

// Stands the groups table on `name`; false when no group has it.
bool findGroup(store::Catalogue& c, const std::string& name)
{
    c.LocateGroup(name);
    return !c.ClientDataSet1.Eof() && value(c.ClientDataSet1, "Groop") == name;
}

// Calls `f` on each record of `t` whose Groop is `group`, the table standing on it. `f` may change
// the record or delete it; a deleted record's place is taken by the next, which is not skipped.
template <typename F>
void eachOfGroup(TClientDataSet& t, const std::string& group, F f)
{
    const int g = t.FieldByName("Groop").Index();
    for (t.First(); !t.Eof();) {
        if (t.Fields(g).AsString() != group) {
            t.Next();
            continue;
        }
        const int before = t.RecordCount();
        f();
        if (t.RecordCount() == before)
            t.Next();
    }
}

std::string asStored(const std::string& name)
{
    const size_t first = name.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    const std::string trimmed = name.substr(first, name.find_last_not_of(' ') - first + 1);
    std::string stored = song::UpperText(trimmed).substr(0, song::kNameWidth);
    while (!stored.empty() && stored.back() == ' ') // the cut may end in a space
        stored.pop_back();
    return stored;
}

bool hasControl(const std::string& name)
{
    return std::any_of(name.begin(), name.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b < 0x20 || b == 0x7F;
    });
}

} // namespace

GroupSize CountGroup(store::Catalogue& c, const std::string& group)
{
    AllRecords all(c);
    GroupSize size;
    eachOfGroup(c.ClientDataSet2, group, [&] { ++size.songs; });
    eachOfGroup(c.ClientDataSet3, group, [&] { ++size.albums; });
    return size;
}

namespace {

RenameResult renameGroupTables(store::Catalogue& c, const std::string& group, const std::string& newName)
{
    RenameResult r;
    r.from = group;
    r.to = asStored(newName);
    if (!findGroup(c, group))
        r.refusal = Refusal::NoGroup;
    else if (r.to.empty())
        r.refusal = Refusal::EmptyName;
    else if (hasControl(r.to))
        r.refusal = Refusal::BadCharacters;
    else if (r.to != group && findGroup(c, r.to))
        r.refusal = Refusal::NameTaken;
    if (r.refusal != Refusal::None || r.to == group)
        return r;

    AllRecords all(c);
    findGroup(c, group);
    setValue(c.ClientDataSet1, "Groop", r.to);
    eachOfGroup(c.ClientDataSet2, group, [&] {
        setValue(c.ClientDataSet2, "Groop", r.to);
        ++r.songs;
    });
    eachOfGroup(c.ClientDataSet3, group, [&] {
        setValue(c.ClientDataSet3, "Groop", r.to);
        ++r.albums;
    });
    findGroup(c, r.to);
    return r;
}

DeleteResult deleteGroupTables(store::Catalogue& c, const std::string& group)
{
    DeleteResult r;
    r.group = group;
    if (!findGroup(c, group)) {
        r.refusal = Refusal::NoGroup;
        return r;
    }
    AllRecords all(c);
    eachOfGroup(c.ClientDataSet2, group, [&] { r.titles.push_back(value(c.ClientDataSet2, "Soong")); });
    c.ClientDataSet2.DeleteWhere("Groop", group);
    r.albums = c.ClientDataSet3.DeleteWhere("Groop", group);
    findGroup(c, group);
    c.ClientDataSet1.Delete();
    c.ClientDataSet1.First();
    return r;
}

MergeResult mergeGroupsTables(store::Catalogue& c, const std::string& group, const std::string& into)
{
    MergeResult r;
    r.from = group;
    r.into = into;
    if (!findGroup(c, group) || !findGroup(c, into))
        r.refusal = Refusal::NoGroup;
    else if (group == into)
        r.refusal = Refusal::SameGroup;
    if (r.refusal != Refusal::None)
        return r;

    AllRecords all(c);
    TClientDataSet& songs = c.ClientDataSet2;
    TClientDataSet& albums = c.ClientDataSet3;
    const store::SongFields fields(songs);

    // The target's titles with their texts in table order, as the installer's scan meets them. The
    // texts stay where the engine keeps them: only records of `group` are deleted below.
    maint::VersionSuffixes texts;
    eachOfGroup(songs, into, [&] { texts.Add(value(songs, "Soong"), &value(songs, "Text")); });
    std::set<std::string> targetAlbums;
    eachOfGroup(albums, into, [&] { targetAlbums.insert(value(albums, "Alboom")); });

    eachOfGroup(songs, group, [&] {
        song::Song s = fields.Read(songs);
        const std::optional<std::string> suffix = texts.Choose(s.title, s.text);
        if (!suffix) {
            r.dropped.push_back(s.title);
            songs.Delete();
            return;
        }
        const std::string title = s.title;
        s.group = into;
        s.title += *suffix;
        songs.Edit();
        fields.Write(songs, s);
        songs.Post();
        const std::string stored = value(songs, "Soong");
        texts.Add(stored, &value(songs, "Text"));
        r.moved.push_back({title, stored});
    });
    eachOfGroup(albums, group, [&] {
        if (targetAlbums.contains(value(albums, "Alboom"))) {
            ++r.albumsShared;
            albums.Delete();
        } else {
            ++r.albumsMoved;
            setValue(albums, "Groop", into);
        }
    });
    findGroup(c, group);
    c.ClientDataSet1.Delete();
    findGroup(c, into);
    return r;
}

MoveResult moveSongTables(store::Catalogue& c, const std::string& group, const std::string& title, const std::string& into)
{
    MoveResult r;
    r.from = group;
    r.into = into;
    r.title = title;
    if (!findGroup(c, group) || !findGroup(c, into)) {
        r.refusal = Refusal::NoGroup;
        return r;
    }
    if (group == into) {
        r.refusal = Refusal::SameGroup;
        return r;
    }
    AllRecords all(c);
    TClientDataSet& songs = c.ClientDataSet2;
    TClientDataSet& albums = c.ClientDataSet3;
    bool found = false;
    std::string album;
    eachOfGroup(songs, into, [&] {
        if (value(songs, "Soong") == title)
            r.refusal = Refusal::TitleTaken;
    });
    eachOfGroup(songs, group, [&] { found = found || value(songs, "Soong") == title; });
    if (!found)
        r.refusal = Refusal::NoSong;
    if (r.refusal != Refusal::None)
        return r;

    for (songs.First(); !songs.Eof(); songs.Next())
        if (value(songs, "Groop") == group && value(songs, "Soong") == title)
            break;
    album = value(songs, "Alboom");
    setValue(songs, "Groop", into);

    // The song's album goes with it when only its old group listed it, with that year.
    std::optional<std::string> year;
    bool listed = false;
    eachOfGroup(albums, group, [&] {
        if (!year && value(albums, "Alboom") == album)
            year = value(albums, "Year");
    });
    eachOfGroup(albums, into, [&] { listed = listed || value(albums, "Alboom") == album; });
    if (year && !listed) {
        albums.Insert();
        albums.FieldByName("Groop").SetAsString(into);
        albums.FieldByName("Alboom").SetAsString(album);
        albums.FieldByName("Year").SetAsString(*year);
        albums.Post();
        r.albumAdded = true;
    }
    findGroup(c, group);
    return r;
}

} // namespace

// The public commands: each journalled as itself, a few bytes that replay through the same
// function; the songs' play settings and places in sets follow them.
namespace {

enum Command : char { kRename = 'r', kDelete = 'd', kMerge = 'm', kMove = 'v' };

} // namespace

RenameResult RenameGroup(store::Catalogue& c, const std::string& group, const std::string& newName)
{
    store::JournalledCommand change(c, {kRename, {group, newName}});
    RenameResult r = renameGroupTables(c, group, newName);
    if (r.refusal != Refusal::None || r.to == r.from) {
        change.Cancel();
        return r;
    }
    c.Play().RenameGroup(r.from, r.to);
    c.Sets().RenameGroup(r.from, r.to);
    return r;
}

DeleteResult DeleteGroup(store::Catalogue& c, const std::string& group)
{
    store::JournalledCommand change(c, {kDelete, {group}});
    DeleteResult r = deleteGroupTables(c, group);
    if (r.refusal != Refusal::None) {
        change.Cancel();
        return r;
    }
    c.Play().DropGroup(r.group);
    c.Sets().DropGroup(r.group);
    return r;
}

MergeResult MergeGroups(store::Catalogue& c, const std::string& group, const std::string& into)
{
    store::JournalledCommand change(c, {kMerge, {group, into}});
    MergeResult r = mergeGroupsTables(c, group, into);
    if (r.refusal != Refusal::None) {
        change.Cancel();
        return r;
    }
    // Each moved song's settings and places go to it under its new title, never to a song the
    // target held already under the old one.
    std::vector<std::pair<std::string, std::string>> titles;
    titles.reserve(r.moved.size() + r.dropped.size());
    for (const MovedTitle& m : r.moved)
        titles.emplace_back(m.from, m.to);
    c.Play().MoveSongs(r.from, r.into, titles);
    // A song the target holds already with the same text: its places in sets go to the target's
    // copy, whose play settings stay.
    for (const std::string& title : r.dropped)
        titles.emplace_back(title, title);
    c.Sets().MoveSongs(r.from, r.into, titles);
    c.Play().DropGroup(r.from);
    c.Sets().DropGroup(r.from);
    return r;
}

MoveResult MoveSong(store::Catalogue& c, const std::string& group, const std::string& title, const std::string& into)
{
    store::JournalledCommand change(c, {kMove, {group, title, into}});
    MoveResult r = moveSongTables(c, group, title, into);
    if (r.refusal != Refusal::None) {
        change.Cancel();
        return r;
    }
    c.Play().MoveSong(r.from, r.title, r.into);
    c.Sets().MoveSong(r.from, r.title, r.into);
    return r;
}

bool ReplayCommand(store::Catalogue& c, const store::JournalCommand& command)
{
    const std::vector<std::string>& a = command.args;
    switch (command.kind) {
    case kRename:
        return a.size() == 2 && RenameGroup(c, a[0], a[1]).refusal == Refusal::None;
    case kDelete:
        return a.size() == 1 && DeleteGroup(c, a[0]).refusal == Refusal::None;
    case kMerge:
        return a.size() == 2 && MergeGroups(c, a[0], a[1]).refusal == Refusal::None;
    case kMove:
        return a.size() == 3 && MoveSong(c, a[0], a[1], a[2]).refusal == Refusal::None;
    default:
        return false;
    }
}

} // namespace edit
