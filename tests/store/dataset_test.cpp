/*
 * Tests TClientDataSet, an in-memory table of named fields that is read from and written to XML
 * data packet files. The tests cover field definition and table creation; the cursor with Insert,
 * Edit, Post, Cancel and Delete; width cuts; unique and ordering indexes; and master and detail
 * tables linked through TDataSource. They also cover saving and loading, other writers' files, and
 * the change count with its log and its readers on other threads. Three helpers define a
 * four-field song table, add one posted record, and walk the cursor from First to Eof collecting
 * one field. Posted changes reach the file only at Close or an explicit save.
 */
#include "song/codepage.h"
#include "store/dataset.h"

#include "common/file_size_limit.h"
#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <optional>

#include <atomic>
#include <functional>
#include <thread>


using namespace store;
using namespace song;

namespace {

// Three string fields, 100, 100 and 4 bytes wide, and a memo without a width.
void defineSongs(TClientDataSet& t)
{
    t.AddFieldDef("Groop", FieldType::String, 100);
    t.AddFieldDef("Soong", FieldType::String, 100);
    t.AddFieldDef("Year", FieldType::String, 4);
    t.AddFieldDef("Text", FieldType::Memo);
}

// Goes through Insert and Post, so the table must be active. Year is never set and stays null.
void add(TClientDataSet& t, const std::string& group, const std::string& song, const std::string& text = {})
{
    t.Insert();
    t.FieldByName("Groop").SetAsString(group);
    t.FieldByName("Soong").SetAsString(song);
    t.FieldByName("Text").SetAsString(text);
    t.Post();
}

// Leaves the cursor at Eof, so a test that writes afterwards must move it first.
std::vector<std::string> walk(TClientDataSet& t, const char* field)
{
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next())
        out.push_back(t.FieldByName(field).AsString());
    return out;
}

} // namespace

TEST(Dataset, CreatesEmptyTableWithItsFieldsAndFindsThemInAnyCase)
{
    TClientDataSet t;
    defineSongs(t);
    t.CreateDataSet();
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 0);
    EXPECT_TRUE(t.Eof());
    ASSERT_EQ(t.FieldCount(), 4);
    EXPECT_EQ(t.Fields(3).FieldName(), "Text");
    // Field names are found in any case. Index is the position in definition order.
    EXPECT_EQ(t.FieldByName("text").Index(), 3);
    EXPECT_EQ(t.FieldByName("GROOP").Index(), 0);
    try {
        t.FieldByName("Title");
        FAIL() << "no error for an unknown field";
    } catch (const EngineError& e) {
        // An unknown name throws EngineError with this exact text rather than returning a missing
        // field.
        EXPECT_STREQ(e.what(), "Field 'Title' not found");
    }
}

TEST(Dataset, InsertEditCancelDeleteAndTheForwardWalk)
{
    TClientDataSet t;
    defineSongs(t);
    t.CreateDataSet();
    add(t, "A", "one");
    add(t, "A", "two");
    add(t, "B", "three");
    EXPECT_EQ(walk(t, "Soong"), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_TRUE(t.HoldsChanges());

    // The second record's edit is posted. The first record's edit and the pending insert are
    // cancelled, so neither leaves a trace.
    t.First();
    t.Next();
    t.Edit();
    t.FieldByName("Soong").SetAsString("TWO");
    t.Post();
    t.First();
    t.Edit();
    t.FieldByName("Soong").SetAsString("dropped");
    t.Cancel();
    t.Insert();
    t.FieldByName("Soong").SetAsString("never posted");
    t.Cancel();
    EXPECT_EQ(walk(t, "Soong"), (std::vector<std::string>{"one", "TWO", "three"}));

    t.First();
    t.Next();
    // Deleting the second record leaves the cursor on the record after it, and the count drops to
    // 2.
    t.Delete();
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.FieldByName("Soong").AsString(), "three");
    EXPECT_EQ(walk(t, "Soong"), (std::vector<std::string>{"one", "three"}));

    // Writing outside insert or edit state is refused.
    EXPECT_THROW(t.FieldByName("Soong").SetAsString("x"), EngineError);
}

