// Damaged, foreign and unusual table files: each is read exactly or refused and left as it was,
// and a save never costs a value, a permission or a link.

#include "store/catalogue.h"
#include "song/codepage.h"
#include "store/datapacket.h"
#include "store/dataset.h"

#include "common/catalogue_fixture.h"
#include "common/file_size_limit.h"
#include "common/temp_dir.h"
#include "common/unprivileged.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <filesystem>
#include <future>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace store;
using namespace song;
namespace fs = std::filesystem;

namespace {

// packet() puts this declaration first unless a case gives another, and the saves are compared
// with packet() text, so a written file must begin with exactly these bytes.
const char* const kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// A data-packet text with string fields (a field named Text is a memo) and the given rows.
std::string packet(const std::vector<std::string>& fields, const std::string& rows,
                   const std::string& declaration = kUtf8Declaration)
{
    // Fields come out in the given order, one FIELD element per line inside a single FIELDS
    // element.
    std::string out = declaration + "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>\n";
    // strcasecmp makes any letter case of Text a memo (bin.hex with SUBTYPE Text); every other
    // name becomes a string of width 100.
    for (const std::string& f : fields)
        out += strcasecmp(f.c_str(), "Text") == 0
            ? "<FIELD attrname=\"" + f + "\" fieldtype=\"bin.hex\" SUBTYPE=\"Text\"/>\n"
            : "<FIELD attrname=\"" + f + "\" fieldtype=\"string\" WIDTH=\"100\"/>\n";
    // Rows are inserted as given, so a caller adds the trailing newline of each ROW itself where
    // the expected text has one; PARAMS is always empty.
    return out + "</FIELDS><PARAMS/></METADATA><ROWDATA>\n" + rows + "</ROWDATA></DATAPACKET>\n";
}

// Returns the message of an EngineError thrown by action, or "(no error)" if it returns normally;
// any other exception goes on to the test.
std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EngineError& e) {
        return e.what();
    }
    return "(no error)";
}

size_t filesIn(const std::string& dir)
{
    // Counts the folder's own entries without descending; a result of one after a refused open or
    // failed save shows that no side or temporary file stayed.
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {}));
}

// Adds one record with only Groop set and posts it, so the next save has one more row.
void addGroup(TClientDataSet& t, const std::string& name)
{
    t.Insert();
    t.FieldByName("Groop").SetAsString(name);
    t.Post();
}

} // namespace

// ---------------------------------------------------------------- fields the catalogue needs

TEST(CatalogueFiles, AFileLackingACatalogueFieldIsRefusedByNameAndNeverWritten)
{
    // Each case names a table file, the Catalogue member that opens it, the fields its METADATA
    // declares, the rows, and the field the open must report.
    struct Case {
        const char* file;
        void (Catalogue::*open)();
        std::vector<std::string> fields;
        std::string rows;
        const char* missing; // nullptr: opens
    } cases[] = {
        {kSongsFile, &Catalogue::OpenSongs, {"Groop", "Soong", "Alboom", "Style", "Year"},
         "<ROW Groop=\"A\" Soong=\"one\" Text=\"Am\"/>\n<ROW Groop=\"A\" Soong=\"two\"/>\n", "Text"},
        {kAlbumsFile, &Catalogue::OpenAlbums, {"Groop", "Alboom"}, "<ROW Groop=\"A\" Alboom=\"X\" Year=\"1999\"/>\n",
         "Year"},
        {kGroupsFile, &Catalogue::OpenGroups, {"Name"}, "<ROW Name=\"A\"/>\n", "Groop"},
        {kSongsFile, &Catalogue::OpenSongs, {"GROOP", "soong", "Alboom", "Style", "year", "TEXT"},
         "<ROW GROOP=\"A\" soong=\"one\" TEXT=\"Am\"/>\n", nullptr},
    };
    // Each case gets a fresh folder holding only its one file, which is what the file count of one
    // checks against.
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file(c.file);
        const std::string bytes = packet(c.fields, c.rows);
        TempDir::write(path, bytes);
        {
            // The catalogue lives in this block so that it is gone before the file is read back; a
            // write made while it is destroyed would show up in the byte comparison below.
            Catalogue cat;
            cat.AppDir = dir.dir();
            // In the first case a row carries a Text attribute yet the error still names Text, so
            // an attribute alone does not supply a field; the last case differs only in letter
            // case and must open.
            const std::string error = errorOf([&] { (cat.*c.open)(); });
            if (!c.missing) {
                EXPECT_EQ(error, "(no error)");
                // The opening case stops here, skipping the byte and file-count checks that
                // follow.
                continue;
            }
            EXPECT_EQ(error, "File \"" + path + "\" has no field '" + c.missing + "'") << c.file;
            // Nothing that reopens the tables later gets past the check either.
            EXPECT_THROW(cat.LinkTables(), EngineError) << c.file;
        }
        // Read after cat is destroyed: neither the refused open, LinkTables nor the destructor
        // changed a byte.
        EXPECT_EQ(TempDir::read(path), bytes) << c.file;
        EXPECT_EQ(filesIn(dir.dir()), 1u) << c.file << ": nothing else created";
    }
}

