/*
 * Brings song files into the catalogue. ImportFiles separates "-" for standard input, and
 * ExpandSources turns folders into their song files. ReadSongFile reads each file whole and picks
 * an XML song parser, the ChordPro reader or plain text decoding. It brings title, group, album
 * and year into the catalogue's form, falling back on the "group - title" parts of the file name.
 * Only after every file is read does ImportSongs ask for a fallback group and for consent to
 * character replacements. It then installs the songs under one journalled change, filling a report
 * that the *Text functions turn into messages.
 */
#include "exchange/import.h"

#include "exchange/chordpro.h"
#include "exchange/sheet.h"
#include "exchange/song_xml.h"
#include "song/transpose.h"
#include "exchange/text_decode.h"
#include "maintenance/update_installer.h"
#include "song/codepage.h"
#include "song/cp1251_fit.h"
#include "song/lines.h"
#include "song/record.h"
#include "store/catalogue.h"
#include "store/journal.h"
#include "store/play_settings.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace exchange {

namespace {

// A name from the file system (UTF-8 on this system, else taken as 1251) as 1251 text.
std::string fileNameText(const std::string& name)
{
    // A name that is not valid UTF-8 is kept as its raw bytes.
    return song::IsValidUtf8(name) ? song::Utf8ToCp1251(name) : name;
}

// A file name may hold any byte but '/': control characters make no title.
std::string withoutControls(std::string name)
{
    // The cast keeps bytes of 0x80 and above, so 1251 letters survive. Only bytes below 0x20 and
    // 0x7F are removed.
    std::erase_if(name, [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    return name;
}

// A title or group name as the catalogue keeps it: no control characters, no blanks around it.
std::string cleanName(std::string name)
{
    name = withoutControls(std::move(name));
    // The bytes listed are the blanks cut from both ends. A name made only of them becomes empty.
    const size_t first = name.find_first_not_of(" \xA0");
    if (first == std::string::npos)
        return {};
    name.erase(0, first);
    name.erase(name.find_last_not_of(" \xA0") + 1);
    return name;
}

// A title or group name of a file (1251) in the catalogue's form: clean, upper-cased, cut to its width.
std::string fieldName(const std::string& name, const song::Field& width)
{
    // The name is cut after upper-casing, so the width is measured on the form that is stored.
    return song::CutToWidth(song::UpperText(cleanName(name)), width);
}

bool blank(std::string_view text)
{
    // An empty text also counts as blank, since all_of holds for no characters.
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; });
}

// The file's own name for a message, in UTF-8.
std::string baseName(const std::string& path)
{
    std::string name = fs::path(path).filename().string();
    // A path that ends in a separator has no file name, so the whole path is shown instead.
    if (name.empty())
        name = path;
    return song::IsValidUtf8(name) ? name : song::Cp1251ToUtf8(name);
}

// A file of a folder that holds an OpenLyrics or OpenSong song, whatever its name (OpenSong names
// its files with no extension); other XML, such as a catalogue's own tables, is no song.
bool isXmlSongFile(const std::string& path)
{
    // Only the first 4096 bytes are searched for "<song". The size check and the full read happen
    // only for files that pass, and a size that cannot be read rejects the file as well.
    std::ifstream in(path, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    if (head.find("<song") == std::string::npos)
        return false;
    std::error_code ec;
    if (fs::file_size(path, ec) > static_cast<uintmax_t>(kMaxSongFileBytes) || ec)
        return false;
    std::ifstream whole(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), {});
    return XmlSongFormatOf(bytes) != XmlSongFormat::None;
}

// The encoding an encoding tag of a file name names.
std::optional<Encoding> taggedEncoding(std::string_view tag)
{
    static constexpr std::pair<std::string_view, Encoding> kTags[] = {
        {"utf8", Encoding::Utf8},     {"utf-8", Encoding::Utf8},   {"cp1251", Encoding::Cp1251},
        {"win1251", Encoding::Cp1251}, {"koi8", Encoding::Koi8r},  {"koi8r", Encoding::Koi8r},
        {"koi8-r", Encoding::Koi8r},  {"cp866", Encoding::Cp866}, {"dos", Encoding::Cp866}};
    // The tag must equal one of the entries in full, in any ASCII case.
    const std::string lower = song::LowerAscii(tag);
    for (const auto& [name, encoding] : kTags)
        if (lower == name)
            return encoding;
    return std::nullopt;
}

std::string_view trimmedName(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The key a ChordPro file states, and the key of the song's chords, when they differ (1251, "Am").
std::optional<std::pair<std::string, std::string>> keyMismatch(const std::string& stated, const std::string& text)
{
    // A file that states no key gives no mismatch.
    if (stated.empty())
        return std::nullopt;
    const song::AnalysedSong song = song::Analyse(text);
    const std::string found = KeyName(song);
    const std::optional<std::vector<chords::Word>> words = chords::chordLineWords(stated);
    // The stated key must read as exactly one chord, and the song's chords must give a key.
    // Otherwise nothing is reported.
    if (found.empty() || !words || words->size() != 1 || (*words)[0].chords.size() != 1)
        return std::nullopt;
    const chords::Chord& c = (*words)[0].chords[0];
    const song::Tonality t = song::TonalityOf(song);
    // The stated root is named in the song's notation and then compared as a Key, meaning pitch
    // and minor flag, not as spelled text.
    const chords::Key key{chords::pitchOf(chords::nameOf(c.root, t.notation)), c.quality == chords::Quality::Minor};
    if (key == t.key)
        return std::nullopt;
    return std::make_pair(stated, found);
}

// A song read from an XML song file, made fit for the catalogue as any other file's.
std::optional<SongFile> xmlSongFile(const std::string& path, std::optional<XmlSong> read, const std::string& why,
                                    const NameParts& name, Refusal& refusal)
{
    if (!read || blank(read->text)) {
        // The parser's own reason is used only when parsing failed and gave one. A song that
        // parsed with blank text is refused as empty.
        refusal.reason = !read && !why.empty() ? why : std::string(kEmpty);
        return std::nullopt;
    }
    SongFile file;
    file.path = path;
    file.replaced = read->replaced;
    file.lacking = std::move(read->lacking);
    file.lookAlikes = std::move(read->lookAlikes);
    file.capo = read->capo;
    song::Song& song = file.song;
    song.group = fieldName(read->group, song::kGroupField);
    const std::string title = cleanName(read->title);
    // When the XML gives no usable title, the title from the file name is used.
    song.title = fieldName(title.empty() ? name.title : title, song::kTitleField);
    file.namesAlbum = !read->album.empty();
    song.album = song::CutToWidth(file.namesAlbum ? read->album : song::UnknownAlbum(), song::kAlbumField);
    // Song details the file leaves out get the catalogue's unknown album and year, cut to their
    // field widths.
    song.year = song::CutToWidth(read->year.empty() ? std::string(song::kUnknownYear) : read->year, song::kYearField);
    song.style = song::UnknownStyle();
    song.text = std::move(read->text);
    return file;
}

} // namespace

NameParts SongFileNameParts(const std::string& path)
{
    NameParts parts;
    // A file name may hold control characters; a title or group never does.
    std::string stem = withoutControls(fileNameText(fs::path(path).stem().string()));
    // The last dot-suffix of the stem is taken as an encoding tag only when it names a known
    // encoding: "Song.koi8.txt" gives stem "Song" and the KOI8-R encoding. A dot at position 0 and
    // unknown suffixes such as "Ver. 2" are left in the name.
    if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) {
        if ((parts.encoding = taggedEncoding(std::string_view(stem).substr(dot + 1))))
            stem.erase(dot);
    }
    // " - ", " – ", " — " (the dashes are 0x96 and 0x97 in 1251).
    for (const char* dash : {" - ", " \x96 ", " \x97 "}) {
        // The dashes are tried in the listed order, and the stem is split at the first match of
        // the first one that gives both parts. Each separator is 3 bytes, hence at + 3. "ABC - My
        // Song" gives group "ABC" and title "My Song".
        const size_t at = stem.find(dash);
        if (at == std::string::npos)
            continue;
        const std::string_view group = trimmedName(std::string_view(stem).substr(0, at));
        const std::string_view title = trimmedName(std::string_view(stem).substr(at + 3));
        // A separator with nothing on one side, as in " - Song", does not split the name, and the
        // next dash is tried.
        if (group.empty() || title.empty())
            continue;
        parts.group = std::string(group);
        parts.title = std::string(title);
        return parts;
    }
    // With no usable dash the whole stem is the title, and the group is left empty.
    parts.title = stem;
    return parts;
}

