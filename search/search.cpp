// Finding songs: the entry points of search.h over the index, and a hit as it shows.
#include "search/search.h"

#include "search/index.h"
#include "search/match.h"
#include "song/record.h"

namespace search {

// Each call builds a fresh Index, so the records are read as they are now. The vector copies the
// SongRef views, but those views still borrow the caller's bytes.
std::vector<Hit> Find(std::span<const SongRef> songs, std::string_view query, Scope scope,
                      const std::atomic<bool>* cancel)
{
    return Index(std::vector<SongRef>(songs.begin(), songs.end())).Find(query, scope, cancel);
}

std::vector<Hit> Find(const store::TClientDataSet& songs, std::string_view query, Scope scope,
                      const std::atomic<bool>* cancel)
{
    return Index(songs).Find(query, scope, cancel);
}

std::vector<SongRef> SongsOf(const store::TClientDataSet& songs)
{
    const int group = songs.FindField(song::kGroupField.name);
    const int title = songs.FindField(song::kTitleField.name);
    const int text = songs.FindField(song::kTextField.name);
    std::vector<SongRef> out;
    // If any of the three fields is missing, the result is empty and nothing is found, rather than
    // indexing the values with a negative column.
    if (group < 0 || title < 0 || text < 0)
        return out;
    const int n = songs.AllRecordCount();
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::vector<std::string>& v = songs.AllRecordValues(i);
        // The views point into the strings that AllRecordValues returns by reference, so they
        // follow that table's storage.
        out.push_back({v[static_cast<size_t>(group)], v[static_cast<size_t>(title)], v[static_cast<size_t>(text)]});
    }
    return out;
}

std::string Hit::Line() const
{
    // Only a lyrics hit has a line, and it is cut only here, for the hits that are actually shown.
    return inLyrics ? detail::ShownLine(text, linePos, lineLen) : std::string();
}

std::string HitText(const Hit& hit)
{
    std::string s;
    // The 72 extra bytes leave room for both three-byte separators and a shown line of about 60
    // bytes with its two ellipsis bytes.
    s.reserve(hit.group.size() + hit.title.size() + 72);
    s += hit.group;
    s += " - ";
    s += hit.title;
    if (hit.inLyrics) {
        // In code page 1251, byte 0x97 is the em dash the header shows.
        s += " \x97 ";
        s += hit.Line();
    }
    return s;
}

} // namespace search
