// The engine's kept-up structures: unique keys counted through every change, and a table that
// takes the records just written to its file instead of reading them back.

#include "song/codepage.h"
#include "store/dataset.h"

#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace store;
using namespace song;

namespace {

// Returns the field's value for each record from first to last, in the order the table keeps, and
// leaves the cursor past the end; the tests compare this with the order in which records were
// written or edited.
std::vector<std::string> walk(TClientDataSet& t, const char* field)
{
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next())
        out.push_back(t.FieldByName(field).AsString());
    return out;
}

// Stands on the first record whose Groop is `group`.
void go(TClientDataSet& t, const std::string& group)
{
    // Leaves the cursor on the first match, so where a key appears twice, as with the file's two B
    // records, the edits and deletes below act on the earlier record.
    for (t.First(); !t.Eof(); t.Next())
        if (t.FieldByName("Groop").AsString() == group)
            return;
    FAIL() << "no record " << group;
}

// "ok" or the engine's error text.
std::string outcome(const std::function<void()>& f)
{
    // Only EngineError becomes text, and any other exception passes through to the test. The
    // returned text is what the steps compare, for example "Key violation." for a duplicate key.
    try {
        f();
        return "ok";
    } catch (const EngineError& e) {
        return e.what();
    }
}

} // namespace

TEST(EngineUpkeep, UniqueKeysFollowEveryInsertEditAndDelete)
{
    TempDir dir;
    const std::string path = dir.file("g.xml");
    // Another program's file may already hold a key twice.
    TempDir::write(path, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                         "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                         "<FIELD attrname=\"Groop\" fieldtype=\"string\" WIDTH=\"100\"/>"
                         "</FIELDS><PARAMS/></METADATA><ROWDATA>"
                         "<ROW Groop=\"A\"/><ROW Groop=\"B\"/><ROW Groop=\"B\"/></ROWDATA></DATAPACKET>");
    // The file's two B rows were never checked against a key, so the index has to count both of
    // them from the moment the file is read.
    TClientDataSet g;
    g.SetFileName(path);
    // The index is defined before Open, so the rows read from the file are the first keys it must
    // count, and the steps below rely on that.
    g.AddIndexDef("GroopIndex", "Groop", true, true);
    g.Open();
    auto insert = [&](const std::string& name) {
        return outcome([&] {
            g.Insert();
            g.FieldByName("Groop").SetAsString(name);
            g.Post();
        });
    };
    auto edit = [&](const std::string& from, const std::string& to) {
        return outcome([&] {
            go(g, from);
            g.Edit();
            g.FieldByName("Groop").SetAsString(to);
            g.Post();
        });
    };
    auto remove = [&](const std::string& name) {
        return outcome([&] {
            go(g, name);
            g.Delete();
        });
    };
    const std::string violation = "Key violation.";
    struct Step {
        std::function<std::string()> act;
        std::string expected;
        const char* what;
    };
    // The steps run in order on one table, and each starts from the state the last one left. After
    // a violation, the next step calls Cancel to drop the record that the failed Post left in
    // insert or edit state. Trace: A,B,B; inserting C gives A,B,B,C; editing A to D gives D,B,B,C;
    // inserting A, removing C and inserting C give D,B,B,A,C; deleting the first B leaves D,B,A,C;
    // "b" goes at the end.
    const Step steps[] = {
        {[&] { return insert("C"); }, "ok", "a new key"},
        {[&] { return insert("A"); }, violation, "a present key"},
        {[&] { g.Cancel(); return edit("A", "A"); }, "ok", "a record keeps its own key"},
        {[&] { return edit("A", "C"); }, violation, "an edit onto another record's key"},
        {[&] { g.Cancel(); return edit("A", "D"); }, "ok", "an edit to a free key"},
        {[&] { return insert("A"); }, "ok", "the key an edit left is free"},
        {[&] { return remove("C"); }, "ok", "delete"},
        {[&] { return insert("C"); }, "ok", "the key a delete left is free"},
        {[&] { return edit("B", "B"); }, violation, "a duplicate from the file: the other record holds it"},
        {[&] { g.Cancel(); return remove("B"); }, "ok", "delete one of the two"},
        {[&] { return edit("B", "B"); }, "ok", "now the key is its own"},
        {[&] { return insert("b"); }, "ok", "letter case makes another key"},
    };
    for (const Step& s : steps)
        EXPECT_EQ(s.act(), s.expected) << s.what;
    // An edited record keeps its place, so the A renamed to D stays first. The order is that of
    // the records, not of the index.
    EXPECT_EQ(walk(g, "Groop"), (std::vector<std::string>{"D", "B", "A", "C", "b"}));

    // Reopened from its file, and with the index dropped and added again: the same keys count.
    g.Close();
    // Closing wrote the five records to the file, and reopening counts the keys again from it, so
    // D is refused.
    g.Open();
    EXPECT_EQ(insert("D"), violation);
    g.Cancel();
    // With no index, a second D goes in. Adding the index back over the two D records must still
    // count A as taken.
    g.ClearIndexDefs();
    EXPECT_EQ(insert("D"), "ok");
    g.AddIndexDef("GroopIndex", "Groop", true, true);
    EXPECT_EQ(insert("A"), violation);
    g.Cancel();
}