std::vector<std::string> ExpandSources(const std::vector<std::string>& paths, std::vector<Refusal>& refused)
{
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        // fs::status follows links, so a link given by name to a folder is expanded. Inside the
        // folder, only entries that are regular files by symlink_status are taken.
        if (fs::is_directory(status)) {
            std::vector<std::string> inFolder;
            fs::directory_iterator it(path, ec);
            for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
                std::error_code fileEc;
                // A link is never followed out of the folder: only its own regular files are read.
                if (it->symlink_status(fileEc).type() == fs::file_type::regular
                    && (song::IsSongFileName(it->path().string()) || isXmlSongFile(it->path().string())))
                    inFolder.push_back(it->path().string());
            }
            // An error while listing refuses the whole folder, even if some of its files had
            // already been found.
            if (ec) {
                refused.push_back({path, kUnreadable});
                continue;
            }
            // Files are sorted by path so that a folder's files always import in the same order.
            std::sort(inFolder.begin(), inFolder.end());
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        } else if (fs::exists(status)) {
            // Any other existing path is passed on as it is, and ReadSongFile decides whether it
            // can be read.
            files.push_back(path);
        } else {
            refused.push_back({path, kNotFound});
        }
    }
    return files;
}

std::optional<SongFile> ReadSongFile(const std::string& path, Refusal& refusal)
{
    // The refusal names the path from the start, so every early return only has to set a reason.
    refusal = {path, {}};
    // Not blocking: opening a named pipe would wait for a writer for ever. What is open is
    // checked, so nothing can swap the name for something else in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        refusal.reason = kUnreadable;
        return std::nullopt;
    }
    struct stat st;
    // Only a regular file is read. A folder is reported as unreadable, and other kinds such as
    // pipes or devices as not regular.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        refusal.reason = S_ISDIR(st.st_mode) ? kUnreadable : kNotRegular;
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read cut short by a signal is simply retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            refusal.reason = kUnreadable;
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
        // The limit is checked as the bytes accumulate, so reading stops at most one buffer past
        // it instead of loading a huge file.
        if (static_cast<long long>(bytes.size()) > kMaxSongFileBytes) {
            ::close(fd);
            refusal.reason = kTooLarge;
            return std::nullopt;
        }
    }
    ::close(fd);

    const NameParts name = SongFileNameParts(path);
    // XML songs are recognised by their content whatever the name, and they take precedence over
    // the name's encoding tag.
    if (const XmlSongFormat xml = XmlSongFormatOf(bytes); xml != XmlSongFormat::None) {
        std::string why;
        std::optional<XmlSong> read = xml == XmlSongFormat::OpenLyrics ? ParseOpenLyrics(bytes, &why) : ParseOpenSong(bytes, &why);
        return xmlSongFile(path, std::move(read), why, name, refusal);
    }
    // An encoding tag in the file name overrides detection from the bytes.
    const DecodedText decoded = name.encoding ? DecodeTextAs(bytes, *name.encoding) : DecodeText(bytes);
    if (!decoded.isText) {
        refusal.reason = kNotText;
        return std::nullopt;
    }
    SongFile file;
    file.path = path;
    file.replaced = decoded.replaced;
    file.lacking = decoded.lacking;
    file.lookAlikes = decoded.lookAlikes;
    song::Song& song = file.song;
    std::string title;
    // ChordPro is chosen by the file name, not by the content.
    if (song::IsChordProName(path)) {
        ChordProSong cp = ParseChordPro(decoded.text);
        title = cp.title;
        // The ChordPro artist, or its subtitle, becomes the group. The year is kept as written and
        // cut to width below.
        song.group = fieldName(cp.artist, song::kGroupField);
        if (!cp.album.empty()) {
            song.album = cp.album;
            file.namesAlbum = true;
        }
        song.year = cp.year;
        song.text = std::move(cp.text);
        file.dropped = std::move(cp.dropped);
        file.capo = cp.capo;
        if (const auto mismatch = keyMismatch(cp.key, song.text)) {
            file.statedKey = mismatch->first;
            file.chordsKey = mismatch->second;
        }
    } else {
        // Plain text takes its title and group from the file name, and its line breaks are made CR
        // LF.
        song.text = song::WithCrLf(decoded.text);
        title = name.title;
        song.group = fieldName(name.group, song::kGroupField);
    }
    // Blankness is checked after parsing, so a ChordPro file holding only directives is refused as
    // empty.
    if (blank(song.text)) {
        refusal.reason = kEmpty;
        return std::nullopt;
    }
    // A title that is empty after cleaning falls back to the file name's title.
    title = cleanName(title);
    if (title.empty())
        title = name.title;
    song.title = fieldName(title, song::kTitleField);
    // The album from the file is kept only when the file named one. Otherwise the unknown album is
    // stored.
    song.album = song::CutToWidth(file.namesAlbum ? song.album : song::UnknownAlbum(), song::kAlbumField);
    song.year = song::CutToWidth(song.year.empty() ? std::string(song::kUnknownYear) : song.year, song::kYearField);
    song.style = song::UnknownStyle();
    return file;
}