TEST(Dataset, ValuesAreCutToTheFieldWidthAndMemosAreNot)
{
    TClientDataSet t;
    defineSongs(t);
    t.CreateDataSet();
    t.Insert();
    // Year is 4 wide, so "200799" keeps its first four bytes, "2007". Likewise 150 bytes become
    // the 100 of Soong, while the 5000-byte memo is kept whole.
    t.FieldByName("Year").SetAsString("200799");
    t.FieldByName("Soong").SetAsString(std::string(150, 'x'));
    t.FieldByName("Text").SetAsString(std::string(5000, 'y'));
    t.Post();
    EXPECT_EQ(t.FieldByName("Year").AsString(), "2007");
    EXPECT_EQ(t.FieldByName("Soong").AsString(), std::string(100, 'x'));
    EXPECT_EQ(t.FieldByName("Text").AsString().size(), 5000u);
    EXPECT_TRUE(t.FieldByName("Groop").IsNull());
}

TEST(Dataset, UniqueIndexRefusesADuplicateAndOrdersTheTable)
{
    TClientDataSet g;
    g.AddFieldDef("Groop", FieldType::String, 100);
    g.CreateDataSet();
    // The unique index is added after CreateDataSet and still applies to every later Post.
    g.AddIndexDef("GroopIndex", "Groop", true, true);
    for (const char* name : {"Ветер", "Алиса", "Кино"}) {
        g.Insert();
        g.FieldByName("Groop").SetAsString(Utf8ToCp1251(name));
        g.Post();
    }
    g.Insert();
    g.FieldByName("Groop").SetAsString(Utf8ToCp1251("Кино"));
    try {
        // A second "Кино" fails at Post with "Key violation.". Cancel then drops the pending
        // insert, leaving 3 records.
        g.Post();
        FAIL() << "duplicate accepted";
    } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), "Key violation.");
    }
    g.Cancel();
    EXPECT_EQ(g.RecordCount(), 3);

    // Selecting the index orders the walk by the stored cp1251 bytes. SetKey and GotoKey then find
    // a record by that key.
    g.SetIndexName("GroopIndex");
    EXPECT_EQ(walk(g, "Groop"), (std::vector<std::string>{Utf8ToCp1251("Алиса"), Utf8ToCp1251("Ветер"),
                                                         Utf8ToCp1251("Кино")}));
    g.SetKey();
    g.FieldByName("Groop").SetAsString(Utf8ToCp1251("Ветер"));
    EXPECT_TRUE(g.GotoKey());
    EXPECT_EQ(g.FieldByName("Groop").AsString(), Utf8ToCp1251("Ветер"));
}

TEST(Dataset, DetailFollowsEveryMasterMoveAndTakesItsGroupOnInsert)
{
    TClientDataSet groups, songs;
    TDataSource source(&groups);
    groups.AddFieldDef("Groop", FieldType::String, 100);
    groups.CreateDataSet();
    defineSongs(songs);
    songs.CreateDataSet();
    for (const char* g : {"A", "B", "C"}) {
        groups.Insert();
        groups.FieldByName("Groop").SetAsString(g);
        groups.Post();
    }
    add(songs, "B", "b1");
    add(songs, "A", "a1");
    add(songs, "B", "b2");
    add(songs, "C", "c1");

    // Once linked, the songs table shows only the current group's records, in the order they were
    // added: b1 before b2.
    songs.SetMasterSource(&source);
    songs.SetIndexFieldNames("Groop");
    songs.SetMasterFields("Groop");

    groups.First();
    EXPECT_EQ(walk(songs, "Soong"), (std::vector<std::string>{"a1"}));
    groups.Next();
    EXPECT_EQ(walk(songs, "Soong"), (std::vector<std::string>{"b1", "b2"}));
    EXPECT_EQ(songs.RecordCount(), 2);

    // An insert in the detail takes its Groop from the current master record, here B.
    songs.Insert();
    songs.FieldByName("Soong").SetAsString("b3");
    songs.Post();
    EXPECT_EQ(songs.FieldByName("Groop").AsString(), "B");
    EXPECT_EQ(walk(songs, "Soong"), (std::vector<std::string>{"b1", "b2", "b3"}));

    groups.Next();
    EXPECT_EQ(walk(songs, "Soong"), (std::vector<std::string>{"c1"}));

    // Lifting the link: every record, ordered by group while the index field stays.
    songs.SetMasterFields("");
    EXPECT_EQ(walk(songs, "Soong"), (std::vector<std::string>{"a1", "b1", "b2", "b3", "c1"}));
    // Clearing the index field too brings back the order of adding, so b3, added last, comes last.
    songs.SetIndexFieldNames("");
    EXPECT_EQ(walk(songs, "Soong"), (std::vector<std::string>{"b1", "a1", "b2", "c1", "b3"}));
}

