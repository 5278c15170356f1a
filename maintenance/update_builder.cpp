/*
 * Builds update files from the songs table. Each entry of the list, a group and a title joined by
 * '-', is looked up without regard to case among the songs, and the matching song's values go into
 * the update table, which is then saved under the chosen name. SongFinder indexes the songs once
 * per write, so each lookup costs one hash probe instead of a scan. writeNewFile and
 * addToExistingFile advance the `handled` index that WriteUpdate owns, and on failure WriteUpdate
 * drops exactly the entries already handled from the list. The update table is reset before and
 * after each write, on failure too.
 */
#include "maintenance/update_builder.h"

#include "maintenance/update_file.h"
#include "song/codepage.h"
#include "song/record.h"

#include <strings.h>
#include <unordered_map>
#include <unordered_set>

namespace maint {

// Joins without spaces: group "G" and title "T" give "G-T". The reserve makes the single
// allocation.
std::string SongEntry(const std::string& group, const std::string& title)
{
    std::string s;
    s.reserve(group.size() + 1 + title.size());
    s += group;
    s += '-';
    s += title;
    return s;
}

// Field positions are resolved once, then one entry is made per record in table order. The walk
// leaves the cursor at Eof.
std::vector<std::string> SongEntries(store::TClientDataSet& songs)
{
    std::vector<std::string> out;
    out.reserve(static_cast<size_t>(songs.RecordCount()));
    const int g = songs.FieldByName("Groop").Index();
    const int s = songs.FieldByName("Soong").Index();
    for (songs.First(); !songs.Eof(); songs.Next())
        out.push_back(SongEntry(songs.Fields(g).AsString(), songs.Fields(s).AsString()));
    return out;
}

namespace {

// The songs table seen through its first record per upper-cased entry. Values point into the
// engine's stored records, which stay in place while the table is only read.
class SongFinder {
public:
    explicit SongFinder(store::TClientDataSet& songs)
    {
        const int fields = songs.FieldCount();
        for (int i = 0; i < fields; ++i)
            names_.push_back(songs.FieldAt(i).name);
        const int g = songs.FieldByName("Groop").Index();
        const int s = songs.FieldByName("Soong").Index();
        int position = 0;
        // position counts records from zero, so the first record gets 0 and a song not found is
        // shown as RecordCount.
        for (songs.First(); !songs.Eof(); songs.Next(), ++position) {
            Song song;
            song.position = position;
            // One pointer per field, in field order, so values[i] pairs with names_[i] in valueOf
            // and in the field copy.
            for (int i = 0; i < fields; ++i)
                song.values.push_back(&songs.Fields(i).AsString());
            // try_emplace keeps only the first record for each upper-cased entry. A later "g-t"
            // under the same key as "G-T" is dropped, so find returns the earliest match.
            first_.try_emplace(song::UpperText(SongEntry(*song.values[g], *song.values[s])), std::move(song));
        }
    }

    struct Song {
        int position = 0; // records a literal search passes before reaching it
        std::vector<const std::string*> values;
    };

    const Song* find(const std::string& entry) const
    {
        // Upper-cases the query the same way as the keys, so "g-t" finds "G-T". Returns nullptr
        // when no record has the entry.
        auto it = first_.find(song::UpperText(entry));
        return it == first_.end() ? nullptr : &it->second;
    }