ImportReport ImportFiles(store::Catalogue& catalogue, const std::vector<std::string>& paths,
                         const ImportOptions& options)
{
    std::vector<Refusal> refused;
    std::vector<std::string> named;
    bool fromInput = false;
    for (const std::string& path : paths) {
        // "-" means standard input only when a reader for it is supplied. Otherwise it is treated
        // as a path.
        if (path == "-" && options.standardInput)
            fromInput = true;
        else
            named.push_back(path);
    }
    const std::vector<std::string> files = ExpandSources(named, refused);
    // The total counts the files found, the paths already refused and standard input. Files that
    // later fail to read are already counted among the files.
    const int total = static_cast<int>(files.size() + refused.size()) + (fromInput ? 1 : 0);

    // Every file is read before any song goes in; a song on the standard input as a pasted one.
    std::vector<SongFile> songs;
    // Standard input is read first, so its song comes before the files' songs.
    if (fromInput) {
        const std::string bytes = options.standardInput();
        if (const PastedSong pasted = ParsePastedText(bytes); blank(pasted.text))
            refused.push_back({kStandardInput, kEmpty});
        else
            songs.push_back(PastedSongFile(pasted, kStandardInput));
    }
    for (const std::string& path : files) {
        Refusal refusal;
        if (std::optional<SongFile> file = ReadSongFile(path, refusal))
            songs.push_back(std::move(*file));
        else
            refused.push_back(std::move(refusal));
    }
    return ImportSongs(catalogue, std::move(songs), std::move(refused), total, options);
}