TEST(Dataset, CloseWritesOnlyWhenTheTableHoldsChanges)
{
    TempDir dir;
    const std::string path = dir.file("t.xml");
    TClientDataSet t;
    defineSongs(t);
    t.CreateDataSet();
    // SaveToFile makes the file, and SetFileName binds the table to it for the later Close and
    // Open.
    t.SaveToFile(path);
    t.SetFileName(path);
    t.Close();
    const std::string empty = TempDir::read(path);

    t.Open();
    add(t, "A", "song");
    // Post alone does not write: the file still holds the empty table until Close.
    EXPECT_EQ(TempDir::read(path), empty) << "a posted change must wait for the close";
    t.Close();
    EXPECT_NE(TempDir::read(path), empty);
    t.Open();
    EXPECT_EQ(walk(t, "Soong"), (std::vector<std::string>{"song"}));
}

TEST(Dataset, EveryByteValueSurvivesSaveAndLoad)
{
    TempDir dir;
    const std::string path = dir.file("bytes.xml");
    std::string all;
    // Bytes 1 through 255, leaving out 0. They fill a 255-wide field exactly, so nothing is cut.
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    {
        TClientDataSet t;
        t.AddFieldDef("Name", FieldType::String, 255);
        t.AddFieldDef("Text", FieldType::Memo);
        t.AddFieldDef("Empty", FieldType::String, 10);
        t.CreateDataSet();
        t.Insert();
        t.FieldByName("Name").SetAsString(all);
        t.FieldByName("Text").SetAsString("Am  C\r\n" + all + "\r\n");
        t.Post();
        t.SaveToFile(path);
    }
    TClientDataSet back;
    back.SetFileName(path);
    back.Open();
    ASSERT_EQ(back.RecordCount(), 1);
    EXPECT_EQ(back.FieldByName("Name").AsString(), all);
    EXPECT_EQ(back.FieldByName("Text").AsString(), "Am  C\r\n" + all + "\r\n");
    // A field never set stays null after the round trip, and the field widths and types are read
    // back from the file's metadata.
    EXPECT_TRUE(back.FieldByName("Empty").IsNull());
    EXPECT_EQ(back.FieldAt(0).size, 255);
    EXPECT_EQ(back.FieldAt(1).type, FieldType::Memo);
}

TEST(Dataset, WritesTheDataPacketLayout)
{
    TempDir dir;
    const std::string path = dir.file("g.xml");
    TClientDataSet t;
    t.AddFieldDef("Groop", FieldType::String, 100);
    t.AddFieldDef("Text", FieldType::Memo);
    t.CreateDataSet();
    t.Insert();
    // The value is stored as cp1251 and written as UTF-8, with & and quotes escaped in the
    // attribute.
    t.FieldByName("Groop").SetAsString(Utf8ToCp1251("ВЕТЕР & \"Ко\""));
    t.FieldByName("Text").SetAsString("Am\r\n<b>");
    t.Post();
    t.Insert();
    t.Post();
    t.SaveToFile(path);
    // A memo is declared as bin.hex with SUBTYPE Text but still written as escaped text. CR and LF
    // become &#13;&#10;, < and > are escaped, and a record with no values is written as <ROW/>.
    EXPECT_EQ(TempDir::read(path),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n"
              "<FIELD attrname=\"Groop\" fieldtype=\"string\" WIDTH=\"100\"/>\n"
              "<FIELD attrname=\"Text\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>\n"
              "</FIELDS><PARAMS/></METADATA><ROWDATA>\n"
              "<ROW Groop=\"ВЕТЕР &amp; &quot;Ко&quot;\" Text=\"Am&#13;&#10;&lt;b&gt;\"/>\n"
              "<ROW/>\n"
              "</ROWDATA></DATAPACKET>\n");
}

