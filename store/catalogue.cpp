#include "store/catalogue.h"

#include "song/record.h"
#include "store/datapacket.h"
#include "store/journal.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace store {

namespace {

// Anything of that name, a link to a missing file included: only a name that is free is created.
bool fileExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The start-up branch shared by the three tables: open the file, or create it empty first.
template <typename Define>
void openOrCreate(TClientDataSet& table, const std::string& path, Define define, bool withGroupIndex)
{
    // A file without one of the catalogue's fields would lose that field's values at its next save.
    TClientDataSet shape;
    define(shape);
    std::vector<std::string> required;
    for (int i = 0; i < shape.FieldDefCount(); ++i)
        required.push_back(shape.FieldDefAt(i).name);
    table.SetRequiredFields(required);
    if (fileExists(path)) {
        table.SetFileName(path);
        if (withGroupIndex)
            table.AddIndexDef(kGroupIndex, "Groop", true, true);
        table.Open();
        return;
    }
    EngineError* failure = nullptr;
    EngineError created("");
    try {
        table.Close();
        define(table);
        table.CreateDataSet();
    } catch (const EngineError& e) {
        created = e;
        failure = &created;
    }
    // The file is written even when creation failed, so the next start finds it.
    table.SaveToFile(path);
    table.SetFileName(path);
    if (withGroupIndex)
        table.AddIndexDef(kGroupIndex, "Groop", true, true);
    table.Open();
    if (failure)
        throw *failure;
}

} // namespace

namespace {

template <size_t N>
void defineFields(TClientDataSet& t, const std::array<song::Field, N>& fields)
{
    t.ClearFieldDefs();
    for (const song::Field& f : fields)
        t.AddFieldDef(std::string(f.name), f.kind == song::FieldKind::Memo ? FieldType::Memo : FieldType::String,
                      f.width);
}

} // namespace

unsigned CatalogueFileMode(const std::string& appDir)
{
    struct stat st;
    for (const char* name : {kSongsFile, kGroupsFile})
        if (::stat((appDir + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return st.st_mode & 0666;
    return 0600;
}

void DefineGroupFields(TClientDataSet& t) { defineFields(t, song::kGroupFields); }

void DefineSongFields(TClientDataSet& t) { defineFields(t, song::kSongFields); }

void DefineAlbumFields(TClientDataSet& t) { defineFields(t, song::kAlbumFields); }

SongFields::SongFields(TClientDataSet& table)
{
    for (size_t i = 0; i < song::kSongFields.size(); ++i)
        index_[i] = table.FieldByName(song::kSongFields[i].name).Index();
}

song::Song SongFields::Read(TClientDataSet& table) const
{
    song::Song s;
    for (size_t i = 0; i < index_.size(); ++i)
        s.*song::kSongMembers[i] = table.Fields(index_[i]).AsString();
    return s;
}

song::Song SongFields::Read(const std::vector<std::string>& values) const
{
    song::Song s;
    for (size_t i = 0; i < index_.size(); ++i)
        s.*song::kSongMembers[i] = values.at(static_cast<size_t>(index_[i]));
    return s;
}

void SongFields::Write(TClientDataSet& table, const song::Song& s) const
{
    for (size_t i = 0; i < index_.size(); ++i)
        table.Fields(index_[i]).SetAsString(s.*song::kSongMembers[i]);
}

Catalogue::Catalogue()
{
    ClientDataSet2.SetMasterSource(&DataSource1);
    ClientDataSet3.SetMasterSource(&DataSource1);
}

Catalogue::~Catalogue()
{
    try {
        CloseTables();
    } catch (const EngineError&) {
        // Whoever owns the catalogue reports write failures by calling CloseTables itself first.
    }
    journal.reset(); // the file stays unless EndJournal removed it: an unclean end
}

void Catalogue::StartJournal()
{
    journal.reset();
    journal = std::make_unique<Journal>(*this);
}

void Catalogue::EndJournal()
{
    if (journal)
        journal->Remove();
    journal.reset();
}

void Catalogue::OpenGroups() { openOrCreate(ClientDataSet1, GroupsPath(), DefineGroupFields, true); }
void Catalogue::OpenAlbums() { openOrCreate(ClientDataSet3, AlbumsPath(), DefineAlbumFields, false); }
void Catalogue::OpenSongs() { openOrCreate(ClientDataSet2, SongsPath(), DefineSongFields, false); }

void Catalogue::CloseTables()
{
    const ReleaseBatch together; // the files replaced are freed after the last is written
    // The files change together: each changed table is written beside its file first, and only
    // when all are written are they renamed. A failure leaves every file and table as it was.
    std::vector<std::pair<TClientDataSet*, std::unique_ptr<StagedFile>>> staged;
    for (TClientDataSet* t : {&ClientDataSet1, &ClientDataSet2, &ClientDataSet3})
        if (std::unique_ptr<StagedFile> file = t->StageSave())
            staged.emplace_back(t, std::move(file));
    // The side files are written only when something in them changed, before the renames, so
    // their failure changes no file.
    if (play_.HoldsChanges())
        play_.Save();
    if (sets_.HoldsChanges())
        sets_.Save();
    if (view_.HoldsChanges())
        view_.Save();
    for (auto& [table, file] : staged) {
        file->Commit();
        table->SavedStaged();
    }
    for (TClientDataSet* t : {&ClientDataSet1, &ClientDataSet2, &ClientDataSet3})
        t->Close();
}

void Catalogue::LinkTables()
{
    CloseTables();
    ClientDataSet2.SetMasterFields("Groop");
    ClientDataSet2.SetIndexFieldNames("Groop");
    ClientDataSet3.SetMasterFields("Groop");
    ClientDataSet3.SetIndexFieldNames("Groop");
    ClientDataSet1.Open();
    ClientDataSet2.Open();
    ClientDataSet3.Open();
}

void Catalogue::UnlinkTables()
{
    CloseTables();
    ClientDataSet2.SetMasterFields("");
    ClientDataSet2.SetIndexFieldNames("");
    ClientDataSet3.SetMasterFields("");
    ClientDataSet3.SetIndexFieldNames("");
    ClientDataSet1.Open();
    ClientDataSet2.Open();
    ClientDataSet3.Open();
}

PlaySettings& Catalogue::Play()
{
    if (play_.Path().empty())
        play_.SetPath(AppDir + kPlaySettingsFile);
    return play_;
}

PlayView& Catalogue::View()
{
    if (view_.Path().empty())
        view_.SetPath(AppDir + kPlayViewFile);
    return view_;
}

SetList& Catalogue::Sets()
{
    if (sets_.Path().empty())
        sets_.SetPath(AppDir + kSetListFile);
    return sets_;
}

void Catalogue::LocateGroup(const std::string& name)
{
    TClientDataSet& g = ClientDataSet1;
    g.First();
    while (!g.Eof() && g.FieldByName("Groop").AsString() != name)
        g.Next();
}

} // namespace store
