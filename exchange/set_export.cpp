/*
 * Gathers a set's songs from the catalogue's songs table and writes them out. SetSongs looks each
 * set entry up by its group and title and returns the songs in set order. The other functions take
 * that vector and index it in parallel. PlayedAsKept pairs each song with its stored shift and
 * capo. SetFileNames and ExportSetFolder write one numbered file per song, and SetTextFileBytes
 * joins every song into one text.
 */
#include "exchange/set_export.h"

#include "exchange/export.h"

#include "song/codepage.h"
#include "store/catalogue.h"
#include "store/datapacket.h"
#include "store/play_settings.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

namespace exchange {

std::vector<Played> PlayedAsKept(const std::vector<song::Song>& songs, store::PlaySettings& settings)
{
    std::vector<Played> out;
    out.reserve(songs.size());
    for (const song::Song& s : songs) {
        // A song the settings hold nothing for gets a default-constructed PlayState.
        const store::PlayState state = settings.Find(s.group, s.title).value_or(store::PlayState());
        out.push_back({state.shift, state.capo});
    }
    return out;
}

std::vector<song::Song> SetSongs(store::TClientDataSet& songs, const std::vector<store::SetSong>& set, int* missing)
{
    const store::SongFields fields(songs);
    // Group and title are joined with a newline into one key. A song named twice in the set shares
    // one entry, so it comes out twice.
    std::unordered_map<std::string, int> wanted; // "group\ntitle" -> record, -1 until found
    for (const store::SetSong& s : set)
        wanted.emplace(s.group + '\n' + s.title, -1);
    const size_t group = static_cast<size_t>(fields[0]), title = static_cast<size_t>(fields[1]);
    for (int i = 0; i < songs.AllRecordCount(); ++i) {
        const std::vector<std::string>& values = songs.AllRecordValues(i);
        const auto it = wanted.find(values[group] + '\n' + values[title]);
        // The `< 0` test keeps the first record when the table holds the same group and title more
        // than once.
        if (it != wanted.end() && it->second < 0)
            it->second = i;
    }
    std::vector<song::Song> out;
    int lost = 0;
    for (const store::SetSong& s : set) {
        // Every set key was emplaced above, so operator[] only reads here and never adds an entry.
        const int record = wanted[s.group + '\n' + s.title];
        if (record < 0)
            ++lost;
        else
            out.push_back(fields.Read(songs.AllRecordValues(record)));
    }
    if (missing)
        *missing = lost;
    return out;
}

std::vector<std::string> SetFileNames(const std::vector<song::Song>& songs, const std::string& extension)
{
    // The width is at least two digits and grows with the count: 5 songs give "01".."05", and 150
    // songs give "001".."150".
    const size_t digits = std::max<size_t>(2, std::to_string(songs.size()).size());
    std::vector<std::string> names;
    for (size_t i = 0; i < songs.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        // A long title is cut as a group's export cuts it: a name past 255 bytes is never written.
        names.push_back(FittedFileName(std::string(digits - number.size(), '0') + number + " ",
                                       song::Cp1251ToUtf8(song::FileStem(songs[i].title)), extension));
    }
    return names;
}

void ExportSetFolder(const std::string& folder, const std::vector<song::Song>& songs, SongFormat format)
{
    const std::vector<std::string> names = SetFileNames(songs, format == SongFormat::Text ? ".txt" : ".cho");
    for (size_t i = 0; i < songs.size(); ++i)
        ExportSong((std::filesystem::path(folder) / names[i]).string(), songs[i], format);
}

std::string SetTextFileBytes(const std::string& name, const std::vector<song::Song>& songs)
{
    std::string text = name + "\n";
    for (size_t i = 0; i < songs.size(); ++i) {
        std::string body = songs[i].text;
        // Each CR LF becomes LF: the CR at `at` is erased, and the search goes on from `at`, which
        // now holds the LF.
        for (size_t at = body.find("\r\n"); at != std::string::npos; at = body.find("\r\n", at))
            body.erase(at, 1);
        // Trailing line breaks are cut so that each song ends with exactly one "\n" before the
        // next heading's blank line.
        while (!body.empty() && body.back() == '\n')
            body.pop_back();
        text += "\n" + std::to_string(i + 1) + ". " + songs[i].group + " - " + songs[i].title + "\n\n" + body + "\n";
    }
    return TextFileBytes(text);
}

} // namespace exchange