TEST(EngineUpkeep, AKeyOfSeveralFieldsKeepsItsFieldsApart)
{
    TClientDataSet a;
    a.AddFieldDef("Groop", FieldType::String, 100);
    a.AddFieldDef("Alboom", FieldType::String, 100);
    a.CreateDataSet();
    // The two fields make one key. The first two pairs below both read "ABC" if their values are
    // joined, and the third reads "AB". Only the fourth, an exact repeat of the first, may be
    // refused.
    a.AddIndexDef("ByAlbum", "Groop;Alboom", false, true);
    auto insert = [&](const char* group, const char* album) {
        return outcome([&] {
            a.Insert();
            a.FieldByName("Groop").SetAsString(group);
            a.FieldByName("Alboom").SetAsString(album);
            a.Post();
        });
    };
    EXPECT_EQ(insert("AB", "C"), "ok");
    EXPECT_EQ(insert("A", "BC"), "ok");
    EXPECT_EQ(insert("AB", ""), "ok");
    EXPECT_EQ(insert("AB", "C"), "Key violation.");
    // Cancel drops the refused record, so only the three accepted ones are counted.
    a.Cancel();
    EXPECT_EQ(a.RecordCount(), 3);
}

namespace {

void defineSongs(TClientDataSet& t)
{
    t.AddFieldDef("Groop", FieldType::String, 100);
    t.AddFieldDef("Soong", FieldType::String, 100);
    t.AddFieldDef("Text", FieldType::Memo);
}

void add(TClientDataSet& t, const std::string& group, const std::string& song, const std::string& text)
{
    t.Insert();
    t.FieldByName("Groop").SetAsString(group);
    t.FieldByName("Soong").SetAsString(song);
    t.FieldByName("Text").SetAsString(text);
    t.Post();
}

// Rewrites the file's bytes in place, same size, same time stamp: to the engine, the same file.
void overwriteKeepingIdentity(const std::string& path, char fill)
{
    // Size and times are taken before the write and put back after it, so only the contents
    // change. If the engine read this file now, it would get nothing but the fill byte.
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const std::string bytes(static_cast<size_t>(st.st_size), fill);
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    // futimens puts back the access and modification times that the pwrite changed.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(fd, times);
    ::close(fd);
}

// The fields and records of a table, as one comparable text.
std::string dump(TClientDataSet& t)
{
    std::string out;
    // Writes each field's name, numeric type, size, XML type and subtype, then each record's
    // values. A difference in how fields are described therefore shows up as well as a difference
    // in the data.
    for (int i = 0; i < t.FieldCount(); ++i) {
        const FieldDef& d = t.FieldAt(i);
        out += d.name + "/" + std::to_string(static_cast<int>(d.type)) + "/" + std::to_string(d.size) + "/" + d.xmlType
            + "/" + d.xmlSubtype + ";";
    }
    for (t.First(); !t.Eof(); t.Next()) {
        out += "\n";
        for (int i = 0; i < t.FieldCount(); ++i)
            out += t.Fields(i).AsString() + "|";
    }
    return out;
}

} // namespace

