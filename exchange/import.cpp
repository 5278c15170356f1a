#include "exchange/import.h"

#include "exchange/chordpro.h"
#include "exchange/text_decode.h"
#include "maintenance/update_installer.h"
#include "song/codepage.h"
#include "song/cp1251_fit.h"
#include "song/lines.h"
#include "song/record.h"
#include "store/catalogue.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace exchange {

namespace {

// A name from the file system (UTF-8 on this system, else taken as 1251) as 1251 text.
std::string fileNameText(const std::string& name)
{
    return song::IsValidUtf8(name) ? song::Utf8ToCp1251(name) : name;
}

bool blank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; });
}

// The file's own name for a message, in UTF-8.
std::string baseName(const std::string& path)
{
    std::string name = fs::path(path).filename().string();
    if (name.empty())
        name = path;
    return song::IsValidUtf8(name) ? name : song::Cp1251ToUtf8(name);
}

} // namespace

std::vector<std::string> ExpandSources(const std::vector<std::string>& paths, std::vector<Refusal>& refused)
{
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (fs::is_directory(status)) {
            std::vector<std::string> inFolder;
            fs::directory_iterator it(path, ec);
            for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
                std::error_code fileEc;
                if (it->is_regular_file(fileEc) && song::IsSongFileName(it->path().string()))
                    inFolder.push_back(it->path().string());
            }
            if (ec) {
                refused.push_back({path, kUnreadable});
                continue;
            }
            std::sort(inFolder.begin(), inFolder.end());
            files.insert(files.end(), inFolder.begin(), inFolder.end());
        } else if (fs::exists(status)) {
            files.push_back(path);
        } else {
            refused.push_back({path, kNotFound});
        }
    }
    return files;
}

std::optional<SongFile> ReadSongFile(const std::string& path, Refusal& refusal)
{
    refusal = {path, {}};
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        refusal.reason = kUnreadable;
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        refusal.reason = kUnreadable;
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<size_t>(in.gcount()));
        if (static_cast<long long>(bytes.size()) > kMaxSongFileBytes) {
            refusal.reason = kTooLarge;
            return std::nullopt;
        }
    }
    if (in.bad()) {
        refusal.reason = kUnreadable;
        return std::nullopt;
    }

    const DecodedText decoded = DecodeText(bytes);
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
    if (song::IsChordProName(path)) {
        ChordProSong cp = ParseChordPro(decoded.text);
        title = cp.title;
        song.group = song::CutToWidth(song::UpperText(cp.artist), song::kGroupField);
        if (!cp.album.empty()) {
            song.album = cp.album;
            file.namesAlbum = true;
        }
        song.year = cp.year;
        song.text = std::move(cp.text);
        file.droppedDirectives = cp.droppedDirectives;
    } else {
        song.text = song::WithCrLf(decoded.text);
    }
    if (blank(song.text)) {
        refusal.reason = kEmpty;
        return std::nullopt;
    }
    if (title.empty())
        title = fileNameText(fs::path(path).stem().string());
    song.title = song::CutToWidth(song::UpperText(title), song::kTitleField);
    song.album = song::CutToWidth(file.namesAlbum ? song.album : song::UnknownAlbum(), song::kAlbumField);
    song.year = song::CutToWidth(song.year.empty() ? std::string(song::kUnknownYear) : song.year, song::kYearField);
    song.style = song::UnknownStyle();
    return file;
}

ImportReport ImportFiles(store::Catalogue& catalogue, const std::vector<std::string>& paths,
                         const ImportOptions& options)
{
    ImportReport report;
    const std::vector<std::string> files = ExpandSources(paths, report.refused);
    report.total = static_cast<int>(files.size() + report.refused.size());

    // Every file is read before any song goes in.
    std::vector<SongFile> songs;
    bool groupless = false;
    for (const std::string& path : files) {
        Refusal refusal;
        if (std::optional<SongFile> file = ReadSongFile(path, refusal)) {
            groupless = groupless || file->song.group.empty();
            songs.push_back(std::move(*file));
        } else {
            report.refused.push_back(std::move(refusal));
        }
    }
    std::string fallback = song::CutToWidth(options.groupAsIs ? options.group : song::UpperText(options.group), song::kGroupField);
    if (groupless && fallback.empty() && options.askGroup) {
        if (std::optional<std::string> asked = options.askGroup())
            fallback = song::CutToWidth(song::UpperText(*asked), song::kGroupField);
    }

    song::Cp1251Fit all;
    for (const SongFile& file : songs)
        song::AddLacking(all, {{}, file.lacking, file.lookAlikes});
    report.lacking = all.lacking;
    report.lookAlikes = all.lookAlikes;
    if (!report.lacking.empty() && options.askReplace && !options.askReplace(report.lacking, report.lookAlikes)) {
        report.declined = true;
        return report;
    }

    maint::SongInstaller installer(catalogue, options.progress);
    options.progress.max(1, static_cast<int>(songs.size()));
    int handled = 0;
    for (SongFile& file : songs) {
        options.progress.paint();
        if (file.song.group.empty())
            file.song.group = fallback;
        if (file.song.group.empty()) {
            report.refused.push_back({file.path, kNoGroup});
        } else {
            if (installer.Install(file.song, file.namesAlbum))
                ++report.imported;
            else
                ++report.skipped;
            if (file.replaced > 0)
                report.replacedIn.push_back(file.path);
            report.droppedDirectives += file.droppedDirectives;
        }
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
        text += report.lacking.empty() ? std::string("Символы, которых нет в кодировке 1251, заменены на \"?\":")
                                       : "Символы «" + joined(report.lacking) + "», которых нет в кодировке 1251, "
                                             "заменены похожими (" + joined(report.lookAlikes) + "):";
        for (const std::string& path : report.replacedIn)
            text += "\n" + baseName(path);
    }
    if (report.droppedDirectives > 0)
        text += (text.empty() ? "" : "\n\n") + std::string("Пропущено директив ChordPro: ")
                + std::to_string(report.droppedDirectives) + ".";
    return text;
}

std::string ImportReportText(const ImportReport& report)
{
    std::string text = ImportCountsText(report);
    for (const std::string& part : {ImportRefusedText(report), ImportNotesText(report)})
        if (!part.empty())
            text += "\n\n" + part;
    return text;
}

} // namespace exchange