TEST(Dataset, ReadsFilesOfOtherWritersAndOtherEncodings)
{
    TempDir dir;
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> expected;
    } cases[] = {
        {"declared windows-1251",
         "<?xml version=\"1.0\" encoding=\"windows-1251\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
         "<FIELD attrname=\"Groop\" fieldtype=\"string\" WIDTH=\"100\"/></FIELDS></METADATA><ROWDATA>"
         "<ROW Groop=\"\xC2\xE5\xF2\xE5\xF0\"/></ROWDATA></DATAPACKET>",
         {"\xC2\xE5\xF2\xE5\xF0"}},
        {"raw 1251 without declaration",
         "<DATAPACKET><METADATA><FIELDS><FIELD AttrName=\"Groop\" FieldType=\"string\" Width=\"100\"/>"
         "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW Groop=\"\xCA\xE8\xED\xEE\"/></ROWDATA></DATAPACKET>",
         {"\xCA\xE8\xED\xEE"}},
        {"change log: original, modified, deleted, inserted",
         "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
         "<FIELD attrname=\"Groop\" fieldtype=\"string\" WIDTH=\"100\"/>"
         "<FIELD attrname=\"Year\" fieldtype=\"string\" WIDTH=\"4\"/></FIELDS>"
         "<PARAMS CHANGE_LOG=\"1 0 8\"/></METADATA><ROWDATA>"
         "<ROW RowState=\"1\" Groop=\"old\" Year=\"1999\"/><ROW RowState=\"8\" Groop=\"new\"/>"
         "<ROW RowState=\"2\" Groop=\"gone\"/><ROW RowState=\"4\" Groop=\"added\" Year=\"2001\"/>"
         "<ROW Groop=\"plain\" Unknown=\"x\"/></ROWDATA></DATAPACKET>",
         {"new1999", "added2001", "plain"}},
    };
    for (const Case& c : cases) {
        const std::string path = dir.file("in.xml");
        TempDir::write(path, c.bytes);
        TClientDataSet t;
        t.SetFileName(path);
        t.Open();
        std::vector<std::string> got;
        for (t.First(); !t.Eof(); t.Next()) {
            std::string v = t.FieldByName("Groop").AsString();
            // FindField returns a negative index when the file has no such field, as in the first
            // two cases.
            if (t.FindField("Year") >= 0)
                v += t.FieldByName("Year").AsString();
            got.push_back(v);
        }
        EXPECT_EQ(got, c.expected) << c.what;
        t.Close();
    }
}

TEST(Dataset, BadFilesRaiseTheEngineErrorAndStayUntouched)
{
    TempDir dir;
    // The failures are text that is not XML, a packet cut off mid-attribute, and well-formed XML
    // with another root element.
    const char* bodies[] = {
        "this is not xml at all",
        "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS><FIELD attrname=\"Gro",
        "<?xml version=\"1.0\"?><catalogue><group name=\"x\"/></catalogue>",
    };
    for (const char* body : bodies) {
        const std::string path = dir.file("bad.xml");
        TempDir::write(path, body);
        {
            TClientDataSet t;
            t.SetFileName(path);
            // A failed Open throws, leaves the table inactive, and does not write the file back,
            // even when Close follows.
            EXPECT_THROW(t.Open(), EngineError) << body;
            EXPECT_FALSE(t.Active());
            t.Close();
        }
        EXPECT_EQ(TempDir::read(path), body);
    }
    // A missing file fails to open in the same way.
    TClientDataSet missing;
    missing.SetFileName(dir.file("none.xml"));
    EXPECT_THROW(missing.Open(), EngineError);
}

TEST(Dataset, AFailedWriteLeavesTheOldFileAndKeepsTheRecords)
{
    TempDir dir;
    const std::string path = dir.file("t.xml");
    TClientDataSet t;
    defineSongs(t);
    t.CreateDataSet();
    t.SaveToFile(path);
    t.SetFileName(path);
    const std::string before = TempDir::read(path);
    add(t, "A", "song", std::string(100000, 'x'));

    {
        // While the limit holds, the 100000-byte record cannot be written, so Close throws.
        FileSizeLimit limit(4096);
        EXPECT_THROW(t.Close(), EngineError);
    }

    // The old file stays as it was, the table stays open with its record, and the folder holds
    // only t.xml, so no temporary file remains.
    EXPECT_EQ(TempDir::read(path), before);
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.dir()), {}), 1) << "temporary file left";
    // Once the limit is gone, the same Close writes the change.
    t.Close();
    EXPECT_NE(TempDir::read(path), before);
}