TEST(EngineUpkeep, ATableTakesTheRecordsJustWrittenToItsFileInsteadOfReadingThemBack)
{
    TempDir dir;
    const std::string path = dir.file("songs.xml");
    // Bytes 1 through 255. The memo carries every non-zero byte value, and the title carries the
    // first 100 of them, matching the field's width.
    std::string everyByte;
    for (int b = 1; b < 256; ++b)
        everyByte += static_cast<char>(b);
    TClientDataSet source;
    defineSongs(source);
    source.CreateDataSet();
    add(source, "old", "old", "old");
    // After being saved, reopened from its file and closed, source reads from path, which fresh
    // then writes over.
    source.SaveToFile(path);
    source.Close();
    source.SetFileName(path);
    source.Open();
    source.Close();

    TClientDataSet fresh;
    defineSongs(fresh);
    fresh.CreateDataSet();
    add(fresh, Utf8ToCp1251("Кино"), everyByte.substr(0, 100), "Am  C\r\n" + everyByte);
    add(fresh, "B", "", "");
    fresh.SaveToFile(path);
    // What reading the file gives, from a copy of it.
    TempDir::write(dir.file("copy.xml"), TempDir::read(path));
    // The reader opens a copy, so it shows what a real read of fresh's file gives, without
    // touching path.
    TClientDataSet reader;
    reader.SetFileName(dir.file("copy.xml"));
    reader.Open();

    // After this call fresh is inactive, and the spaces written next leave path with nothing to
    // read. A match below can therefore only mean that source took fresh's records.
    source.TakeSavedRecords(fresh);
    EXPECT_FALSE(fresh.Active());
    overwriteKeepingIdentity(path, ' ');
    source.Open();
    EXPECT_EQ(dump(source), dump(reader));
    // Further changes are the table's own, written on closing as ever.
    add(source, "C", "new", "x");
    // The insert made after taking the records belongs to source, so Close saves it, and Open
    // reads back all three groups in order.
    source.Close();
    source.Open();
    EXPECT_EQ(walk(source, "Groop"), (std::vector<std::string>{Utf8ToCp1251("Кино"), "B", "C"}));
}

TEST(EngineUpkeep, RecordsThatTheFileWouldNotGiveBackAreReadFromIt)
{
    struct Case {
        const char* what;
        std::function<void(TClientDataSet& fresh, const std::string& path)> afterSave;
        std::string title;
        std::vector<std::string> read;
    };
    // Each case breaks the link between fresh's records and the file at path, either through the
    // records, the last save or the file itself. Source must then read the file, and read lists
    // the Soong values expected from it.
    const Case cases[] = {
        {"a change after the save", [](TClientDataSet& f, const std::string&) { add(f, "G", "later", ""); }, "t",
         {"t"}},
        {"a save elsewhere after it",
         [](TClientDataSet& f, const std::string& path) { f.SaveToFile(path + ".other"); }, "t", {"t"}},
        {"the file replaced after the save",
         [](TClientDataSet&, const std::string& path) {
             TClientDataSet other;
             defineSongs(other);
             other.CreateDataSet();
             add(other, "G", "replaced", "");
             other.SaveToFile(path);
         },
         "t", {"replaced"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("songs.xml");
        TClientDataSet source;
        defineSongs(source);
        source.CreateDataSet();
        // An empty table is written and named as source's file, but source is not opened from it.
        source.SaveToFile(path);
        source.Close();
        source.SetFileName(path);

        TClientDataSet fresh;
        defineSongs(fresh);
        fresh.CreateDataSet();
        add(fresh, "G", c.title, "");
        fresh.SaveToFile(path);
        if (c.afterSave)
            c.afterSave(fresh, path);
        // Called after afterSave, so the records are offered only once they differ from the file
        // or once their last save went elsewhere.
        source.TakeSavedRecords(fresh);
        source.Open();
        // In the first two cases the file holds fresh's one saved record "t", without "later"; in
        // the third it holds the replacing table's record.
        EXPECT_EQ(walk(source, "Soong"), c.read) << c.what;
    }
}