PastedSong ParsePastedText(std::string_view bytes)
{
    // UTF-8 as it is; other bytes in the encoding they look like.
    const std::string utf8 = song::IsValidUtf8(bytes) ? std::string(bytes) : song::Cp1251ToUtf8(DecodeText(bytes).text);
    const size_t first = utf8.find_first_not_of(" \t\r\n");
    bool html = false;
    // HTML is assumed only when the first non-blank character is '<' and one of the tags appears,
    // in any case, within the first 65536 bytes.
    if (first != std::string::npos && utf8[first] == '<') {
        const std::string lower = song::LowerAscii(std::string_view(utf8).substr(0, 65536));
        for (const char* tag : {"<html", "<body", "<pre", "<br", "<p>", "<div", "<!doctype"})
            html = html || lower.find(tag) != std::string::npos;
    }
    return ParsePastedSong(utf8, html);
}

SongFile PastedSongFile(const PastedSong& pasted, const std::string& name)
{
    SongFile file;
    file.path = name;
    file.lacking = pasted.lacking;
    file.lookAlikes = pasted.lookAlikes;
    // Pasted text counts one replacement for each lacking character it lists.
    file.replaced = static_cast<int>(pasted.lacking.size());
    song::Song& song = file.song;
    song.group = fieldName(pasted.group, song::kGroupField);
    song.title = fieldName(pasted.title, song::kTitleField);
    song.album = song::CutToWidth(song::UnknownAlbum(), song::kAlbumField);
    song.year = std::string(song::kUnknownYear);
    song.style = song::UnknownStyle();
    song.text = pasted.text;
    return file;
}

