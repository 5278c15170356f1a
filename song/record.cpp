/*
 * Holds the catalogue's small rules for values and file names: the 1251 forms of the default
 * names, cutting a value to a field's width, and extension tests that ignore ASCII case.
 */
#include "song/record.h"

#include "song/codepage.h"

#include <algorithm>
#include <filesystem>

namespace song {

std::string UnknownAlbum() { return Utf8ToCp1251(kUnknownAlbumUtf8); }

std::string UnknownStyle() { return Utf8ToCp1251(kUnknownStyleUtf8); }

std::string CutToWidth(std::string value, const Field& field)
{
    // A memo field has width 0 and is never cut; the cut counts bytes, which in 1251 is one per
    // character.
    if (field.width > 0 && value.size() > static_cast<size_t>(field.width))
        value.resize(static_cast<size_t>(field.width));
    return value;
}

std::string LowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string ExtensionOf(std::string_view path)
{
    return LowerAscii(std::filesystem::path(path).extension().string());
}

bool IsChordProName(std::string_view path)
{
    const std::string ext = ExtensionOf(path);
    // Compares the lower-cased extension, so "SONG.CHO" counts.
    return std::find(kChordProExtensions.begin(), kChordProExtensions.end(), ext) != kChordProExtensions.end();
}

bool IsSongFileName(std::string_view path) { return IsChordProName(path) || ExtensionOf(path) == kTextExtension; }

std::string FileStem(std::string_view name)
{
    std::string stem(name);
    for (char& c : stem)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            c = '_';
    // The prefix keeps special names out: "" becomes "_" and ".." becomes "_..".
    if (stem.empty() || stem == "." || stem == "..")
        stem = "_" + stem;
    return stem;
}

} // namespace song
