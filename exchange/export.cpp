#include "exchange/export.h"

#include "exchange/chordpro.h"
#include "exchange/song_xml.h"
#include "song/codepage.h"
#include "song/record.h"
#include "store/catalogue.h"
#include "store/datapacket.h"
#include "store/dataset.h"

#include <filesystem>
#include <set>

namespace exchange {

std::string TextFileBytes(std::string_view text) { return song::Cp1251ToUtf8(text); }

std::string ChordProFileBytes(const song::Song& song)
{
    return song::Cp1251ToUtf8(WriteChordPro(song.group, song.title, song.album, song.year, song.text));
}

std::vector<song::Song> GroupSongs(store::TClientDataSet& songs, const std::string& group)
{
    std::vector<song::Song> out;
    const store::SongFields fields(songs);
    const int g = fields[0];
    for (songs.First(); !songs.Eof(); songs.Next())
        if (songs.Fields(g).AsString() == group)
            out.push_back(fields.Read(songs));
    return out;
}

std::vector<std::string> SongFileNames(const std::vector<song::Song>& songs, const std::string& extension)
{
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const song::Song& song : songs) {
        const std::string stem = song::Cp1251ToUtf8(song::FileStem(song.title));
        std::string name = stem + extension;
        for (int n = 2; taken.contains(name); ++n)
            name = stem + " (" + std::to_string(n) + ")" + extension;
        taken.insert(name);
        names.push_back(name);
    }
    return names;
}

std::string FormatExtension(SongFormat format)
{
    switch (format) {
    case SongFormat::Text: return std::string(song::kTextExtension);
    case SongFormat::ChordPro: return std::string(song::kChordProExtension);
    case SongFormat::OpenLyrics: return ".xml";
    }
    return {};
}

std::string SongFileBytes(const song::Song& song, SongFormat format)
{
    switch (format) {
    case SongFormat::Text: return TextFileBytes(song.text);
    case SongFormat::ChordPro: return ChordProFileBytes(song);
    case SongFormat::OpenLyrics: return OpenLyricsFileBytes(song);
    }
    return {};
}

void ExportSong(const std::string& path, const song::Song& song, SongFormat format)
{
    store::WriteFileAtomically(path, SongFileBytes(song, format));
}

void ExportSongs(const std::string& folder, const std::vector<song::Song>& songs, SongFormat format)
{
    const std::vector<std::string> names = SongFileNames(songs, FormatExtension(format));
    for (size_t i = 0; i < songs.size(); ++i)
        ExportSong((std::filesystem::path(folder) / names[i]).string(), songs[i], format);
}

} // namespace exchange
