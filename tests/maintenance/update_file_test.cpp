/*
 * Tests how an update file is chosen and recognised. WithXmlExtension decides the name actually
 * read. ChooseUpdateFile loads that file into the caller's table and sorts it into Accepted,
 * OtherFieldNames, NotUpdateFile or Missing, along with a message or a record-count label. A
 * parameterised suite saves tables of many field layouts and checks each outcome against
 * Recognize, while further tests cover the catalogue's own files, names with another extension and
 * DefineUpdateFields. The given table stays open on the chosen file, keeps its file when the name
 * is missing, and is reset when loading fails.
 */
#include "maintenance/update_file.h"

#include "maintenance_fixture.h"

#include <gtest/gtest.h>

namespace {

using Outcome = maint::UpdateFileChoice::Outcome;

// Only the last extension of the file name is replaced, whatever its letter case; dots in
// directory names are left alone, and a trailing dot gets "xml" appended.
TEST(UpdateFile, ExtensionIsReplacedOrAppended)
{
    const std::pair<const char*, const char*> cases[] = {
        {"songs.txt", "songs.xml"},       {"songs", "songs.xml"},
        {"/a/b/songs.XML", "/a/b/songs.xml"}, {"/a/v1.2/songs", "/a/v1.2/songs.xml"},
        {"a.b.c", "a.b.xml"},             {"songs.", "songs.xml"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(maint::WithXmlExtension(in), out) << in;
}

// One parameter: the field names and types to save, how many rows to write, and the outcome
// expected.
struct TableShape {
    const char* name;
    std::vector<std::pair<std::string, store::FieldType>> fields;
    int records;
    Outcome outcome;
};

// Lets gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const TableShape& t, std::ostream* os) { *os << t.name; }

class Recognising : public ::testing::TestWithParam<TableShape> {};

TEST_P(Recognising, ChoosingAFileLoadsItAndAppliesTheRule)
{
    const TableShape& shape = GetParam();
    TempDir dir;
    store::TClientDataSet t;
    for (const auto& [name, type] : shape.fields)
        t.AddFieldDef(name, type, type == store::FieldType::String ? 7 : 0);
    t.CreateDataSet();
    for (int i = 0; i < shape.records; ++i) {
        t.Insert();
        t.Fields(0).SetAsString("r" + std::to_string(i));
        t.Post();
    }
    const std::string path = dir.file("upd.xml");
    t.SaveToFile(path);

    store::TClientDataSet update;
    const maint::UpdateFileChoice c = maint::ChooseUpdateFile(update, path);
    EXPECT_EQ(c.outcome, shape.outcome);
    // The path already ends in ".xml", so the chosen name equals it unchanged.
    EXPECT_EQ(c.fileName, path);
    EXPECT_EQ(maint::Recognize(update) == maint::Recognition::Accepted, shape.outcome == Outcome::Accepted);
    EXPECT_TRUE(update.Active()) << "the table stays open on the chosen file";
    // Refusal gives the path, three spaces and the text, with no label; any other outcome,
    // OtherFieldNames included, gives an empty message and a label with the row count, which is 0
    // for EmptyUpdate.
    if (shape.outcome == Outcome::NotUpdateFile) {
        EXPECT_EQ(u8(c.message), path + "   Данный файл не является файлом обновления базы!");
        EXPECT_EQ(c.label, "");
    } else {
        EXPECT_EQ(c.message, "");
        EXPECT_EQ(c.records, shape.records);
        EXPECT_EQ(u8(c.label), "В данном обновлении " + std::to_string(shape.records) + " записей");
    }
}

using FT = store::FieldType;
// Field types and sizes do not matter, but the names must match in letter case and in order, and
// there must be exactly six fields: a seventh makes the file no update.
const TableShape kShapes[] = {
    {"SongsTable", {{"Groop", FT::String}, {"Soong", FT::String}, {"Alboom", FT::String}, {"Style", FT::String},
                    {"Year", FT::String}, {"Text", FT::Memo}}, 2, Outcome::Accepted},
    {"EmptyUpdate", {{"Groop", FT::String}, {"Soong", FT::String}, {"Alboom", FT::String}, {"Style", FT::String},
                     {"Year", FT::String}, {"Text", FT::Memo}}, 0, Outcome::Accepted},
    {"OtherTypesAndSizes", {{"Groop", FT::Memo}, {"Soong", FT::Memo}, {"Alboom", FT::String}, {"Style", FT::Memo},
                            {"Year", FT::Memo}, {"Text", FT::String}}, 1, Outcome::Accepted},
    {"OtherLetterCase", {{"groop", FT::String}, {"soong", FT::String}, {"alboom", FT::String}, {"style", FT::String},
                         {"year", FT::String}, {"text", FT::Memo}}, 4, Outcome::OtherFieldNames},
    {"OtherOrder", {{"Soong", FT::String}, {"Groop", FT::String}, {"Alboom", FT::String}, {"Style", FT::String},
                    {"Year", FT::String}, {"Text", FT::Memo}}, 1, Outcome::OtherFieldNames},
    {"GroupsTable", {{"Groop", FT::String}}, 1, Outcome::NotUpdateFile},
    {"AlbumsTable", {{"Groop", FT::String}, {"Alboom", FT::String}, {"Year", FT::String}}, 1, Outcome::NotUpdateFile},
    {"SevenFields", {{"Groop", FT::String}, {"Soong", FT::String}, {"Alboom", FT::String}, {"Style", FT::String},
                     {"Year", FT::String}, {"Text", FT::Memo}, {"Extra", FT::String}}, 1, Outcome::NotUpdateFile},
};

INSTANTIATE_TEST_SUITE_P(Shapes, Recognising, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

// Among the catalogue's own files, only the songs file passes as an update.
TEST(UpdateFile, CatalogueFilesThemselvesAreRecognisedByName)
{
    CatalogueFolder f({"G"}, {{"G", "T", "", "", "", "x"}}, {{"G", "A", ""}});
    f.closeTables();
    store::TClientDataSet update;
    EXPECT_EQ(maint::ChooseUpdateFile(update, f.dir.file("Soong.xml")).outcome, Outcome::Accepted);
    const maint::UpdateFileChoice groups = maint::ChooseUpdateFile(update, f.dir.file("Groop.xml"));
    EXPECT_EQ(u8(groups.message), f.dir.file("Groop.xml") + "   Данный файл не является файлом обновления базы!");
    EXPECT_EQ(maint::ChooseUpdateFile(update, f.dir.file("AlboomList.xml")).outcome, Outcome::NotUpdateFile);
}

TEST(UpdateFile, ChosenNameIsUsedWithXmlExtension)
{
    TempDir dir;
    WriteSongs(dir.file("songs.xml"), {{"G", "T", "", "", "", "x"}});
    TempDir::write(dir.file("songs.txt"), "not a table");
    TempDir::write(dir.file("lonely.txt"), "not a table");
    store::TClientDataSet update;

    // A ".txt" name is read as its ".xml" form, so the text file's contents are never parsed.
    const maint::UpdateFileChoice c = maint::ChooseUpdateFile(update, dir.file("songs.txt"));
    EXPECT_EQ(c.outcome, Outcome::Accepted);
    EXPECT_EQ(c.fileName, dir.file("songs.xml"));
    EXPECT_EQ(c.records, 1);

    // A name that does not exist changes nothing: the table stays on the file chosen before.
    EXPECT_EQ(maint::ChooseUpdateFile(update, dir.file("none.xml")).outcome, Outcome::Missing);
    EXPECT_EQ(update.FileName(), dir.file("songs.xml"));

    // An existing name whose ".xml" form is missing fails, and leaves the table at rest.
    EXPECT_THROW(maint::ChooseUpdateFile(update, dir.file("lonely.txt")), store::EngineError);
    EXPECT_FALSE(update.Active());
    EXPECT_EQ(update.FieldDefCount(), 0);
    EXPECT_EQ(update.FileName(), "");
}

TEST(UpdateFile, DefinesTheSixFieldsInOrder)
{
    store::TClientDataSet t;
    maint::DefineUpdateFields(t);
    t.CreateDataSet();
    EXPECT_EQ(maint::Recognize(t), maint::Recognition::Accepted);
    // Field 4 is Year, with size 4; field 5 is Text, a memo.
    EXPECT_EQ(t.FieldAt(4).size, 4);
    EXPECT_EQ(t.FieldAt(5).type, store::FieldType::Memo);
}

} // namespace