TEST(Dataset, ReopeningReadsTheFileAgainOnlyWhenItChanged)
{
    TempDir dir;
    const std::string path = dir.file("t.xml");
    TClientDataSet t;
    defineSongs(t);
    t.CreateDataSet();
    add(t, "A", "one");
    t.SaveToFile(path);
    t.SetFileName(path);
    t.Close();
    // Each reopen shows what the last close wrote, including the record added in between.
    t.Open();
    EXPECT_EQ(walk(t, "Soong"), (std::vector<std::string>{"one"}));
    add(t, "A", "two");
    t.Close();
    t.Open();
    EXPECT_EQ(walk(t, "Soong"), (std::vector<std::string>{"one", "two"}));
    t.Close();

    // Another writer replaced the file meanwhile: its content, not the remembered records.
    TClientDataSet other;
    defineSongs(other);
    other.CreateDataSet();
    add(other, "B", "three");
    // Another table writes the file while this one is closed. The next Open must read those new
    // records rather than keep its own.
    other.SaveToFile(path);
    t.Open();
    EXPECT_EQ(walk(t, "Soong"), (std::vector<std::string>{"three"}));
    t.Close();
    // With the file gone, Open throws instead of falling back on the records it had.
    std::filesystem::remove(path);
    EXPECT_THROW(t.Open(), EngineError);
}

TEST(Dataset, LargeTablesAndHugeValuesSurviveSaveAndLoad)
{
    TempDir dir;
    const std::string path = dir.file("big.xml");
    TClientDataSet t;
    defineSongs(t);
    t.CreateDataSet();
    // Rows that cross the writer's internal pieces, and one value larger than a piece,
    // made of the bytes that grow most when written.
    std::string grows;
    // A one-megabyte value of a quote, a control byte and 0xFF in turn. Each one is escaped or
    // turns into a multi-byte sequence when written, so the written value is several times longer.
    for (int i = 0; i < 1'000'000; ++i)
        grows += (i % 3 == 0) ? '"' : (i % 3 == 1) ? '\x1F' : '\xFF';
    // 3000 rows in seven groups, each with a 2000 to 2012 byte text of one byte between 0xC0 and
    // 0xFF, so row i can be checked from i alone.
    for (int i = 0; i < 3000; ++i)
        add(t, "G" + std::to_string(i % 7), "S" + std::to_string(i), std::string(2000 + i % 13, static_cast<char>(0xC0 + i % 64)));
    add(t, "H", "huge", grows);
    t.SaveToFile(path);

    TClientDataSet back;
    back.SetFileName(path);
    back.Open();
    ASSERT_EQ(back.RecordCount(), 3001);
    int i = 0;
    for (back.First(); !back.Eof(); back.Next(), ++i) {
        // The file keeps the order of adding: rows 0 to 2999 first, then the huge one.
        if (i < 3000) {
            ASSERT_EQ(back.FieldByName("Soong").AsString(), "S" + std::to_string(i));
            ASSERT_EQ(back.FieldByName("Text").AsString(), std::string(2000 + i % 13, static_cast<char>(0xC0 + i % 64)));
        } else {
            EXPECT_EQ(back.FieldByName("Text").AsString(), grows);
        }
    }
}

TEST(Dataset, ReopeningUnderAnotherFileNameReadsThatFile)
{
    TempDir dir;
    TClientDataSet a;
    defineSongs(a);
    a.CreateDataSet();
    add(a, "A", "from a");
    a.SaveToFile(dir.file("a.xml"));
    TClientDataSet b;
    defineSongs(b);
    b.CreateDataSet();
    add(b, "B", "from b");
    b.SaveToFile(dir.file("b.xml"));

    TClientDataSet t;
    t.SetFileName(dir.file("a.xml"));
    t.Open();
    // The new name takes effect only at the next Open. Close writes nothing, since nothing
    // changed, so a's records never reach b.xml.
    t.SetFileName(dir.file("b.xml")); // rebound while open: its records are still a's
    t.Close();
    t.Open();
    EXPECT_EQ(walk(t, "Soong"), (std::vector<std::string>{"from b"}));
    EXPECT_EQ(TempDir::read(dir.file("b.xml")).find("from a"), std::string::npos);
}