    const std::vector<std::string>& names() const { return names_; }

private:
    std::vector<std::string> names_;
    std::unordered_map<std::string, Song> first_;
};

// Field names match without regard to case, taking the first match in field order. A name the
// songs table lacks throws EngineError, and WriteUpdate then trims the list.
const std::string& valueOf(const SongFinder& finder, const SongFinder::Song& song, const char* name)
{
    for (size_t i = 0; i < finder.names().size(); ++i)
        if (strcasecmp(finder.names()[i].c_str(), name) == 0)
            return *song.values[i];
    throw store::EngineError(std::string("Field '") + name + "' not found");
}

// handled is advanced by the loop header. If a lookup or Post throws, it still indexes the failing
// entry, so WriteUpdate removes only the entries before it.
void writeNewFile(store::TClientDataSet& songs, store::TClientDataSet& update, const std::string& fileName,
                  std::vector<std::string>& list, size_t& handled, const Progress& progress)
{
    DefineUpdateFields(update);
    update.CreateDataSet();
    progress.max(1, static_cast<int>(list.size()));
    progress.max(2, songs.RecordCount());
    const SongFinder finder(songs);
    // These five values are stored upper-cased; Text is copied as it is.
    static const char* const kUpper[] = {"Groop", "Soong", "Alboom", "Style", "Year"};
    for (; handled < list.size(); ++handled) {
        const SongFinder::Song* song = finder.find(list[handled]);
        // Gauge 2 shows how far a search would have gone: the song's position, or the whole table
        // when the entry names no song. It drops back to 0 after each entry.
        progress.progress(2, song ? song->position : songs.RecordCount());
        if (song) {
            update.Insert();
            for (const char* name : kUpper)
                update.FieldByName(name).SetAsString(song::UpperText(valueOf(finder, *song, name)));
            update.FieldByName("Text").SetAsString(valueOf(finder, *song, "Text"));
            update.Post();
        }
        progress.progress(1, static_cast<int>(handled + 1));
        progress.progress(2, 0);
        progress.paint();
    }
    // Reached only after every entry. The table is bound to no file here, so a failure before this
    // line writes nothing.
    update.SaveToFile(fileName);
}

// Returns W, the number of records added. Binding and opening loads the file's existing records
// before any entry is checked.
int addToExistingFile(store::TClientDataSet& songs, store::TClientDataSet& update, const std::string& fileName,
                      std::vector<std::string>& list, size_t& handled, const Progress& progress)
{
    update.SetFileName(fileName);
    update.Open();
    int written = 0;
    progress.max(1, static_cast<int>(list.size()));
    progress.max(2, songs.RecordCount());
    // With an empty list nothing is looked up, but the file is still saved back.
    if (!list.empty()) {
        const SongFinder finder(songs);
        // Upper-cased entries of the update table's records; looked up only once a record exists,
        // which is when a scan would first read Groop and Soong.
        std::unordered_set<std::string> present;
        auto entryOfCurrent = [&update]() {
            return song::UpperText(
                SongEntry(update.FieldByName("Groop").AsString(), update.FieldByName("Soong").AsString()));
        };
        for (update.First(); !update.Eof(); update.Next())
            present.insert(entryOfCurrent());
        for (; handled < list.size(); ++handled) {
            const std::string& entry = list[handled];
            if (update.RecordCount() > 0) {
                // A record copied without Groop or Soong still fails the next scan, as it would.
                update.FieldByName("Groop");
                update.FieldByName("Soong");
            }
            // Entries already in the file, or added earlier in this call, are skipped, so a list
            // holding "G-T" twice adds it once.
            if (!present.contains(song::UpperText(entry))) {
                const SongFinder::Song* song = finder.find(entry);
                progress.progress(2, song ? song->position : songs.RecordCount());
                if (song) {
                    update.Insert();
                    // Field copy: every non-null field, into the field of the same name. Null is
                    // skipped; every field of an open table can be changed.
                    for (size_t i = 0; i < finder.names().size(); ++i)
                        if (!song->values[i]->empty())
                            update.FieldByName(finder.names()[i]).SetAsString(*song->values[i]);
                    update.Post();
                    // entryOfCurrent reads both key fields, so it is called only when the update
                    // table has them.
                    if (update.FindField(song::kGroupField.name) >= 0 && update.FindField(song::kTitleField.name) >= 0)
                        present.insert(entryOfCurrent());
                    ++written;
                }
            }
            progress.progress(1, static_cast<int>(handled + 1));
            progress.progress(2, 0);
            progress.paint();
        }
    }
    progress.progress(1, 0);
    update.SaveToFile(fileName);
    return written;
}

} // namespace

WriteResult WriteUpdate(store::TClientDataSet& songs, store::TClientDataSet& update, const std::string& fileName,
                        std::vector<std::string>& updateList, const Progress& progress)
{
    WriteResult result;
    // An empty name returns before any reset, leaving the table and the list untouched.
    if (fileName.empty()) {
        result.message = NoFileChosenText();
        return result;
    }
    ResetUpdateTable(update);
    size_t handled = 0;
    try {
        if (!FileExists(fileName)) {
            result.kind = WriteResult::Kind::NewFile;
            writeNewFile(songs, update, fileName, updateList, handled, progress);
        } else {
            result.kind = WriteResult::Kind::ExistingFile;
            // N is taken before the list is trimmed.
            result.entries = static_cast<int>(updateList.size());
            result.written = addToExistingFile(songs, update, fileName, updateList, handled, progress);
            result.message = song::Utf8ToCp1251("Сохранено: ") + std::to_string(result.written) +
                             song::Utf8ToCp1251(" из ") + std::to_string(result.entries) +
                             song::Utf8ToCp1251(" записей.");
        }
    } catch (...) {
        // The failing entry and the entries after it stay in the list; the ones already handled
        // are removed.
        updateList.erase(updateList.begin(), updateList.begin() + static_cast<long>(handled));
        ResetUpdateTable(update);
        throw;
    }
    // On success every entry counts as handled.
    updateList.clear();
    ResetUpdateTable(update);
    return result;
}

} // namespace maint
