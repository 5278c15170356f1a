/*
 * Installs the songs of an opened update file into the catalogue's three tables. SongInstaller
 * reads the group names, group-and-album keys and group-and-title keys once at construction, then
 * keeps them current as Install adds rows, so each record costs lookups instead of table scans. A
 * song whose text equals the first text stored under its title, or under one of that title's "
 * VER.n" forms, is skipped; any other text is stored under the next free " VER.n" title.
 * InstallUpdate runs the loop inside one journalled change and counts installed and skipped
 * records for InstallReport.
 */
#include "maintenance/update_installer.h"

#include "store/journal.h"

#include "maintenance/update_file.h"
#include "song/codepage.h"

namespace maint {

namespace {

// Keys are plain concatenation with no separator: group "G" and title "T" give "GT".
std::string joined(const std::string& a, const std::string& b)
{
    std::string s;
    s.reserve(a.size() + b.size());
    s += a;
    s += b;
    return s;
}

} // namespace

SongInstaller::SongInstaller(store::Catalogue& catalogue, const Progress& progress)
    : catalogue_(catalogue), progress_(progress), fields_(catalogue.ClientDataSet2)
{
    store::TClientDataSet& groups = catalogue.ClientDataSet1;
    store::TClientDataSet& songs = catalogue.ClientDataSet2;
    store::TClientDataSet& albums = catalogue.ClientDataSet3;

    // One pass over each table stands in for the per-record scans: the scans only ask "is there
    // an equal key", except the song scan, which also needs the texts in table order.
    {
        const int g = groups.FieldByName("Groop").Index();
        for (groups.First(); !groups.Eof(); groups.Next())
            groupNames_.insert(groups.Fields(g).AsString());
    }
    {
        const int g = albums.FieldByName("Groop").Index();
        const int a = albums.FieldByName("Alboom").Index();
        for (albums.First(); !albums.Eof(); albums.Next())
            albumKeys_.insert(joined(albums.Fields(g).AsString(), albums.Fields(a).AsString()));
    }
    // Positions come from fields_. Columns 0 and 1 form the key, and column 5's text is kept by
    // pointer into the stored record.
    const int sg = fields_[0], ss = fields_[1], st = fields_[5];
    for (songs.First(); !songs.Eof(); songs.Next())
        songKeys_.Add(joined(songs.Fields(sg).AsString(), songs.Fields(ss).AsString()), &songs.Fields(st).AsString());
}

// Walks suffixes in order. A stored text that differs moves to the next " VER.n" and restarts the
// walk; an equal one marks a duplicate. Example: with [X] under "" and no list under " VER.1",
// text Y returns " VER.1" and text X returns nullopt.
std::optional<std::string> VersionSuffix(const TextsUnder& textsUnder, const std::string& text)
{
    std::string suffix;
    int n = 1;
    bool duplicate = false;
    for (bool restarted = true; restarted;) {
        restarted = false;
        const std::vector<const std::string*>* texts = textsUnder(suffix);
        // No list under this suffix, so the suffix is free.
        if (!texts)
            break;
        for (const std::string* stored : *texts) {
            if (*stored == text) {
                duplicate = true;
            } else {
                suffix = " VER." + std::to_string(n++);
                restarted = true;
                break;
            }
        }
    }
    if (duplicate)
        return std::nullopt;
    return suffix;
}

namespace {

std::string suffixNumber(int n) { return n == 0 ? std::string() : " VER." + std::to_string(n); }

} // namespace

// Texts for a title are appended behind its first text, which therefore never changes.
void VersionSuffixes::Add(std::string title, const std::string* text)
{
    texts_[std::move(title)].push_back(text);
}

// Example: "GT" holds [X] and "GT VER.1" holds nothing. taken becomes 1 and firsts becomes {X}, so
// text Y gets " VER.1" and X gets nullopt. Once Y is added under "GT VER.1", the next call resumes
// at 1 and records Y too.
std::optional<std::string> VersionSuffixes::Choose(const std::string& title, const std::string& text)
{
    // Suffixes taken since the last look (by songs added under them) extend the walk; a list's
    // first text never changes, as texts are only added after it.
    Chain& chain = chains_[title];
    for (;;) {
        ++lookups_;
        const auto it = texts_.find(title + suffixNumber(chain.taken));
        // An empty list ends the walk just as a missing one does.
        if (it == texts_.end() || it->second.empty())
            break;
        chain.firsts.insert(*it->second.front());
        ++chain.taken;
    }
    if (chain.firsts.contains(text))
        return std::nullopt;
    return suffixNumber(chain.taken);
}

bool SongInstaller::Install(const song::Song& u, bool addAlbum)
{
    store::TClientDataSet& groups = catalogue_.ClientDataSet1;
    store::TClientDataSet& songs = catalogue_.ClientDataSet2;
    store::TClientDataSet& albums = catalogue_.ClientDataSet3;

    // Group.
    progress_.max(2, groups.RecordCount());
    // Gauge 2 is set full at once, because the set lookup stands in for a scan of the whole table.
    progress_.progress(2, groups.RecordCount());
    if (!groupNames_.contains(u.group)) {
        groups.Insert();
        groups.FieldByName("Groop").SetAsString(u.group);
        groups.Post();
        // The value read back from the table after Post is the one recorded.
        groupNames_.insert(groups.FieldByName("Groop").AsString());
    }

    // Album.
    if (addAlbum) {
        progress_.max(2, albums.RecordCount());
        progress_.progress(2, albums.RecordCount());
        if (!albumKeys_.contains(joined(u.group, u.album))) {
            albums.Insert();
            albums.FieldByName("Groop").SetAsString(u.group);
            albums.FieldByName("Alboom").SetAsString(u.album);
            albums.FieldByName("Year").SetAsString(u.year);
            albums.Post();
            albumKeys_.insert(joined(albums.FieldByName("Groop").AsString(), albums.FieldByName("Alboom").AsString()));
        }
    }

    // Song.
    progress_.max(2, songs.RecordCount());
    const std::string key = joined(u.group, u.title);
    const std::optional<std::string> suffix = songKeys_.Choose(key, u.text);
    if (suffix && !suffix->empty())
        progress_.progress(2, 0); // a restarted scan
    progress_.progress(2, songs.RecordCount());
    // nullopt means the same text is already stored: nothing is inserted and the record counts as
    // skipped.
    if (!suffix)
        return false;

    songs.Insert();
    song::Song stored = u;
    stored.title += *suffix;
    fields_.Write(songs, stored);
    songs.Post();
    // Registered under the suffixed title, so a later copy with yet another text moves on to the
    // next " VER.n".
    songKeys_.Add(joined(songs.Fields(fields_[0]).AsString(), songs.Fields(fields_[1]).AsString()),
                  &songs.Fields(fields_[5]).AsString());
    return true;
}

InstallResult InstallUpdate(store::Catalogue& catalogue, store::TClientDataSet& update,
                            const std::string& fileName, const Progress& progress)
{
    InstallResult result;
    if (fileName.empty() || !FileExists(fileName)) {
        result.noFile = true;
        return result;
    }
    progress.label(ProgressLabelText());

    // The whole install is one change of the journal, durable once the last song is in.
    const store::JournalledChange change(catalogue);
    // Built once for the whole file. Its sets grow with each installed record, so two records of
    // one song in the same file meet as a duplicate or as versions.
    SongInstaller installer(catalogue, progress);
    const store::SongFields fields(update);

    int handled = 0;
    for (update.First(); !update.Eof(); update.Next()) {
        progress.paint();
        if (installer.Install(fields.Read(update)))
            ++result.installed;
        else
            ++result.skipped;
        // Gauge 1 counts every record handled, whether installed or skipped.
        progress.progress(1, ++handled);
    }
    return result;
}

// The total printed is gauge1Max, as passed by the caller, not installed plus skipped.
std::string InstallReport(const InstallResult& result, int gauge1Max)
{
    return song::Utf8ToCp1251("Установлено: ") + std::to_string(result.installed) +
           song::Utf8ToCp1251(" записей из ") + std::to_string(gauge1Max) +
           song::Utf8ToCp1251(". пропущено совпадений ") + std::to_string(result.skipped) + ".";
}

} // namespace maint
