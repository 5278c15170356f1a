// An update file whose bytes cannot be read exactly is refused before anything is installed.

#include "maintenance/update_file.h"
#include "maintenance/update_installer.h"

#include "maintenance_fixture.h"

#include <gtest/gtest.h>

TEST(UpdateFile, BrokenUtf8IsRefusedWithItsOffsetAndNothingIsInstalled)
{
    CatalogueFolder folder({"A"}, {{"A", "ONE", "", "", "", "Am"}}, {});
    const std::string path = folder.dir.file("upd.xml");
    WriteSongs(path, {{"ВЕТЕР", "ПЕСНЯ", "", "", "", "Am"}});
    // Re-saved in 1251 by a tool that kept the UTF-8 declaration.
    std::string bytes = TempDir::read(path);
    const std::string group = song::Cp1251ToUtf8(cp("ВЕТЕР"));
    const size_t at = bytes.find(group);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, group.size(), "\xFF\xFE\xC3(\x98" + group);
    TempDir::write(path, bytes);

    store::TClientDataSet update;
    try {
        maint::ChooseUpdateFile(update, path);
        FAIL() << "a damaged update file was accepted";
    } catch (const store::EngineError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "File \"" + path + "\" is not a valid UTF-8 file: invalid byte at offset " + std::to_string(at));
    }
    EXPECT_FALSE(update.Active());
    EXPECT_EQ(update.FileName(), "");

    // The window's edit stays empty, so installing finds no file.
    const maint::InstallResult result = maint::InstallUpdate(folder.cat, update, "");
    EXPECT_TRUE(result.noFile);
    folder.closeTables();
    EXPECT_EQ(folder.groups(), (std::vector<std::string>{"A"}));
    EXPECT_EQ(folder.songs(), (std::vector<std::string>{"A|ONE||||Am"}));
    EXPECT_EQ(TempDir::read(path), bytes);
}