TEST(TableFiles, RowAttributesThatNoFieldNamesAreWrittenBack)
{
    // Both cases declare only Groop and Soong, so Text, Rating, Note and X are attributes no field
    // names, and they must survive a save.
    struct Case {
        const char* what;
        std::string declaration;
        std::string rows;
        std::string written; // the rows after deleting the first and retitling the second
    } cases[] = {
        {"our own layout", kUtf8Declaration,
         "<ROW Groop=\"A\" Soong=\"a\" Text=\"gone\"/>\n"
         "<ROW Groop=\"B\" Soong=\"b\" Text=\"Am C\" Rating='5 \"best\"'/>\n"
         "<ROW Groop=\"C\" Text=\"Ветер\tи\" Soong=\"c\"/>\n",
         "<ROW Groop=\"B\" Soong=\"B2\" Text=\"Am C\" Rating=\"5 &quot;best&quot;\"/>\n"
         "<ROW Groop=\"C\" Soong=\"c\" Text=\"Ветер&#9;и\"/>\n"},
        {"code page 1251 with references", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>",
         "<ROW Groop=\"A\" Soong=\"a\"/>"
         "<ROW Groop=\"B\" Soong=\"b\" Text=\"Am&#13;&#10;C &amp; D\"/>"
         "<ROW Groop=\"C\" Soong=\"c\" Note=\"\xC2\xE5\xF2\xE5\xF0 &lt;1&gt;\" Text=\"&#x41;\"/>",
         "<ROW Groop=\"B\" Soong=\"B2\" Text=\"Am&#13;&#10;C &amp; D\"/>\n"
         "<ROW Groop=\"C\" Soong=\"c\" Note=\"Ветер &lt;1&gt;\" Text=\"A\"/>\n"},
    };
    // In the first case the single-quoted Rating comes back double-quoted with &quot;, the tab
    // becomes &#9;, and Soong moves before Text: named fields first, then the rest in their order;
    // the second case comes back in UTF-8 under the default declaration, one row per line, with
    // &#x41; written as A.
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("t.xml");
        TempDir::write(path, packet({"Groop", "Soong"}, c.rows, c.declaration));
        TClientDataSet t;
        t.SetFileName(path);
        t.Open();
        // Two fields show that the extra attributes did not become fields; a failed ASSERT ends
        // the whole test, not just this case.
        ASSERT_EQ(t.FieldCount(), 2) << c.what;
        t.First();
        t.Delete();
        // After Delete removes the first row, the current record is the next one, B, which is why
        // B is the row retitled B2.
        t.Edit();
        t.FieldByName("Soong").SetAsString("B2");
        t.Post();
        // Close writes the changed table back to path.
        t.Close();
        EXPECT_EQ(TempDir::read(path), packet({"Groop", "Soong"}, c.written)) << c.what;
        // And once more through a reopening: the kept text stays the same.
        t.Open();
        t.First();
        t.Edit();
        t.FieldByName("Soong").SetAsString("B2");
        t.Post();
        t.Close();
        EXPECT_EQ(TempDir::read(path), packet({"Groop", "Soong"}, c.written)) << c.what;
    }
}

// ---------------------------------------------------------------- bytes that cannot be read exactly