// A detail that is read only after its master has moved several times stands where one read at
// every step would stand: the same group, the same record, the same insert.
TEST(Dataset, ADetailReadLateStandsWhereOneReadAtEveryStepStands)
{
    // Three tables chained master to detail: songs follow groups, and, when withNotes is set,
    // notes follow songs by title.
    struct Tables {
        TClientDataSet groups, songs, notes;
        TDataSource groupSource{&groups}, songSource{&songs};
        explicit Tables(bool withNotes)
        {
            groups.AddFieldDef("Groop", FieldType::String, 100);
            groups.CreateDataSet();
            defineSongs(songs);
            songs.CreateDataSet();
            notes.AddFieldDef("Soong", FieldType::String, 100);
            notes.AddFieldDef("Note", FieldType::String, 100);
            notes.CreateDataSet();
            for (const char* g : {"A", "B", "C"}) {
                groups.Insert();
                groups.FieldByName("Groop").SetAsString(g);
                groups.Post();
            }
            // A song's group is its first letter in upper case: a1 belongs to A, b1 to B.
            for (const char* s : {"a1", "b1", "a2", "c1", "a3"})
                add(songs, std::string(1, static_cast<char>(s[0] - 'a' + 'A')), s);
            for (const char* n : {"a1", "a2", "a1"}) {
                notes.Insert();
                notes.FieldByName("Soong").SetAsString(n);
                notes.FieldByName("Note").SetAsString(std::string("note of ") + n);
                notes.Post();
            }
            songs.SetMasterSource(&groupSource);
            songs.SetIndexFieldNames("Groop");
            songs.SetMasterFields("Groop");
            if (!withNotes)
                return;
            notes.SetMasterSource(&songSource);
            notes.SetIndexFieldNames("Soong");
            notes.SetMasterFields("Soong");
        }
        // Reads where every table stands: group, current song and song count, current note and
        // note count. Reading the detail makes it follow its master.
        std::string where()
        {
            return groups.FieldByName("Groop").AsString() + "/" + songs.FieldByName("Soong").AsString() + "#" +
                   std::to_string(songs.RecordCount()) + "/" + notes.FieldByName("Note").AsString() + "#" +
                   std::to_string(notes.RecordCount());
        }
        void step(char op)
        {
            switch (op) {
            case 'f': groups.First(); break;
            case 'n': groups.Next(); break;
            case 's': songs.Next(); break;
            case 'r': // the current group renamed: its songs keep the old name
                groups.Edit();
                groups.FieldByName("Groop").SetAsString(groups.FieldByName("Groop").AsString() + "x");
                groups.Post();
                break;
            case 'i': add(songs, "", "new"); break; // takes the group it stands in
            case 'e': // a pending edit of a song is posted when the group moves
                songs.Edit();
                songs.FieldByName("Soong").SetAsString(songs.FieldByName("Soong").AsString() + "e");
                break;
            }
        }
    };
    // Each script runs on two sets of tables. One is read after every step and the other only at
    // the end, and both must end in the same place with the same songs. The adjacent literals
    // join, so "fss" "nf" is "fssnf".
    for (const bool withNotes : {false, true})
    for (const std::string script : {"fss" "nf", "fs" "f", "fss" "nnf", "fs" "n", "fs" "ri", "fsn" "i", "fs" "e" "nf",
                                     "fss" "nfs", "nnnn" "f"}) {
        Tables eager(withNotes), late(withNotes);
        for (char op : script) {
            eager.step(op);
            // The result is dropped; the read itself is the point, since it brings the detail up
            // to date at each step.
            eager.where(); // read at every step
            late.step(op);
        }
        EXPECT_EQ(late.where(), eager.where()) << script << (withNotes ? " with notes" : "");
        EXPECT_EQ(walk(late.songs, "Soong"), walk(eager.songs, "Soong")) << script;
    }
}

