/*
 * Produces the bytes of exported song files and writes them into folders. Text and ChordPro bytes
 * are the song's 1251 text converted to UTF-8. SongFileBytes picks the encoder for a format and
 * FormatExtension picks its extension. ExportSongs checks the folder, has SongFileNames give each
 * song a distinct name that fits within 255 bytes, and writes each file through ExportSong. A
 * failed file does not stop the rest: its message is collected, and ExportFailuresText turns the
 * collected messages into one text.
 */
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

#include <sys/stat.h>

namespace exchange {

std::string TextFileBytes(std::string_view text) { return song::Cp1251ToUtf8(text); }

std::string ChordProFileBytes(const song::Song& song)
{
    // WriteChordPro works on 1251 text; the result is converted to UTF-8 only at the end.
    return song::Cp1251ToUtf8(WriteChordPro(song.group, song.title, song.album, song.year, song.text));
}

std::vector<song::Song> GroupSongs(store::TClientDataSet& songs, const std::string& group)
{
    std::vector<song::Song> out;
    const store::SongFields fields(songs);
    // The column compared is fields[0] of the table's song fields. The scan moves the table's
    // cursor and leaves it at the end.
    const int g = fields[0];
    for (songs.First(); !songs.Eof(); songs.Next())
        if (songs.Fields(g).AsString() == group)
            out.push_back(fields.Read(songs));
    return out;
}

namespace {

// The longest name a file system takes, in bytes.
constexpr size_t kMaxNameBytes = 255;

// `stem` (UTF-8) cut to `room` bytes at a character boundary.
std::string cutStem(const std::string& stem, size_t room)
{
    if (stem.size() <= room)
        return stem;
    size_t end = room;
    // A byte of the form 10xxxxxx continues a character, so cutting there would split it. The cut
    // steps back to that character's first byte, leaving the whole character out. For a 4-byte
    // stem whose last character takes bytes 2 and 3, room 3 finds byte 3 is a continuation, and
    // the cut keeps 2 bytes.
    while (end > 0 && (static_cast<unsigned char>(stem[end]) & 0xC0) == 0x80)
        --end;
    return stem.substr(0, end);
}

} // namespace

std::string FittedFileName(const std::string& head, const std::string& stem, const std::string& tail)
{
    const size_t fixed = head.size() + tail.size();
    // When head and tail already take 255 bytes or more, the stem is emptied. The name is then
    // head and tail alone, which may still be over 255 bytes.
    return head + cutStem(stem, fixed < kMaxNameBytes ? kMaxNameBytes - fixed : 0) + tail;
}

std::vector<std::string> SongFileNames(const std::vector<song::Song>& songs, const std::string& extension)
{
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const song::Song& song : songs) {
        const std::string stem = song::Cp1251ToUtf8(song::FileStem(song.title));
        std::string name;
        // The first try has no suffix; each clash tries " (2)", " (3)" and so on. Each try cuts
        // the stem again so that the suffix fits. Two titles "A" with ".txt" become "A.txt" and "A
        // (2).txt". Only names given in this call count as taken.
        for (int n = 1; name.empty() || taken.contains(name); ++n) {
            const std::string tail = (n == 1 ? std::string() : " (" + std::to_string(n) + ")") + extension;
            name = cutStem(stem, kMaxNameBytes - tail.size()) + tail;
        }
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
    // A value outside the enum gets an empty extension.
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
    // A link at the name is replaced, never written through: in a shared folder it may be anybody's.
    store::WriteFileAtomically(path, SongFileBytes(song, format), store::LinkAtName::Replace);
}

std::vector<std::string> ExportSongs(const std::string& folder, const std::vector<song::Song>& songs, SongFormat format)
{
    struct stat st;
    // lstat does not follow a link, so a symbolic link to a folder fails this check.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw store::FileWriteError("Cannot write into \"" + folder + "\": not a folder", store::WriteFailure::NotAFolder,
                                    folder);
    const std::vector<std::string> names = SongFileNames(songs, FormatExtension(format));
    std::vector<std::string> failed;
    for (size_t i = 0; i < songs.size(); ++i) {
        try {
            // names[i] belongs to songs[i], since SongFileNames keeps the songs' order.
            ExportSong((std::filesystem::path(folder) / names[i]).string(), songs[i], format);
        } catch (const store::FileWriteError& e) {
            // Only FileWriteError is caught; any other exception ends the whole export.
            failed.push_back(e.UserText());
        }
    }
    return failed;
}

std::string ExportFailuresText(const std::vector<std::string>& failed)
{
    std::string text = "Не записаны песни: " + std::to_string(failed.size()) + ".";
    for (const std::string& f : failed)
        text += "\n" + f;
    return text;
}

} // namespace exchange