TEST(TableFiles, BrokenUtf8AndForbiddenReferencesAreReportedAndTheFileStays)
{
    // The expected offset is where bad first stands, so the reader must stop at its very first
    // byte, ahead of the converted text after it.
    const std::string bad = "\xFF\xFE\xC3(\x98" + Cp1251ToUtf8("\xC2\xC5\xD2\xC5\xD0");
    struct Case {
        const char* what;
        std::string bytes;
        std::string marker; // the error's offset is where this first stands
        // The text after the quoted path; the byte offset is appended to it.
        const char* error;
    } cases[] = {
        {"a value in our own layout", packet({"Groop"}, "<ROW Groop=\"ok\"/>\n<ROW Groop=\"" + bad + "\"/>\n"), bad,
         "is not a valid UTF-8 file: invalid byte at offset "},
        {"a value in another layout", packet({"Groop"}, "<!-- x --><ROW Groop=\"" + bad + "\"/>"), bad,
         "is not a valid UTF-8 file: invalid byte at offset "},
        {"a field name, no encoding declared", packet({"Gr\xC3oop"}, "", "<?xml version=\"1.0\"?>"), "\xC3",
         "is not a valid UTF-8 file: invalid byte at offset "},
        {"a reference to NUL", packet({"Groop"}, "<ROW Groop=\"a&#0;b\"/>\n"), "&#0;",
         "is not a valid XML file: invalid character reference at offset "},
        {"a reference to a surrogate", packet({"Groop"}, "<ROW Groop=\"a\" X=\"&#xD800;\"/>\n"), "&#xD800;",
         "is not a valid XML file: invalid character reference at offset "},
    };
    // In the field-name case no encoding is declared, and the file is still checked as UTF-8.
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file("t.xml");
        TempDir::write(path, c.bytes);
        {
            TClientDataSet t;
            t.SetFileName(path);
            // The offset counts bytes from the very start of the file, declaration included, as
            // find() does on the whole text.
            EXPECT_EQ(errorOf([&] { t.Open(); }),
                      "File \"" + path + "\" " + c.error + std::to_string(c.bytes.find(c.marker)))
                << c.what;
            // A refused open leaves the dataset closed rather than partly loaded.
            EXPECT_FALSE(t.Active());
        }
        // Read after t is destroyed, so not even its destruction rewrote the refused file.
        EXPECT_EQ(TempDir::read(path), c.bytes) << c.what;
    }
}

TEST(TableFiles, ANulIsRefusedWhereAValueIsSetSoWhatIsShownIsStored)
{
    TempDir dir;
    const std::string path = dir.file("t.xml");
    TClientDataSet t;
    // A dataset built in memory with a string field and a memo field, and no file behind it.
    t.AddFieldDef("Groop", FieldType::String, 100);
    t.AddFieldDef("Text", FieldType::Memo);
    t.CreateDataSet();
    t.Insert();
    t.FieldByName("Groop").SetAsString("A");
    t.FieldByName("Text").SetAsString("Am");
    // std::string("x\0y", 3) keeps all three bytes; built from the bare literal it would stop at
    // the NUL and hold only "x".
    for (const char* field : {"Groop", "Text"}) {
        EXPECT_EQ(errorOf([&] { t.FieldByName(field).SetAsString(std::string("x\0y", 3)); }),
                  std::string("Field '") + field + "' cannot hold the character NUL");
    }
    // The refused sets left the values set before, so Post stores A and Am.
    t.Post();
    EXPECT_EQ(t.FieldByName("Groop").AsString(), "A");
    EXPECT_EQ(t.FieldByName("Text").AsString(), "Am");
    // Saving and reading back shows the memo on disk is the value shown.
    t.SaveToFile(path);
    TClientDataSet back;
    back.SetFileName(path);
    back.Open();
    EXPECT_EQ(back.FieldByName("Text").AsString(), "Am");
}

TEST(TableFiles, TheFastReaderNeverReadsPastTheFile)
{
    // The file ends on a page whose successor is unreadable: any read past it crashes.
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Two anonymous pages; making the second unreadable turns any read past the first into a
    // fault.
    void* area = ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(area, MAP_FAILED);
    ASSERT_EQ(::mprotect(static_cast<char*>(area) + page, page, PROT_NONE), 0);
    const std::string head = "<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS/></METADATA><ROWDATA>";
    const std::string closing = "</ROWDATA></DATAPACKET>";
    TempDir dir;
    // Every proper prefix of the closing tags, from one character to all but the last, makes a cut
    // file that must be refused.
    for (size_t cut = 1; cut < closing.size(); ++cut) {
        const std::string bytes = head + closing.substr(0, cut);
        // The copy ends exactly at the page boundary, so one byte read past the view touches the
        // protected page; this needs the text to fit in a page.
        char* at = static_cast<char*>(area) + page - bytes.size();
        std::memcpy(at, bytes.data(), bytes.size());
        DataPacket out;
        // The fast reader on the view returns false; the file-based reader below must throw for
        // the same bytes.
        EXPECT_FALSE(ReadDataPacketFast(std::string_view(at, bytes.size()), "cut", out)) << bytes;
        const std::string path = dir.file("cut.xml");
        TempDir::write(path, bytes);
        EXPECT_THROW(ReadDataPacket(path), EngineError) << bytes;
    }
    ::munmap(area, 2 * page);
}