// Copying a table by lending its values: the copy holds what SetAsString would have given it, and
// the lender gets every value back when the copy is abandoned, at any point.
TEST(Dataset, LentValuesMakeTheSameCopyAndComeBackWhole)
{
    TempDir dir;
    const std::string path = dir.file("songs.xml");
    TClientDataSet source;
    defineSongs(source);
    source.CreateDataSet();
    add(source, "A", "first", "Am C\r\nla la");
    add(source, "B", std::string(100, 's'), ""); // as wide as the field may be
    add(source, "C", "third", std::string(5000, 'x'));
    source.SaveToFile(path);
    source.SetFileName(path);
    source.Close();
    source.Open();
    const std::vector<std::string> texts = walk(source, "Text"), songs = walk(source, "Soong");

    // The copy narrows the title to 10 bytes: that value is cut on its way and so copied.
    auto defineCopy = [](TClientDataSet& t) {
        t.AddFieldDef("Soong", FieldType::String, 10);
        t.AddFieldDef("Text", FieldType::Memo);
    };
    // The positions of Soong and Text in the source, 1 and 3, matched to the copy's fields 0 and
    // 1.
    const std::vector<int> from{source.FieldByName("Soong").Index(), source.FieldByName("Text").Index()};
    for (int stopAfter : {0, 1, 2, 3}) {
        TClientDataSet copy, plain;
        defineCopy(copy);
        copy.CreateDataSet();
        defineCopy(plain);
        plain.CreateDataSet();
        int made = 0;
        // With three records, stopAfter 0 to 2 abandons the copy while record stopAfter is still
        // being inserted, with made left equal to it. stopAfter 3 posts all three and stops at Eof
        // with made 3.
        for (source.First(); !source.Eof() && made <= stopAfter; source.Next(), ++made) {
            copy.Insert();
            plain.Insert();
            for (int i = 0; i < 2; ++i) {
                plain.Fields(i).SetAsString(source.Fields(from[i]).AsString());
                // TakeFrom takes the value out of the source field, while the plain copy reads it
                // with AsString as usual.
                copy.Fields(i).TakeFrom(source.Fields(from[i]));
            }
            if (made == stopAfter)
                break; // abandoned while inserting
            copy.Post();
            plain.Post();
        }
        // Given back after an abandoned copy, every source value reads as before: those of records
        // already posted, and those of the insert left pending.
        if (made < 3) {
            source.GiveBackTakenValues(copy, from);
            EXPECT_EQ(walk(source, "Text"), texts) << stopAfter;
            EXPECT_EQ(walk(source, "Soong"), songs) << stopAfter;
        } else {
            EXPECT_EQ(walk(copy, "Soong"), walk(plain, "Soong"));
            EXPECT_EQ(walk(copy, "Text"), walk(plain, "Text"));
            EXPECT_EQ(walk(copy, "Text"), texts);
            // Lent out and not given back: the table equals no file any more, so closing it must not
            // keep its emptied records for the next open, which reads the file instead.
            source.Close();
            source.Open();
            EXPECT_EQ(walk(source, "Text"), texts);
            EXPECT_EQ(walk(source, "Soong"), songs);
        }
    }
}

