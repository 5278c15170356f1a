#pragma once
// Importing text and ChordPro files into the catalogue by the update installer's rules.

#include "exchange/paste.h"
#include "exchange/text_decode.h"
#include "maintenance/progress.h"
#include "song/record.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace store {
struct Catalogue;
}

namespace exchange {

// A file or folder that gave no song, with the reason (UTF-8).
struct Refusal {
    std::string path;
    std::string reason;
};

// One file read and understood, not yet in the catalogue.
struct SongFile {
    std::string path;
    song::Song song; // 1251; the group is empty when the file names none
    bool namesAlbum = false;
    int replaced = 0;                 // characters 1251 cannot hold, now look-alikes or '?'
    std::vector<std::string> lacking, lookAlikes; // those characters once each, and what stands for them (UTF-8)
    std::vector<std::string> dropped; // ChordPro directives left out, by name
    // The key a ChordPro file states (1251) when the song's chords are in another, which follows.
    std::string statedKey, chordsKey;
    int capo = 0; // the capo a ChordPro file states, kept in the song's play settings
};

// The files to read: each file as named, and of each folder its song files (not its subfolders,
// not its symbolic links): text and ChordPro files by name, OpenLyrics and OpenSong files by content
// (OpenSong's have no extension). A path that is neither, or a folder that cannot be listed, is refused.
std::vector<std::string> ExpandSources(const std::vector<std::string>& paths, std::vector<Refusal>& refused);

// What a plain text file's name says of its song (1251): "Группа - Название" (or with – or —) gives
// the group and the title, else the whole name is the title; an encoding tag before the extension
// (".utf8", ".cp1251", ".koi8", ".cp866") is no part of either.
struct NameParts {
    std::string group, title;
    std::optional<Encoding> encoding;
};
NameParts SongFileNameParts(const std::string& path);

// Reads and decodes one file: an OpenLyrics or OpenSong file, told by its content, as that; a
// ChordPro name as ChordPro; any other as plain text whose title (and group) come from the file name. Titles and group names are upper-cased and, like
// every value, cut to their field widths; a song without album or year gets the song details
// dialog's defaults; a title or group has no control characters and no blanks around it. Refuses
// anything but a regular file (a named pipe, a device), an unreadable, binary or empty file, and an
// XML file nested too deep. Every text is fitted into 1251 as the windows fit typed text.
std::optional<SongFile> ReadSongFile(const std::string& path, Refusal& refusal);

struct ImportOptions {
    // The group for files that name none (1251, as typed; upper-cased here unless `groupAsIs`);
    // may be empty.
    std::string group;
    // `group` names a group of the catalogue as it stands (the main window's), taken unchanged.
    bool groupAsIs = false;
    // Asked once, only when some file names no group and `group` is empty; nothing refuses them.
    std::function<std::optional<std::string>()> askGroup;
    // Asked once, before anything is installed, when some file holds characters 1251 lacks: each
    // once and the look-alike that would stand for it (UTF-8). False installs nothing.
    std::function<bool(const std::vector<std::string>& lacking, const std::vector<std::string>& lookAlikes)>
        askReplace;
    // What the standard input holds, read when a source is "-": a pasted song (plain text or HTML).
    std::function<std::string()> standardInput;
    // Gauge 1 counts files; gauge 2 and the repaints come from the installer.
    maint::Progress progress;
};

struct ImportReport {
    int total = 0;    // files offered
    int imported = 0; // songs added
    int skipped = 0;  // present songs left out
    std::vector<Refusal> refused;
    std::vector<std::string> replacedIn; // files with characters replaced by look-alikes
    struct Replaced {
        std::vector<std::string> lacking, lookAlikes; // UTF-8, each once
    };
    std::vector<Replaced> replacedChars; // of each file of replacedIn, its characters
    std::vector<std::string> lacking, lookAlikes; // those characters once each, and their look-alikes
    bool declined = false;               // askReplace said no: nothing was installed
    std::vector<std::string> dropped;    // ChordPro directives left out, each name once
    // Files whose stated key is not their chords' key: path, stated key, chords' key (1251).
    struct KeyMismatch {
        std::string path, stated, chords;
    };
    std::vector<KeyMismatch> keyMismatches;
};

// Reads every file first, then installs their songs through the update installer's rules: a file
// that fails adds nothing. The catalogue's songs and albums tables must be unlinked. Engine errors
// propagate; songs installed before stay.
ImportReport ImportFiles(store::Catalogue& catalogue, const std::vector<std::string>& paths,
                         const ImportOptions& options);

// Installs songs already read (the refused files and the count of files offered go into the report)
// as ImportFiles does.
ImportReport ImportSongs(store::Catalogue& catalogue, std::vector<SongFile> songs, std::vector<Refusal> refused,
                         int total, const ImportOptions& options);

// Text from the standard input or a clipboard's bytes as a pasted song: UTF-8 as it is, other bytes in
// the encoding they look like; HTML when it starts with a tag of a page.
PastedSong ParsePastedText(std::string_view bytes);

// A pasted song as a song file of the import, `name` standing for its file in the report: its group
// and title as the file import makes them, an empty title or group left to the caller.
SongFile PastedSongFile(const PastedSong& pasted, const std::string& name);

// "Импортировано: N из M. пропущено совпадений K." and, when any, the refused files with their
// reasons, the files with replaced characters (each with its characters and their look-alikes,
// "ů → u"), the names of dropped directives and the keys that
// disagree with the chords (UTF-8): the three parts below, an empty line between them.
std::string ImportReportText(const ImportReport& report);
// "Импортировано: N из M. пропущено совпадений K."
std::string ImportCountsText(const ImportReport& report);
// "Не импортированы:" and a line "file: reason" for each refusal; empty when none.
std::string ImportRefusedText(const ImportReport& report);
// The files with replaced characters, the dropped directives and the disagreeing keys; empty when none.
std::string ImportNotesText(const ImportReport& report);

// A reason of a refusal (UTF-8).
inline constexpr const char* kUnreadable = "не удаётся прочитать";
inline constexpr const char* kNotText = "не текстовый файл";
inline constexpr const char* kEmpty = "пустой файл";
inline constexpr const char* kTooLarge = "слишком большой файл";
inline constexpr const char* kNoGroup = "не указана группа";
inline constexpr const char* kNoTitle = "не указано название";
// The standard input as a source's name in the report.
inline constexpr const char* kStandardInput = "стандартный ввод";
inline constexpr const char* kNotFound = "нет такого файла или папки";
inline constexpr const char* kNotRegular = "не обычный файл";
// (An XML file nested too deep is refused with kTooDeep of song_xml.h.)

// Files above this size are refused rather than read.
inline constexpr long long kMaxSongFileBytes = 16 * 1024 * 1024;

} // namespace exchange
