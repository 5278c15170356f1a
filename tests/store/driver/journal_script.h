#pragma once
// A scripted series of changes made through the calls the windows make, the same for the driver
// that is killed while making them and for the test that checks what a restart finds.

#include "store/catalogue.h"
#include "store/journal.h"

#include <string>
#include <vector>

namespace journal_script {

inline constexpr const char* kGroup = "\xCA\xC8\xCD\xCE"; // КИНО in 1251

// The catalogue the script starts from: one group, three songs.
inline void WriteStart(const std::string& dir)
{
    store::TClientDataSet g, s, a;
    store::DefineGroupFields(g);
    g.CreateDataSet();
    g.Insert();
    g.FieldByName("Groop").SetAsString(kGroup);
    g.Post();
    g.SaveToFile(dir + store::kGroupsFile);
    store::DefineSongFields(s);
    s.CreateDataSet();
    for (int i = 0; i < 3; ++i) {
        s.Insert();
        s.FieldByName("Groop").SetAsString(kGroup);
        s.FieldByName("Soong").SetAsString("START " + std::to_string(i));
        s.FieldByName("Text").SetAsString("Am\r\nline " + std::to_string(i) + "\r\n");
        s.Post();
    }
    s.SaveToFile(dir + store::kSongsFile);
    store::DefineAlbumFields(a);
    a.CreateDataSet();
    a.SaveToFile(dir + store::kAlbumsFile);
}

inline void insertSong(store::Catalogue& c, const std::string& title, const std::string& text)
{
    store::TClientDataSet& s = c.ClientDataSet2;
    s.Insert();
    s.FieldByName("Groop").SetAsString(kGroup);
    s.FieldByName("Soong").SetAsString(title);
    s.FieldByName("Text").SetAsString(text);
    s.Post();
}

// Change `i` of the series, on linked tables: a new group, a new song, a song's text applied, a
// deletion, now and then several records as one change (as an install makes them), a set made, a
// song added to it, a song's capo set.
inline void Apply(store::Catalogue& c, int i)
{
    const std::string n = std::to_string(i);
    switch (i % 8) {
    case 5:
        c.Sets().Create("SET " + n);
        break;
    case 6:
        c.Sets().Add("SET " + std::to_string(i - 1), {kGroup, "START " + std::to_string(i % 3)});
        break;
    case 7:
        c.Play().Set(kGroup, "START " + std::to_string(i % 3), store::PlayState{0, 1 + i % 7, 4, 18});
        break;
    case 0:
        c.ClientDataSet1.Insert();
        c.ClientDataSet1.FieldByName("Groop").SetAsString("GROUP " + n);
        c.ClientDataSet1.Post();
        break;
    case 1:
        c.LocateGroup(kGroup);
        insertSong(c, "SONG " + n, "C\r\ntext " + n + "\r\n");
        break;
    case 2:
        c.LocateGroup(kGroup);
        c.ClientDataSet2.First();
        c.ClientDataSet2.Edit();
        c.ClientDataSet2.FieldByName("Text").SetAsString("Em\r\nedited " + n + "\r\n");
        c.ClientDataSet2.Post();
        break;
    case 3:
        c.LocateGroup(kGroup);
        c.ClientDataSet2.Last();
        c.ClientDataSet2.Delete();
        break;
    case 4: {
        const store::JournalledChange change(c);
        c.LocateGroup(kGroup);
        insertSong(c, "INSTALLED A " + n, "D\r\n");
        insertSong(c, "INSTALLED B " + n, "G\r\n");
        c.ClientDataSet3.Insert();
        c.ClientDataSet3.FieldByName("Groop").SetAsString(kGroup);
        c.ClientDataSet3.FieldByName("Alboom").SetAsString("ALBUM " + n);
        c.ClientDataSet3.Post();
        break;
    }
    }
}

// Every record of the three tables in the order they keep, each as its values joined, then the
// sets with their songs and the play settings of the script's songs.
inline std::vector<std::string> State(store::Catalogue& c)
{
    std::vector<std::string> out;
    for (const store::TClientDataSet* t : {&c.ClientDataSet1, &c.ClientDataSet2, &c.ClientDataSet3}) {
        out.push_back("--");
        for (int r = 0; r < t->AllRecordCount(); ++r) {
            std::string row;
            for (const std::string& v : t->AllRecordValues(r))
                row += v + "|";
            out.push_back(row);
        }
    }
    out.push_back("-- sets");
    for (const std::string& name : c.Sets().Names()) {
        std::string row = name + ":";
        for (const store::SetSong& song : c.Sets().Find(name)->songs)
            row += " " + song.title;
        out.push_back(row);
    }
    out.push_back("-- capo");
    for (int i = 0; i < 3; ++i)
        if (const auto state = c.Play().Find(kGroup, "START " + std::to_string(i)))
            out.push_back(std::to_string(i) + ": " + std::to_string(state->capo));
    return out;
}

} // namespace journal_script
