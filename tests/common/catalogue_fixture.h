/*
 * Builds small table files for tests through the store's own dataset class, so they have the
 * layout the program reads. Each Write function defines one table's fields, creates the empty set,
 * inserts and posts one record per row with every text converted from UTF-8 to code page 1251, and
 * saves to the path. ReadRows opens such a file and turns each record back into one UTF-8 line, so
 * a test can compare contents after the program has changed them.
 */
#pragma once
// Writes small catalogues for tests, from UTF-8 texts, through the engine itself.

#include "store/catalogue.h"
#include "song/codepage.h"

#include <string>
#include <vector>

struct SongRow {
    std::string group, title, album, style, year, text;
};
struct AlbumRow {
    std::string group, album, year;
};

// Tables hold code page 1251 bytes while the tests write UTF-8 literals; ReadRows undoes this with
// Cp1251ToUtf8.
inline std::string cp(const std::string& utf8) { return song::Utf8ToCp1251(utf8); }

inline void WriteGroups(const std::string& path, const std::vector<std::string>& groups)
{
    store::TClientDataSet t;
    store::DefineGroupFields(t);
    t.CreateDataSet();
    for (const std::string& g : groups) {
        t.Insert();
        t.FieldByName("Groop").SetAsString(cp(g));
        t.Post();
    }
    // An empty list writes no records, but the file is still saved.
    t.SaveToFile(path);
}

inline void WriteSongs(const std::string& path, const std::vector<SongRow>& songs)
{
    store::TClientDataSet t;
    store::DefineSongFields(t);
    t.CreateDataSet();
    for (const SongRow& s : songs) {
        t.Insert();
        t.FieldByName("Groop").SetAsString(cp(s.group));
        t.FieldByName("Soong").SetAsString(cp(s.title));
        t.FieldByName("Alboom").SetAsString(cp(s.album));
        t.FieldByName("Style").SetAsString(cp(s.style));
        t.FieldByName("Year").SetAsString(cp(s.year));
        t.FieldByName("Text").SetAsString(cp(s.text));
        t.Post();
    }
    t.SaveToFile(path);
}

inline void WriteAlbums(const std::string& path, const std::vector<AlbumRow>& albums)
{
    store::TClientDataSet t;
    store::DefineAlbumFields(t);
    t.CreateDataSet();
    for (const AlbumRow& a : albums) {
        t.Insert();
        t.FieldByName("Groop").SetAsString(cp(a.group));
        t.FieldByName("Alboom").SetAsString(cp(a.album));
        t.FieldByName("Year").SetAsString(cp(a.year));
        t.Post();
    }
    t.SaveToFile(path);
}

// Every record of a table file, each as its field values joined by '|', in UTF-8.
inline std::vector<std::string> ReadRows(const std::string& path)
{
    store::TClientDataSet t;
    t.SetFileName(path);
    t.Open();
    std::vector<std::string> out;
    // The separator goes only before the second and later fields, so field values "a", "" and "c"
    // give "a||c"; a '|' inside a value is not escaped.
    for (t.First(); !t.Eof(); t.Next()) {
        std::string row;
        for (int i = 0; i < t.FieldCount(); ++i)
            row += (i ? "|" : "") + song::Cp1251ToUtf8(t.Fields(i).AsString());
        out.push_back(row);
    }
    return out;
}
