#include "maintenance/reindex.h"

#include "store/codepage.h"
#include "store/datapacket.h"

#include <functional>

namespace maint {

std::string ReindexLabel(const std::string& fileName)
{
    return store::Utf8ToCp1251("Реиндексация ") + fileName;
}

namespace {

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