ImportReport ImportSongs(store::Catalogue& catalogue, std::vector<SongFile> songs, std::vector<Refusal> refused,
                         int total, const ImportOptions& options)
{
    ImportReport report;
    report.total = total;
    report.refused = std::move(refused);
    const bool groupless = std::any_of(songs.begin(), songs.end(), [](const SongFile& f) { return f.song.group.empty(); });
    // With groupAsIs the given group is only cut to width. Otherwise it is cleaned and upper-cased
    // like any other name, and a group the user is asked for is always normalised.
    std::string fallback = options.groupAsIs ? song::CutToWidth(options.group, song::kGroupField)
                                             : fieldName(options.group, song::kGroupField);
    // The user is asked for a group only when some song has none and the options give none.
    if (groupless && fallback.empty() && options.askGroup) {
        if (std::optional<std::string> asked = options.askGroup())
            fallback = fieldName(*asked, song::kGroupField);
    }

    // The lacking characters of all files are merged, so that the user is asked once for the whole
    // import.
    song::Cp1251Fit all;
    for (const SongFile& file : songs)
        song::AddLacking(all, {{}, file.lacking, file.lookAlikes});
    report.lacking = all.lacking;
    report.lookAlikes = all.lookAlikes;
    // If the user declines, nothing is installed. The report then holds only the total, the
    // refusals and the lacking characters.
    if (!report.lacking.empty() && options.askReplace && !options.askReplace(report.lacking, report.lookAlikes)) {
        report.declined = true;
        return report;
    }

    // The import is one change of the journal, durable once the last song is in.
    const store::JournalledChange change(catalogue);
    maint::SongInstaller installer(catalogue, options.progress);
    options.progress.max(1, static_cast<int>(songs.size()));
    int handled = 0;
    for (SongFile& file : songs) {
        options.progress.paint();
        // A song without a group takes the fallback. If it is still groupless it is refused; the
        // group is checked before the title.
        if (file.song.group.empty())
            file.song.group = fallback;
        if (file.song.group.empty()) {
            report.refused.push_back({file.path, kNoGroup});
        } else if (file.song.title.empty()) {
            report.refused.push_back({file.path, kNoTitle});
        } else {
            // A song the installer does not add is counted as skipped.
            if (installer.Install(file.song, file.namesAlbum)) {
                ++report.imported;
                if (file.capo > 0) {
                    // The installer leaves the new record current: its title may have a suffix.
                    const std::string title = catalogue.ClientDataSet2.FieldByName("Soong").AsString();
                    store::PlaySettings& play = catalogue.Play();
                    // Play settings are keyed by group and stored title. Any existing state is
                    // kept, and only its capo is changed.
                    store::PlayState state = play.Find(file.song.group, title).value_or(store::PlayState{});
                    state.capo = file.capo;
                    play.Set(file.song.group, title, state);
                }
            } else
                ++report.skipped;
            // Replacements, dropped directives and key mismatches are reported for skipped songs
            // too, not only for imported ones.
            if (file.replaced > 0) {
                report.replacedIn.push_back(file.path);
                report.replacedChars.push_back({file.lacking, file.lookAlikes});
            }
            // Directive names are kept once across all files, in the order first met.
            for (const std::string& d : file.dropped)
                if (std::find(report.dropped.begin(), report.dropped.end(), d) == report.dropped.end())
                    report.dropped.push_back(d);
            if (!file.statedKey.empty())
                report.keyMismatches.push_back({file.path, file.statedKey, file.chordsKey});
        }
        // Progress advances for every song, refused ones included.
        options.progress.progress(1, ++handled);
    }
    return report;
}