// Whoever keeps something made from the records (the search's index) asks the change count
// whether it still holds, and its listener hears of each change: every change moves it, reading
// and moving about do not.
TEST(Dataset, EveryChangeOfTheRecordsMovesTheChangeCountAndReadingDoesNot)
{
    TempDir dir;
    const std::string file = dir.file("songs.xml");
    TClientDataSet t;
    defineSongs(t);
    t.CreateDataSet();
    add(t, "B", "one");
    add(t, "A", "two");
    t.AddIndexDef("ByGroup", "Groop", false, false);
    t.SaveToFile(file);
    t.SetFileName(file);

    using Kind = store::RecordChange::Kind;
    struct Step {
        const char* what;
        std::function<void()> run;
        bool changes;
        // What the change log tells of it: one record changed (kind, engine position), or nothing
        // to follow.
        std::optional<std::pair<Kind, size_t>> record;
    };
    const std::vector<Step> steps = {
        {"walk", [&] { walk(t, "Soong"); }, false, {}},
        {"order", [&] { t.SetIndexName("ByGroup"); }, false, {}},
        {"edit then cancel", [&] { t.Edit(); t.FieldByName("Soong").SetAsString("x"); t.Cancel(); }, false, {}},
        {"post an insert", [&] { add(t, "C", "three"); }, true, {{Kind::Added, 2}}},
        // By group A stands first, second in the engine order.
        {"post an edit", [&] { t.First(); t.Edit(); t.FieldByName("Soong").SetAsString("x"); t.Post(); }, true, {{Kind::Replaced, 1}}},
        {"delete", [&] { t.Last(); t.Delete(); }, true, {{Kind::Removed, 2}}},
        {"keep the shown order", [&] { t.SaveInShownOrder(file); }, true, {}},
        {"close", [&] { t.Close(); }, true, {}},
        {"open", [&] { t.Open(); }, true, {}},
        {"create anew", [&] { t.Close(); t.CreateDataSet(); }, true, {}},
    };
    int heard = 0;
    t.SetChangeListener([&] { ++heard; });
    for (const Step& step : steps) {
        const uint64_t before = t.ChangeCount();
        const int heardBefore = heard;
        step.run();
        EXPECT_EQ(t.ChangeCount() != before, step.changes) << step.what;
        EXPECT_EQ(heard != heardBefore, step.changes) << step.what;
        const std::optional<std::vector<store::RecordChange>> log = t.RecordChangesSince(before);
        if (step.record) {
            ASSERT_TRUE(log && log->size() == 1) << step.what;
            EXPECT_EQ(log->front().kind, step.record->first) << step.what;
            EXPECT_EQ(log->front().position, step.record->second) << step.what;
        } else {
            // A missing log means the changes since `before` cannot be followed one by one, and
            // whatever was built from the records must be rebuilt.
            EXPECT_EQ(log.has_value(), !step.changes) << step.what;
            EXPECT_TRUE(!log || log->empty()) << step.what;
        }
    }
    t.SetChangeListener({});

    // Changes of single records are told in their order, for as far back as the log reaches.
    const uint64_t start = t.ChangeCount();
    // 600 inserts push `start` out of the log's reach, so asking from it gives nothing.
    for (int i = 0; i < 600; ++i)
        add(t, "G", std::to_string(i));
    const uint64_t late = t.ChangeCount();
    t.First();
    t.Delete();
    EXPECT_FALSE(t.RecordChangesSince(start)) << "forgotten";
    const std::optional<std::vector<store::RecordChange>> last = t.RecordChangesSince(late);
    ASSERT_TRUE(last && last->size() == 1);
    EXPECT_EQ(last->front().kind, Kind::Removed);
    // Each insert moves the count by one, so late - 1 covers the last insert and the delete.
    ASSERT_TRUE(t.RecordChangesSince(late - 1) && t.RecordChangesSince(late - 1)->size() == 2);

    // Another table's change is never this table's number.
    TClientDataSet other;
    defineSongs(other);
    other.CreateDataSet();
    add(other, "A", "a");
    // A new table with one change does not have t's count, so a number taken from one table does
    // not match another table's count.
    EXPECT_NE(other.ChangeCount(), t.ChangeCount());
}

// A reader on another thread reads only records of the count it was given; a change waits for it
// to stop, so it never meets a record half changed.
TEST(Dataset, AChangeStopsAReaderOnAnotherThreadBeforeTheRecordsChange)
{
    TClientDataSet t;
    defineSongs(t);
    t.CreateDataSet();
    add(t, "A", "one");
    const uint64_t at = t.ChangeCount();
    std::atomic<bool> stop{false};
    std::atomic<bool> reading{false};
    std::string seen;
    std::thread reader([&] {
        // StartReading succeeds only while the count still equals `at`.
        ASSERT_TRUE(t.StartReading(stop, at));
        reading = true;
        // The reader keeps reading record 0's Soong until `stop` is set.
        while (!stop)
            seen = t.AllRecordValues(0)[1];
        t.StopReading();
    });
    while (!reading)
        std::this_thread::yield();
    // Posting the insert sets the reader's stop flag and returns only after StopReading. The
    // reader therefore saw only "one" and never the second record.
    add(t, "B", "two"); // waits for the reader
    reader.join();
    EXPECT_EQ(seen, "one");
    EXPECT_EQ(t.AllRecordCount(), 2);

    std::atomic<bool> late{false};
    // A count from before the insert is refused, and only the current count lets a reader start.
    EXPECT_FALSE(t.StartReading(late, at)) << "the records changed since";
    EXPECT_TRUE(t.StartReading(late, t.ChangeCount()));
    t.StopReading();
}
