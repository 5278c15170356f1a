#include "exchange/export.h"

#include "exchange/chordpro.h"
#include "store/codepage.h"
#include "store/datapacket.h"
#include "store/dataset.h"

#include <filesystem>
#include <set>

namespace exchange {

std::string TextFileBytes(std::string_view text) { return store::Cp1251ToUtf8(text); }

std::string ChordProFileBytes(const maint::SongValues& song)
{
    return store::Cp1251ToUtf8(WriteChordPro(song.group, song.title, song.album, song.year, song.text));
}

std::vector<maint::SongValues> GroupSongs(store::TClientDataSet& songs, const std::string& group)
{
    std::vector<maint::SongValues> out;
    const int g = songs.FieldByName("Groop").Index();
    const int s = songs.FieldByName("Soong").Index();
    const int a = songs.FieldByName("Alboom").Index();
    const int y = songs.FieldByName("Style").Index();
    const int r = songs.FieldByName("Year").Index();
    const int t = songs.FieldByName("Text").Index();
    for (songs.First(); !songs.Eof(); songs.Next()) {
        if (songs.Fields(g).AsString() != group)
            continue;
        out.push_back({songs.Fields(g).AsString(), songs.Fields(s).AsString(), songs.Fields(a).AsString(),
                       songs.Fields(y).AsString(), songs.Fields(r).AsString(), songs.Fields(t).AsString()});
    }
    return out;
}

std::vector<std::string> SongFileNames(const std::vector<maint::SongValues>& songs, const std::string& extension)
{
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const maint::SongValues& song : songs) {
        std::string stem = song.title;
        for (char& c : stem)
            if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
                c = '_';
        if (stem.empty() || stem == "." || stem == "..")
            stem = "_" + stem;
        stem = store::Cp1251ToUtf8(stem);
        std::string name = stem + extension;
        for (int n = 2; taken.contains(name); ++n)
            name = stem + " (" + std::to_string(n) + ")" + extension;
        taken.insert(name);
        names.push_back(name);
    }
    return names;
}

void ExportSong(const std::string& path, const maint::SongValues& song, SongFormat format)
{
    store::WriteFileAtomically(path, format == SongFormat::Text ? TextFileBytes(song.text) : ChordProFileBytes(song));
}

void ExportSongs(const std::string& folder, const std::vector<maint::SongValues>& songs, SongFormat format)
{
    const std::vector<std::string> names = SongFileNames(songs, format == SongFormat::Text ? ".txt" : ".cho");
    for (size_t i = 0; i < songs.size(); ++i)
        ExportSong((std::filesystem::path(folder) / names[i]).string(), songs[i], format);
}

} // namespace exchange