std::string ImportCountsText(const ImportReport& report)
{
    return "Импортировано: " + std::to_string(report.imported) + " из " + std::to_string(report.total)
           + ". пропущено совпадений " + std::to_string(report.skipped) + ".";
}

std::string ImportRefusedText(const ImportReport& report)
{
    // With no refusals this part is empty, and ImportReportText leaves it out.
    if (report.refused.empty())
        return {};
    std::string text = "Не импортированы:";
    for (const Refusal& r : report.refused)
        text += "\n" + baseName(r.path) + ": " + r.reason;
    return text;
}

std::string ImportNotesText(const ImportReport& report)
{
    std::string text;
    if (!report.replacedIn.empty()) {
        auto joined = [](const std::vector<std::string>& parts) {
            std::string s;
            for (const std::string& p : parts)
                s += (s.empty() ? "" : ", ") + p;
            return s;
        };
        // The heading lists the lacking characters and their look-alikes when any were collected.
        // Otherwise it says the characters were replaced with "?".
        text += report.lacking.empty() ? std::string("Символы, которых нет в кодировке 1251, заменены на \"?\":")
                                       : "Символы «" + joined(report.lacking) + "», которых нет в кодировке 1251, "
                                             "заменены похожими (" + joined(report.lookAlikes) + "):";
        for (size_t i = 0; i < report.replacedIn.size(); ++i) {
            text += "\n" + baseName(report.replacedIn[i]);
            // Each file names its own characters and what stands for them now.
            if (i < report.replacedChars.size() && !report.replacedChars[i].lacking.empty()) {
                const ImportReport::Replaced& r = report.replacedChars[i];
                text += ":";
                for (size_t k = 0; k < r.lacking.size(); ++k)
                    text += (k ? ", " : " ") + r.lacking[k] + " \u2192 " + r.lookAlikes[k];
            }
        }
    }
    if (!report.dropped.empty()) {
        // Each part of the notes is separated from the one before by an empty line.
        text += (text.empty() ? "" : "\n\n") + std::string("Пропущены директивы ChordPro:");
        for (size_t i = 0; i < report.dropped.size(); ++i)
            text += (i == 0 ? " " : ", ") + song::Cp1251ToUtf8(report.dropped[i]);
        text += ".";
    }
    if (!report.keyMismatches.empty()) {
        text += (text.empty() ? "" : "\n\n") + std::string("Тональность, указанная в файле, не совпадает с аккордами:");
        for (const ImportReport::KeyMismatch& k : report.keyMismatches)
            text += "\n" + baseName(k.path) + ": указана " + song::Cp1251ToUtf8(k.stated) + ", по аккордам "
                    + song::Cp1251ToUtf8(k.chords);
    }
    return text;
}

std::string ImportReportText(const ImportReport& report)
{
    std::string text = ImportCountsText(report);
    // The counts always come first, followed by the refusals and the notes when they are not
    // empty.
    for (const std::string& part : {ImportRefusedText(report), ImportNotesText(report)})
        if (!part.empty())
            text += "\n\n" + part;
    return text;
}

} // namespace exchange
