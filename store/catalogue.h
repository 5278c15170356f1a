#pragma once
// The three catalogue tables, their data sources and files.

#include "song/record.h"
#include "store/dataset.h"
#include "store/play_settings.h"
#include "store/play_view.h"
#include "store/set_list.h"

#include <array>
#include <memory>
#include <string>

namespace store {

class Journal;

inline constexpr const char* kGroupsFile = "Groop.xml";
inline constexpr const char* kSongsFile = "Soong.xml";
inline constexpr const char* kAlbumsFile = "AlboomList.xml";
inline constexpr const char* kGroupIndex = "GroopIndex";

// The mode new files of the catalogue in `appDir` take (the journal, the side files): its songs
// file's, so that nobody the catalogue keeps out reads a song from them; 0600 without one.
unsigned CatalogueFileMode(const std::string& appDir);

// Defines the fields of each catalogue table on an empty table.
void DefineGroupFields(TClientDataSet& table);
void DefineSongFields(TClientDataSet& table);
void DefineAlbumFields(TClientDataSet& table);

// Where a songs table (or an update file) keeps each field of a song, looked up once, so that a
// whole song is read from or written to the current record in one call.
class SongFields {
public:
    explicit SongFields(TClientDataSet& table);
    // The current record as a song.
    song::Song Read(TClientDataSet& table) const;
    // A record's values (in the table's field order) as a song.
    song::Song Read(const std::vector<std::string>& values) const;
    // Sets every field of the current record (in insert or edit state) from the song.
    void Write(TClientDataSet& table, const song::Song& s) const;
    // The field index of song::kSongFields[i].
    int operator[](size_t i) const { return index_[i]; }

private:
    std::array<int, song::kSongFields.size()> index_{};
};

// The catalogue held by the main window: groups (master), songs and albums (details).
struct Catalogue {
    Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;
    // Closes the tables, writing each one that holds changes; errors are left to CloseTables.
    virtual ~Catalogue();

    TClientDataSet ClientDataSet1; // groups
    TClientDataSet ClientDataSet2; // songs
    TClientDataSet ClientDataSet3; // albums
    TDataSource DataSource1{&ClientDataSet1};
    TDataSource DataSource2{&ClientDataSet2};
    TDataSource DataSource3{&ClientDataSet3};
    // Folder of the catalogue files, ending with a separator.
    std::string AppDir;

    std::string GroupsPath() const { return AppDir + kGroupsFile; }
    std::string SongsPath() const { return AppDir + kSongsFile; }
    std::string AlbumsPath() const { return AppDir + kAlbumsFile; }

    // Opens each table from its file, or creates the file empty first when it is missing.
    void OpenGroups();
    void OpenAlbums();
    void OpenSongs();
    // Closes and reopens the three tables with the songs and albums linked to the groups.
    void LinkTables();
    // Closes and reopens the three tables with the link lifted: details hold every record.
    void UnlinkTables();
    // Closes groups, songs, albums, writing the changed ones together: all beside their files
    // first, then renamed. On a failure none is renamed, the tables stay open, and it throws.
    void CloseTables();
    // Moves the groups table to the first group named `name`, stopping at its end.
    void LocateGroup(const std::string& name);

    // How each song was last played, from PlaySettings.xml beside the tables; written with them by
    // CloseTables when it holds changes.
    PlaySettings& Play();
    // How the playing view was last left, from PlayView.xml beside the tables; written with them.
    PlayView& View();
    // The sets, favourites and recent songs, from SetList.xml beside the tables; written with them
    // by CloseTables when they hold changes.
    SetList& Sets();
    // The journal of the changes since the files were last written, once started.
    std::unique_ptr<Journal> journal;
    // Starts the journal over the open tables, which equal their files. When its file cannot be
    // made, journal->Problem() says why and every change tries again.
    void StartJournal();
    // A clean end, once CloseTables has written the files: the journal goes.
    void EndJournal();

private:
    PlaySettings play_;
    SetList sets_;
    PlayView view_;
};

} // namespace store