// ---------------------------------------------------------------- what a save keeps

TEST(TableFiles, ASaveKeepsTheFilesModeOwnerAndGroup)
{
    TempDir dir;
    const std::string path = dir.file("Groop.xml");
    WriteGroups(path, {"A"});
    // 0600 is set explicitly, so a kept mode cannot come from the umask.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    // Changing the owner needs root, so owner and group are only set and checked when running as
    // root.
    const bool root = ::geteuid() == 0;
    if (root)
        ASSERT_EQ(::chown(path.c_str(), 4321, 4242), 0);

    TClientDataSet t;
    t.SetFileName(path);
    t.Open();
    addGroup(t, "B");
    t.Close();

    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // 07777 keeps the permission, set-id and sticky bits and drops the file type.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    if (root) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4242u);
    }
    EXPECT_EQ(ReadRows(path), (std::vector<std::string>{"A", "B"}));

    // A new file takes the mode a plain creation would give it under the user's umask.
    t.Open();
    // With umask 077 a plain creation with 0666 gives 0666 & ~077 = 0600, the mode expected below.
    const mode_t old = ::umask(077);
    t.SaveToFile(dir.file("new.xml"));
    ::umask(old);
    ASSERT_EQ(::stat(dir.file("new.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(TableFiles, AFileTheUserMayNotWriteIsNotReplaced)
{
    TempDir dir;
    const std::string path = dir.file("Groop.xml");
    WriteGroups(path, {"A"});
    // Read-only for everyone: replacing the file must fail even though the folder allows new
    // files.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::string before = TempDir::read(path);
    // The lambda's result comes back as rc: 0 when all holds, 1 for a different error text, 2 when
    // the dataset is not still open with both rows.
    const int rc = RunUnprivileged(dir.dir(), [&] {
        TClientDataSet t;
        t.SetFileName(path);
        t.Open();
        addGroup(t, "B");
        const std::string error = errorOf([&] { t.Close(); });
        if (error != "Cannot create file \"" + path + "\": Permission denied") {
            std::fprintf(stderr, "error: %s\n", error.c_str());
            return 1;
        }
        // After the failed Close the dataset is still active with both records, so the added row
        // is not lost.
        return t.Active() && t.RecordCount() == 2 ? 0 : 2;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(TempDir::read(path), before);
    // A failed replace leaves no temporary file in the folder.
    EXPECT_EQ(filesIn(dir.dir()), 1u) << "no temporary file left";
}

// ---------------------------------------------------------------- what a failed write tells

// The windows and the command line tell a user whether a file could not be made or not written
// whole; the engine's own text stays as every other engine error's.
TEST(AnyFile, AFailedWriteSaysWhetherTheFileCouldNotBeMadeOrNotWrittenWhole)
{
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const std::string& path)> prepare;
        WriteFailure failure;
        const char* userText;
        const char* engineText; // what() starts with it, the path quoted after it
    };
    // The folder and dangling-link cases show the user text of a file not created while the engine
    // text says Cannot write file; only the full-disk case is NotWritten.
    const Case cases[] = {
        {"a missing folder", "missing/x.txt", [](const std::string&) {}, WriteFailure::NotCreated,
         "Не удалось создать файл", "Cannot create file"},
        {"a folder by the name", "x", [](const std::string& p) { fs::create_directory(p); }, WriteFailure::NotCreated,
         "Не удалось создать файл", "Cannot write file"},
        {"a link to a missing file", "x.cho", [](const std::string& p) { fs::create_symlink("gone/x.cho", p); },
         WriteFailure::NotCreated, "Не удалось создать файл", "Cannot write file"},
        {"a disk that fills midway", "x.pdf", [](const std::string& p) { TempDir::write(p, "old"); },
         WriteFailure::NotWritten, "Не удалось записать файл", "Cannot write file"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string path = dir.file(c.file);
        c.prepare(path);
        // Counted after prepare, which may have added an entry of its own.
        const size_t files = filesIn(dir.dir());
        try {
            // The limit exists only inside this try block; 1000 bytes against a limit of 100 is
            // what makes the full-disk case fail part way.
            const FileSizeLimit limit(100);
            WriteFileAtomically(path, std::string(1000, 'x'));
            // Reaching this point means the write succeeded, which fails every case.
            ADD_FAILURE() << c.name << ": written";
        } catch (const FileWriteError& e) {
            EXPECT_EQ(e.Failure(), c.failure) << c.name;
            EXPECT_EQ(e.UserText(), std::string(c.userText) + " \"" + path + "\".") << c.name;
            // rfind(prefix, 0) == 0 checks that what() starts with the engine text, the quoted
            // path and ": ", whatever reason follows.
            EXPECT_EQ(std::string(e.what()).rfind(std::string(c.engineText) + " \"" + path + "\": ", 0), 0u)
                << c.name << ": " << e.what();
        }
        EXPECT_EQ(filesIn(dir.dir()), files) << c.name << ": nothing left beside";
        // Only the full-disk case leaves a regular file here (the link is dangling), and it must
        // still hold the old bytes.
        if (fs::is_regular_file(path))
            EXPECT_EQ(TempDir::read(path), "old") << c.name;
    }
}

// ---------------------------------------------------------------- freeing replaced files

// The files under `dir` that this process still holds open, as /proc names them.
std::vector<std::string> heldUnder(const std::string& dir)
{
    std::vector<std::string> held;
    // Each entry under /proc/self/fd is a symbolic link to what that descriptor refers to.
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // The error_code form skips descriptors that vanish or cannot be read, such as the
        // iterator's own, instead of throwing.
        const std::string target = fs::read_symlink(fd.path(), error).string();
        // A prefix match, so a replaced file that is still open counts even though the kernel adds
        // " (deleted)" to its name.
        if (!error && target.rfind(dir, 0) == 0)
            held.push_back(target);
    }
    return held;
}

TEST(TableFiles, EveryReplacedFileIsFreedAndNothingStaysHeld)
{
    TempDir dir;
    const std::string path = dir.file("Groop.xml");
    WriteGroups(path, {"A"});
    TClientDataSet t;
    t.SetFileName(path);
    t.Open();
    for (const char* name : {"B", "C", "D"}) {
        addGroup(t, name);
        // Each save replaces the file the save before it wrote.
        t.SaveToFile(path);
    }
    // One more replacement of the same bytes from outside the dataset.
    WriteFileAtomically(path, TempDir::read(path));
    // Checked only after SettleReleasedFiles, so nothing still waiting to be let go is counted.
    SettleReleasedFiles();
    EXPECT_EQ(heldUnder(dir.dir()), std::vector<std::string>{});
    EXPECT_EQ(filesIn(dir.dir()), 1u);
    EXPECT_EQ(ReadRows(path), (std::vector<std::string>{"A", "B", "C", "D"}));
    // A batch of saves frees what they replaced only once it ends.
    {
        // While together exists, replaced files stay held: two saves leave two held even after
        // settling.
        const ReleaseBatch together;
        for (const char* name : {"E", "F"}) {
            addGroup(t, name);
            t.SaveToFile(path);
        }
        SettleReleasedFiles();
        EXPECT_EQ(heldUnder(dir.dir()).size(), 2u);
    }
    // Once together is destroyed, settling lets both go.
    SettleReleasedFiles();
    EXPECT_EQ(heldUnder(dir.dir()), std::vector<std::string>{});
    EXPECT_EQ(ReadRows(path), (std::vector<std::string>{"A", "B", "C", "D", "E", "F"}));
}

// ---------------------------------------------------------------- links and other kinds of file

TEST(TableFiles, ASaveThroughASymbolicLinkWritesTheFileItPointsTo)
{
    TempDir dir;
    fs::create_directory(dir.file("disk"));
    const std::string target = dir.file("disk/groups.xml");
    WriteGroups(target, {"A"});
    const std::string link = dir.file("Groop.xml");
    // A relative target, resolved from the link's own folder.
    fs::create_symlink("disk/groups.xml", link);

    TClientDataSet t;
    t.SetFileName(link);
    t.Open();
    addGroup(t, "B");
    t.Close();

    EXPECT_TRUE(fs::is_symlink(link));
    // The link still stands with the same target text, not replaced by a regular file.
    EXPECT_EQ(fs::read_symlink(link), "disk/groups.xml");
    EXPECT_EQ(ReadRows(target), (std::vector<std::string>{"A", "B"}));
    // Two entries here (the link and the disk folder) and one under disk: no temporary file beside
    // either.
    EXPECT_EQ(filesIn(dir.dir()), 2u);
    EXPECT_EQ(filesIn(dir.file("disk")), 1u);
}

TEST(CatalogueFiles, ALinkToAMissingFileIsReportedAndNeverReplaced)
{
    TempDir dir;
    const std::string path = dir.file(kSongsFile);
    const std::string target = dir.file("unmounted/Soong.xml");
    fs::create_symlink(target, path);
    // The open and the save report the same tail, each after its own prefix.
    const std::string expected = "\"" + path + "\": it is a link to \"" + target + "\", which does not exist";
    {
        Catalogue cat;
        cat.AppDir = dir.dir();
        EXPECT_EQ(errorOf([&] { cat.OpenSongs(); }), "Cannot open file " + expected);
        // An empty songs table; saving it must neither create the target nor replace the link.
        TClientDataSet empty;
        DefineSongFields(empty);
        empty.CreateDataSet();
        EXPECT_EQ(errorOf([&] { empty.SaveToFile(path); }), "Cannot write file " + expected);
    }
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), target);
    EXPECT_FALSE(fs::exists(target));
}

TEST(CatalogueFiles, ANamedPipeIsReportedAtOnce)
{
    TempDir dir;
    const std::string path = dir.file(kSongsFile);
    // Opening a FIFO for reading blocks until a writer appears, so a hang here means the catalogue
    // opened it.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    Catalogue cat;
    cat.AppDir = dir.dir();
    // The open runs on another thread so a hang can be timed out.
    auto opening = std::async(std::launch::async, [&] { return errorOf([&] { cat.OpenSongs(); }); });
    if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        // Let the hung open go, so the test ends.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        // Waited for so the thread ends before cat and the path leave scope, since FAIL returns at
        // once.
        opening.wait();
        FAIL() << "opening a named pipe waits for a writer";
    }
    EXPECT_EQ(opening.get(), "Cannot open file \"" + path + "\": not a regular file");
    TClientDataSet empty;
    DefineSongFields(empty);
    empty.CreateDataSet();
    EXPECT_EQ(errorOf([&] { empty.SaveToFile(path); }), "Cannot write file \"" + path + "\": not a regular file");
    struct stat st;
    // lstat shows the FIFO itself is still there and was not replaced by the refused save.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A file big enough to be flushed in parts while it is still being rendered holds exactly the
// bytes rendered in one go, and replaces the old file whole.
TEST(FileSafety, AFileFlushedInPartsHoldsTheBytesRenderedInOneGo)
{
    TempDir dir;
    const std::string path = dir.file("Soong.xml");
    TempDir::write(path, "old");
    std::vector<store::FieldDef> fields(2);
    fields[0].name = "Soong";
    fields[0].type = store::FieldType::String;
    fields[0].size = 100;
    fields[1].name = "Text";
    fields[1].type = store::FieldType::Memo;
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 50'000; ++i) // about 150 MB once written
        rows.push_back({"song " + std::to_string(i), std::string(1500 + i % 97, static_cast<char>(0xC0 + i % 64))});
    // refs are taken only once rows is complete, so no later push_back can move the rows they
    // point to.
    std::vector<const std::vector<std::string>*> refs;
    for (const auto& r : rows)
        refs.push_back(&r);
    store::WriteDataPacketFile(path, fields, refs);
    const std::string written = TempDir::read(path);
    // 140 << 20 is 146,800,640 bytes, large enough that the writer flushes in parts.
    ASSERT_GT(written.size(), size_t{140} << 20);
    // A plain comparison keeps a failure from printing both strings of some 150 MB.
    EXPECT_TRUE(written == store::RenderDataPacket(fields, refs));
}
