// A catalogue file that cannot be read exactly is reported at start and is still byte for byte
// the same after the program has ended.

#include "ui/main/main_window.h"

#include "common/catalogue_fixture.h"
#include "common/scripted_prompts.h"
#include "common/temp_dir.h"

#include <gtest/gtest.h>

TEST(Startup, ACatalogueFileThatCannotBeReadExactlyIsReportedAndLeftAsItWas)
{
    // Each case is the bytes written in place of one catalogue file and the error text expected
    // after that file's quoted path.
    struct Case {
        const char* what;
        const char* file;
        std::string bytes;
        std::string error; // after the file's path in quotes
    };
    // The XML declaration and the start of the field metadata, shared by both cases.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                             "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n";
    const std::string string100 = "\" fieldtype=\"string\" WIDTH=\"100\"/>\n";
    // Declares five fields without a Text field, while the rows carry Text attributes.
    const std::string songsWithoutText = head + "<FIELD attrname=\"Groop" + string100 + "<FIELD attrname=\"Soong"
        + string100 + "<FIELD attrname=\"Alboom" + string100 + "<FIELD attrname=\"Style" + string100
        + "<FIELD attrname=\"Year\" fieldtype=\"string\" WIDTH=\"4\"/>\n</FIELDS><PARAMS/></METADATA><ROWDATA>\n"
        + "<ROW Groop=\"A\" Soong=\"1\" Text=\"Am\"/>\n<ROW Groop=\"A\" Soong=\"2\" Text=\"C\"/>\n"
        + "<ROW Groop=\"A\" Soong=\"3\" Text=\"G\"/>\n<ROW Groop=\"A\" Soong=\"4\"/>\n</ROWDATA></DATAPACKET>\n";
    // The one row's group name holds bytes that are not valid UTF-8; the expected offset is the
    // position of the first 0xFF byte in the whole file.
    const std::string brokenGroup = head + "<FIELD attrname=\"Groop" + string100
        + "</FIELDS><PARAMS/></METADATA><ROWDATA>\n<ROW Groop=\"\xFF\xFE\xC3(\x98\xD0\x92\xD0\x95\"/>\n"
        + "</ROWDATA></DATAPACKET>\n";
    const Case cases[] = {
        {"songs without Text", "Soong.xml", songsWithoutText, " has no field 'Text'"},
        {"broken UTF-8", "Groop.xml", brokenGroup,
         " is not a valid UTF-8 file: invalid byte at offset " + std::to_string(brokenGroup.find('\xFF'))},
    };
    for (const Case& c : cases) {
        // Each case gets its own directory, so only that case's file is present.
        TempDir dir;
        const std::string path = dir.file(c.file);
        TempDir::write(path, c.bytes);
        ScriptedPrompts prompts;
        {
            ui::TForm1 w(prompts, dir.dir());
            w.FormDestroy();
        }
        ASSERT_EQ(prompts.messages.size(), 1u) << c.what;
        EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Error);
        EXPECT_EQ(prompts.messages[0].text.toStdString(), "File \"" + path + "\"" + c.error) << c.what;
        // The file is still byte for byte what was written, even after the program's end.
        EXPECT_EQ(TempDir::read(path), c.bytes) << c.what;
    }
}
