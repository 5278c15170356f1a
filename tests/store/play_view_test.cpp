// How the playing view was last left, kept in PlayView.xml beside the catalogue.

#include "store/play_view.h"

#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(PlayViewFile, IsWrittenWhenTheViewChangesAndReadBack)
{
    TempDir dir;
    const std::string path = dir.file(store::kPlayViewFile);
    store::PlayView view;
    view.SetPath(path);
    // A view with no file reads as the default state, and saving the default state creates
    // nothing.
    EXPECT_EQ(view.Get(), store::PlayViewState());
    view.Set(store::PlayViewState()); // the defaults: nothing to keep
    view.Save();
    EXPECT_FALSE(std::filesystem::exists(path));

    // The brace values map in order onto Dark, FullScreen, Left, Top, Width, Height, Diagrams and
    // Wrap, as the expected row shows.
    const store::PlayViewState left{true, false, 40, 30, 1500, 900, false, true};
    view.Set(left);
    EXPECT_TRUE(view.HoldsChanges());
    view.Save();
    // Only the row is searched for, so the header's exact text is not part of this test.
    EXPECT_NE(TempDir::read(path).find("<ROW Dark=\"1\" FullScreen=\"0\" Left=\"40\" Top=\"30\" Width=\"1500\" "
                                       "Height=\"900\" Diagrams=\"0\" Wrap=\"1\"/>"),
              std::string::npos)
        << TempDir::read(path);
    store::PlayView again;
    again.SetPath(path);
    EXPECT_EQ(again.Get(), left);
}

TEST(PlayViewFile, ADamagedFileIsReportedOnceAndNeverWrittenOver)
{
    TempDir dir;
    const std::string path = dir.file(store::kPlayViewFile);
    TempDir::write(path, "<DATAPACKET>");
    store::PlayView view;
    view.SetPath(path);
    EXPECT_EQ(view.Get(), store::PlayViewState());
    // The first call reports the damage and the second returns false, so the report is made once.
    EXPECT_TRUE(view.TakeDamageReport());
    EXPECT_FALSE(view.TakeDamageReport());
    // A change after damage is taken but must not reach the disk.
    view.Set(store::PlayViewState{true, true, 0, 0, 800, 600, true, false});
    view.Save();
    EXPECT_EQ(TempDir::read(path), "<DATAPACKET>");
}

TEST(PlayViewFile, ValuesItCannotReadAreTheDefaults)
{
    TempDir dir;
    const std::string path = dir.file(store::kPlayViewFile);
    TempDir::write(path, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                         "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n"
                         "<FIELD attrname=\"Dark\" fieldtype=\"string\" WIDTH=\"1\"/>\n"
                         "<FIELD attrname=\"Width\" fieldtype=\"string\" WIDTH=\"6\"/>\n"
                         "</FIELDS><PARAMS/></METADATA><ROWDATA>\n"
                         "<ROW Dark=\"x\" Width=\"1200\"/>\n</ROWDATA></DATAPACKET>\n");
    store::PlayView view;
    view.SetPath(path);
    const store::PlayViewState s = view.Get();
    // "x" cannot be read as a flag, so Dark falls back to false.
    EXPECT_FALSE(s.dark);
    EXPECT_EQ(s.width, 0); // a size without its height is no size
    // Diagrams and Wrap have no fields in this file, and both come back as true.
    EXPECT_TRUE(s.diagrams);
    EXPECT_TRUE(s.wrap);
}

} // namespace
