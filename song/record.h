#pragma once
// What the catalogue keeps of a song, and the facts of its files: field names, widths and defaults,
// the song-file extensions and the one rule that makes a file name of a group or a title.

#include <array>
#include <string>
#include <string_view>

namespace song {

// One song as it goes into the catalogue (code page 1251 text).
struct Song {
    std::string group, title, album, style, year, text;
};

enum class FieldKind { String, Memo };

// One field of a catalogue table: its name in the files, its kind, its width in bytes (0 for a memo).
struct Field {
    std::string_view name;
    FieldKind kind;
    int width;
};

inline constexpr int kNameWidth = 100; // groups, titles, albums and styles
inline constexpr int kYearWidth = 4;

inline constexpr Field kGroupField{"Groop", FieldKind::String, kNameWidth};
inline constexpr Field kTitleField{"Soong", FieldKind::String, kNameWidth};
inline constexpr Field kAlbumField{"Alboom", FieldKind::String, kNameWidth};
inline constexpr Field kStyleField{"Style", FieldKind::String, kNameWidth};
inline constexpr Field kYearField{"Year", FieldKind::String, kYearWidth};
inline constexpr Field kTextField{"Text", FieldKind::Memo, 0};

// The three tables' fields in file order.
inline constexpr std::array<Field, 1> kGroupFields{kGroupField};
inline constexpr std::array<Field, 6> kSongFields{kGroupField, kTitleField, kAlbumField,
                                                  kStyleField, kYearField,  kTextField};
inline constexpr std::array<Field, 3> kAlbumFields{kGroupField, kAlbumField, kYearField};

// The member of Song that holds each of kSongFields, in the same order.
inline constexpr std::array<std::string Song::*, 6> kSongMembers{&Song::group, &Song::title, &Song::album,
                                                                 &Song::style, &Song::year,  &Song::text};

// The values the song details dialog offers a new song, and what a file that does not say gets (UTF-8:
// the windows show them, the core compares with the 1251 forms below).
inline constexpr std::string_view kUnknownAlbumUtf8 = "Неизвестный альбом";
inline constexpr std::string_view kUnknownStyleUtf8 = "Неизвестно";
// The style a new song gets in a group that has no song yet.
inline constexpr std::string_view kNewSongStyleUtf8 = "Неизвестный стиль";
inline constexpr std::string_view kUnknownYear = "0000";

std::string UnknownAlbum(); // kUnknownAlbumUtf8 in 1251
std::string UnknownStyle(); // kUnknownStyleUtf8 in 1251

// A value cut to a field's width, as the table stores it.
std::string CutToWidth(std::string value, const Field& field);

// The extensions of song files, lower case with the dot: plain text, then the ChordPro ones.
inline constexpr std::string_view kTextExtension = ".txt";
inline constexpr std::string_view kChordProExtension = ".cho"; // the one exports write
inline constexpr std::array<std::string_view, 4> kChordProExtensions{".cho", ".chopro", ".crd", ".pro"};

// ASCII capitals made small; every other byte stays.
std::string LowerAscii(std::string_view s);

// The extension of a path's file name (from its last dot, lower-cased ASCII), empty when it has none.
std::string ExtensionOf(std::string_view path);
bool IsChordProName(std::string_view path);
// A ChordPro name or a plain text one.
bool IsSongFileName(std::string_view path);

// A group or title (1251) made fit to be one file name: '/', '\' and control bytes become '_', and
// "", "." and ".." get a leading '_'. The result stays 1251.
std::string FileStem(std::string_view name);

} // namespace song
