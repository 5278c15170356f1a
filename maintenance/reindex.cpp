#include "maintenance/reindex.h"

#include "song/codepage.h"
#include "store/datapacket.h"

#include <functional>
#include <utility>
#include <vector>

namespace maint {

std::string ReindexLabel(const std::string& fileName)
{
    return song::Utf8ToCp1251("Реиндексация ") + fileName;
}

namespace {

// True when `source` has exactly the fields of `fresh`, in its order: a copy would then change no
// value but one longer than its field allows.
bool sameFields(const store::TClientDataSet& source, const store::TClientDataSet& fresh)
{
    if (source.FieldCount() != fresh.FieldCount())
        return false;
    for (int i = 0; i < fresh.FieldCount(); ++i) {
        const store::FieldDef& a = source.FieldAt(i);
        const store::FieldDef& b = fresh.FieldAt(i);
        if (a.name != b.name || a.type != b.type || a.type == store::FieldType::Other
            || (a.type == store::FieldType::String && a.size != b.size))
            return false;
    }
    return true;
}

// Walks the records as the copy would, telling the progress; false at the first value longer than
// its field allows.
bool allValuesFit(const store::TClientDataSet& source, int count, const Progress& progress)
{
    std::vector<std::pair<size_t, size_t>> widths; // field, width
    for (int f = 0; f < source.FieldCount(); ++f)
        if (source.FieldAt(f).type == store::FieldType::String && source.FieldAt(f).size > 0)
            widths.emplace_back(static_cast<size_t>(f), static_cast<size_t>(source.FieldAt(f).size));
    for (int i = 0; i < count; ++i) {
        const std::vector<std::string>& values = source.ShownRecordValues(i);
        for (const auto& [field, width] : widths)
            if (field < values.size() && values[field].size() > width)
                return false;
        progress.progress(1, i + 1);
        progress.paint();
    }
    return true;
}

void copyPass(store::TClientDataSet& source, const std::string& path, const std::string& fileName,
              void (*define)(store::TClientDataSet&), bool unlinkForCopy, const Progress& progress)
{
    store::TClientDataSet fresh;
    define(fresh);
    fresh.CreateDataSet();
    if (unlinkForCopy) {
        source.Close();
        source.SetMasterFields("");
        source.Open();
    }
    const int count = source.RecordCount();
    progress.max(1, count);
    source.First();
    progress.label(ReindexLabel(fileName));

    // A table replaced by its copy, whose copy would hold exactly its records, is itself written
    // in the order it shows instead: nothing is copied, and afterwards it already knows the file.
    if (unlinkForCopy && sameFields(source, fresh) && allValuesFit(source, count, progress)) {
        source.SaveInShownOrder(path);
        source.Close();
        source.SetMasterFields("Groop");
        source.Open();
        progress.progress(1, 0);
        return;
    }

    std::vector<int> from;
    for (int i = 0; i < fresh.FieldCount(); ++i)
        from.push_back(source.FieldByName(fresh.FieldAt(i).name).Index());
    int done = 0;
    try {
        while (!source.Eof()) {
            fresh.Insert();
            for (size_t i = 0; i < from.size(); ++i) {
                const store::TField field = fresh.Fields(static_cast<int>(i));
                // A table that is replaced by its copy lends its values instead of copying them.
                if (unlinkForCopy)
                    field.TakeFrom(source.Fields(from[i]));
                else
                    field.SetAsString(source.Fields(from[i]).AsString());
            }
            fresh.SetForeignAttributes(source.ForeignAttributes()); // a foreign writer's, kept
            fresh.Post();
            source.Next();
            progress.progress(1, ++done);
            progress.paint();
        }
        // The engine writes beside the file and renames over it only once the content is complete.
        fresh.SaveToFile(path);
    } catch (...) {
        if (unlinkForCopy)
            source.GiveBackTakenValues(fresh, from);
        throw;
    }
    if (unlinkForCopy) {
        source.Close();
        source.SetMasterFields("Groop");
        // Opened with the records just written, which are what the file holds: no reading back.
        source.TakeSavedRecords(fresh);
        source.Open();
    }
    progress.progress(1, 0);
}

// Links a detail table again after a failed pass, reopening it if the failure left it closed.
void relink(store::TClientDataSet& detail)
{
    try {
        detail.SetMasterFields("Groop");
        detail.SetIndexFieldNames("Groop");
        if (!detail.Active())
            detail.Open();
    } catch (const store::EngineError&) {
        // The first failure is the one reported.
    }
}

} // namespace

void Reindex(store::Catalogue& catalogue, const std::string& currentGroup, const Progress& progress)
{
    // The three old files are freed once all three new ones are written.
    const store::ReleaseBatch together;
    try {
        copyPass(catalogue.ClientDataSet2, catalogue.SongsPath(), store::kSongsFile, store::DefineSongFields, true,
                 progress);
        copyPass(catalogue.ClientDataSet1, catalogue.GroupsPath(), store::kGroupsFile, store::DefineGroupFields,
                 false, progress);
        copyPass(catalogue.ClientDataSet3, catalogue.AlbumsPath(), store::kAlbumsFile, store::DefineAlbumFields,
                 true, progress);
    } catch (const store::EngineError&) {
        relink(catalogue.ClientDataSet2);
        relink(catalogue.ClientDataSet3);
        try {
            if (currentGroup != "no" && catalogue.ClientDataSet1.Active())
                catalogue.LocateGroup(currentGroup);
        } catch (const store::EngineError&) {
        }
        throw;
    }
    if (currentGroup != "no")
        catalogue.LocateGroup(currentGroup);
}

} // namespace maint
