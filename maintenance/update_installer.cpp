#include "maintenance/update_installer.h"

#include "maintenance/update_file.h"
#include "store/codepage.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace maint {

namespace {

// Texts of the catalogue's songs by their joined Groop+Soong key, in table order. The pointers
// refer to the engine's stored values, which stay in place while records are only added.
using SongsByKey = std::unordered_map<std::string, std::vector<const std::string*>>;

std::string joined(const std::string& a, const std::string& b)
{
    std::string s;
    s.reserve(a.size() + b.size());
    s += a;
    s += b;
    return s;
}

} // namespace

InstallResult InstallUpdate(store::Catalogue& catalogue, store::TClientDataSet& update,
                            const std::string& fileName, const Progress& progress)
{
    InstallResult result;
    if (fileName.empty() || !FileExists(fileName)) {
        result.noFile = true;
        return result;
    }
    progress.label(ProgressLabelText());

    store::TClientDataSet& groups = catalogue.ClientDataSet1;
    store::TClientDataSet& songs = catalogue.ClientDataSet2;
    store::TClientDataSet& albums = catalogue.ClientDataSet3;

    // One pass over each table stands in for the per-record scans: the scans only ask "is there
    // an equal key", except the song scan, which also needs the texts in table order.
    std::unordered_set<std::string> groupNames;
    {
        const int g = groups.FieldByName("Groop").Index();
        for (groups.First(); !groups.Eof(); groups.Next())
            groupNames.insert(groups.Fields(g).AsString());
    }
    std::unordered_set<std::string> albumKeys;
    {
        const int g = albums.FieldByName("Groop").Index();
        const int a = albums.FieldByName("Alboom").Index();
        for (albums.First(); !albums.Eof(); albums.Next())
            albumKeys.insert(joined(albums.Fields(g).AsString(), albums.Fields(a).AsString()));
    }
    SongsByKey songKeys;
    const int sg = songs.FieldByName("Groop").Index();
    const int ss = songs.FieldByName("Soong").Index();
    const int st = songs.FieldByName("Text").Index();
    for (songs.First(); !songs.Eof(); songs.Next())
        songKeys[joined(songs.Fields(sg).AsString(), songs.Fields(ss).AsString())].push_back(&songs.Fields(st).AsString());

    const int ug = update.FieldByName("Groop").Index();
    const int us = update.FieldByName("Soong").Index();
    const int ua = update.FieldByName("Alboom").Index();
    const int uy = update.FieldByName("Style").Index();
    const int ur = update.FieldByName("Year").Index();
    const int ut = update.FieldByName("Text").Index();

    int handled = 0;
    for (update.First(); !update.Eof(); update.Next()) {
        progress.paint();
        const std::string uGroup = update.Fields(ug).AsString();
        const std::string uTitle = update.Fields(us).AsString();
        const std::string uAlbum = update.Fields(ua).AsString();
        const std::string uText = update.Fields(ut).AsString();

        // Group.
        progress.max(2, groups.RecordCount());
        progress.progress(2, groups.RecordCount());
        if (!groupNames.contains(uGroup)) {
            groups.Insert();
            groups.FieldByName("Groop").SetAsString(uGroup);
            groups.Post();
            groupNames.insert(groups.FieldByName("Groop").AsString());
        }

        // Album.
        progress.max(2, albums.RecordCount());
        progress.progress(2, albums.RecordCount());
        if (!albumKeys.contains(joined(uGroup, uAlbum))) {
            albums.Insert();
            albums.FieldByName("Groop").SetAsString(uGroup);
            albums.FieldByName("Alboom").SetAsString(uAlbum);
            albums.FieldByName("Year").SetAsString(update.Fields(ur).AsString());
            albums.Post();
            albumKeys.insert(joined(albums.FieldByName("Groop").AsString(), albums.FieldByName("Alboom").AsString()));
        }

        // Song. The scan with suffix s meets, in table order, the songs keyed Groop+Soong+s: an
        // equal text notes a duplicate, the first other text restarts the scan with the next suffix.
        progress.max(2, songs.RecordCount());
        std::string suffix;
        int n = 1;
        bool duplicate = false;
        for (;;) {
            bool restarted = false;
            auto it = songKeys.find(joined(uGroup, uTitle) + suffix);
            if (it != songKeys.end()) {
                for (const std::string* text : it->second) {
                    if (*text == uText) {
                        duplicate = true;
                    } else {
                        suffix = " VER." + std::to_string(n++);
                        progress.progress(2, 0);
                        restarted = true;
                        break;
                    }
                }
            }
            if (!restarted)
                break;
        }
        progress.progress(2, songs.RecordCount());

        if (duplicate) {
            ++result.skipped;
        } else {
            songs.Insert();
            songs.Fields(sg).SetAsString(uGroup);
            songs.Fields(ss).SetAsString(uTitle + suffix);
            songs.FieldByName("Alboom").SetAsString(uAlbum);
            songs.FieldByName("Style").SetAsString(update.Fields(uy).AsString());
            songs.FieldByName("Year").SetAsString(update.Fields(ur).AsString());
            songs.Fields(st).SetAsString(uText);
            songs.Post();
            songKeys[joined(songs.Fields(sg).AsString(), songs.Fields(ss).AsString())].push_back(&songs.Fields(st).AsString());
            ++result.installed;
        }
        progress.progress(1, ++handled);
    }
    return result;
}

std::string InstallReport(const InstallResult& result, int gauge1Max)
{
    return store::Utf8ToCp1251("Установлено: ") + std::to_string(result.installed) +
           store::Utf8ToCp1251(" записей из ") + std::to_string(gauge1Max) +
           store::Utf8ToCp1251(". пропущено совпадений ") + std::to_string(result.skipped) + ".";
}

} // namespace maint
