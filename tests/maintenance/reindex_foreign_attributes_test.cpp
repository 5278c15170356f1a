// Reindexing rewrites the files from the records in memory, and that includes what another
// program wrote into a row beside the catalogue's fields.

#include "maintenance/reindex.h"

#include "maintenance_fixture.h"

#include <gtest/gtest.h>

TEST(ReindexingForeignFiles, KeepsRowAttributesThatNoFieldNames)
{
    TempDir dir;
    WriteGroups(dir.file(store::kGroupsFile), {"A"});
    WriteAlbums(dir.file(store::kAlbumsFile), {{"A", "X", "1999"}});
    WriteSongs(dir.file(store::kSongsFile), {{"A", "one", "", "", "", "Am"}, {"A", "two", "", "", "", "C"}});
    // Another program's marks on a song and an album.
    for (const auto& [file, row, mark] : {std::tuple{store::kSongsFile, "Soong=\"two\"", " Rating=\"5 &amp; up\""},
                                          std::tuple{store::kAlbumsFile, "Alboom=\"X\"", " Cover=\"x.jpg\""}}) {
        std::string bytes = TempDir::read(dir.file(file));
        const size_t at = bytes.find("/>", bytes.find(row));
        bytes.insert(at, mark);
        TempDir::write(dir.file(file), bytes);
    }
    store::Catalogue cat;
    OpenLinked(cat, dir.dir());

    maint::Reindex(cat, "no");
    cat.CloseTables();

    const std::string songs = TempDir::read(dir.file(store::kSongsFile));
    EXPECT_NE(songs.find("<ROW Groop=\"A\" Soong=\"two\" Text=\"C\" Rating=\"5 &amp; up\"/>"), std::string::npos)
        << songs;
    EXPECT_NE(songs.find("<ROW Groop=\"A\" Soong=\"one\" Text=\"Am\"/>"), std::string::npos) << songs;
    const std::string albums = TempDir::read(dir.file(store::kAlbumsFile));
    EXPECT_NE(albums.find("<ROW Groop=\"A\" Alboom=\"X\" Year=\"1999\" Cover=\"x.jpg\"/>"), std::string::npos)
        << albums;
}
