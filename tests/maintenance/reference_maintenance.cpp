/*
 * Holds the literal, record-by-record forms of installing an update and writing an update file,
 * against which the equivalence test checks the fast functions. InstallUpdate walks each update
 * record and rescans the whole groups, albums and songs tables for it. WriteUpdate either builds a
 * new update file from the songs that the list's entries name, or adds to an existing file the
 * entries it lacks. All scans move only through First, Eof and Next, so each one leaves its
 * table's cursor at the end.
 */
#include "reference_maintenance.h"

#include "maintenance/update_file.h"
#include "song/codepage.h"

namespace reference {

using store::TClientDataSet;

namespace {

std::string str(TClientDataSet& t, const char* field) { return t.FieldByName(field).AsString(); }

} // namespace

maint::InstallResult InstallUpdate(store::Catalogue& catalogue, TClientDataSet& update, const std::string& fileName)
{
    maint::InstallResult r;
    // With no file name, or no file at that path, nothing is read or written and only noFile is
    // set.
    if (fileName.empty() || !maint::FileExists(fileName)) {
        r.noFile = true;
        return r;
    }
    TClientDataSet& groups = catalogue.ClientDataSet1;
    TClientDataSet& songs = catalogue.ClientDataSet2;
    TClientDataSet& albums = catalogue.ClientDataSet3;
    for (update.First(); !update.Eof(); update.Next()) {
        bool match = false;
        // The scan does not stop at a match; group names are compared byte for byte, so "Ветер"
        // and "ВЕТЕР" are different groups.
        for (groups.First(); !groups.Eof(); groups.Next())
            if (str(groups, "Groop") == str(update, "Groop"))
                match = true;
        if (!match) {
            groups.Insert();
            groups.FieldByName("Groop").SetAsString(str(update, "Groop"));
            groups.Post();
        }
        match = false;
        for (albums.First(); !albums.Eof(); albums.Next())
            if (str(albums, "Groop") + str(albums, "Alboom") == str(update, "Groop") + str(update, "Alboom"))
                match = true;
        if (!match) {
            albums.Insert();
            albums.FieldByName("Groop").SetAsString(str(update, "Groop"));
            albums.FieldByName("Alboom").SetAsString(str(update, "Alboom"));
            albums.FieldByName("Year").SetAsString(str(update, "Year"));
            albums.Post();
        }
        std::string suffix;
        int n = 1;
        bool duplicate = false;
        songs.First();
        // A same-key song with other text advances the suffix and restarts the scan, so a suffix
        // is kept only once a full pass finds no same-key song with other text. Example: with
        // T/one and T VER.1/two, the record T/three goes to VER.1, then VER.2, and is then
        // inserted. Once duplicate is set it is never cleared.
        while (!songs.Eof()) {
            const bool sameKey = str(songs, "Groop") + str(songs, "Soong") ==
                                 str(update, "Groop") + str(update, "Soong") + suffix;
            if (sameKey && str(songs, "Text") == str(update, "Text")) {
                duplicate = true;
                songs.Next();
            } else if (sameKey) {
                suffix = " VER." + std::to_string(n++);
                songs.First();
            } else {
                songs.Next();
            }
        }
        if (duplicate) {
            ++r.skipped;
        } else {
            songs.Insert();
            songs.FieldByName("Groop").SetAsString(str(update, "Groop"));
            songs.FieldByName("Soong").SetAsString(str(update, "Soong") + suffix);
            for (const char* f : {"Alboom", "Style", "Year", "Text"})
                songs.FieldByName(f).SetAsString(str(update, f));
            songs.Post();
            ++r.installed;
        }
    }
    return r;
}

namespace {

// The song's key as "Group-Title", upper-cased, the same form the list entries take.
std::string upperEntry(TClientDataSet& t)
{
    return song::UpperText(str(t, "Groop") + "-" + str(t, "Soong"));
}

// Moves to the entry's song; false (at the end) when there is none.
bool findSong(TClientDataSet& songs, const std::string& entry)
{
    songs.First();
    // Both sides are upper-cased, so an entry matches regardless of its letter case.
    while (!songs.Eof() && upperEntry(songs) != song::UpperText(entry))
        songs.Next();
    return !songs.Eof();
}

} // namespace

maint::WriteResult WriteUpdate(TClientDataSet& songs, TClientDataSet& update, const std::string& fileName,
                               std::vector<std::string>& list)
{
    maint::WriteResult r;
    // With no name, only the message is set: kind stays default and the update table is not
    // touched.
    if (fileName.empty()) {
        r.message = maint::NoFileChosenText();
        return r;
    }
    // The update table is reset before the work, after it, and on any failure before rethrowing.
    maint::ResetUpdateTable(update);
    try {
        // A new file gets every found song with its fields upper-cased except Text; written and
        // entries keep their defaults and no message is set.
        if (!maint::FileExists(fileName)) {
            r.kind = maint::WriteResult::Kind::NewFile;
            maint::DefineUpdateFields(update);
            update.CreateDataSet();
            while (!list.empty()) {
                if (findSong(songs, list.front())) {
                    update.Insert();
                    for (const char* f : {"Groop", "Soong", "Alboom", "Style", "Year"})
                        update.FieldByName(f).SetAsString(song::UpperText(str(songs, f)));
                    update.FieldByName("Text").SetAsString(str(songs, "Text"));
                    update.Post();
                }
                list.erase(list.begin());
            }
            update.SaveToFile(fileName);
        } else {
            r.kind = maint::WriteResult::Kind::ExistingFile;
            update.SetFileName(fileName);
            update.Open();
            // Counted before the loop empties the list.
            r.entries = static_cast<int>(list.size());
            while (!list.empty()) {
                bool present = false;
                // Checks the file's records, including those added earlier in this loop, so
                // repeated entries are written once.
                for (update.First(); !update.Eof(); update.Next())
                    if (upperEntry(update) == song::UpperText(list.front()))
                        present = true;
                if (!present && findSong(songs, list.front())) {
                    update.Insert();
                    // Copies each non-null song field into the update field of the same name.
                    for (int i = 0; i < songs.FieldCount(); ++i)
                        if (!songs.Fields(i).IsNull())
                            update.FieldByName(songs.Fields(i).FieldName()).SetAsString(songs.Fields(i).AsString());
                    update.Post();
                    ++r.written;
                }
                list.erase(list.begin());
            }
            update.SaveToFile(fileName);
            // Both the message and its numbers are in code page 1251, e.g. "Сохранено: 2 из 3
            // записей.".
            r.message = song::Utf8ToCp1251("Сохранено: ") + std::to_string(r.written) + song::Utf8ToCp1251(" из ") +
                        std::to_string(r.entries) + song::Utf8ToCp1251(" записей.");
        }
    } catch (...) {
        maint::ResetUpdateTable(update);
        throw;
    }
    maint::ResetUpdateTable(update);
    return r;
}

} // namespace reference
