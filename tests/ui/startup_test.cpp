/*
 * Checks what the main window does with its catalogue files at start and at end: it creates
 * missing ones with fixed fields, leaves existing and unreadable ones unchanged, reports an
 * unreadable file in one error message, and writes posted changes only in FormDestroy. fieldsOf
 * opens a file as a store::TClientDataSet and describes its fields and row count. Each test builds
 * a TForm1 over a temporary directory with ScriptedPrompts that record messages, and calls
 * FormDestroy before the files are looked at.
 */
#include "ui/common/list_box.h"
#include "ui/common/status_bar.h"
#include "ui/main/main_window.h"

#include "common/qt_text.h"
#include "common/catalogue_fixture.h"
#include "common/scripted_prompts.h"
#include "common/file_size_limit.h"
#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>


using ui::TForm1;

namespace {

// Gives "name:stringN" or "name:memo" for each field, separated by spaces, then "rows=N"; for
// example "Groop:string100 rows=0".
std::string fieldsOf(const std::string& path)
{
    store::TClientDataSet t;
    t.SetFileName(path);
    t.Open();
    std::string out;
    for (int i = 0; i < t.FieldCount(); ++i) {
        const store::FieldDef& f = t.FieldAt(i);
        out += f.name + (f.type == store::FieldType::Memo ? ":memo" : ":string" + std::to_string(f.size)) + " ";
    }
    out += "rows=" + std::to_string(t.RecordCount());
    return out;
}

} // namespace

TEST(Startup, FirstStartCreatesTheThreeEmptyTables)
{
    TempDir dir;
    ScriptedPrompts prompts;
    {
        TForm1 w(prompts, dir.dir());
        EXPECT_EQ(w.windowTitle(), "Strumbook 1.4 Final");
        EXPECT_EQ(w.ListBox1->Count(), 0);
        EXPECT_EQ(w.StatusBar1->Panel(1)->text(), "0");
        // The test expects "no" as the current group before any group has been entered.
        EXPECT_EQ(w.CurrentGroup, "no");
        EXPECT_EQ(w.StatusBar1->findChild<QLabel*>(QStringLiteral("EmptyHint"))->text().toStdString(),
                  "Каталог пуст: Ctrl+N — новая группа, «Импорт песен...» — песни из файлов");
        w.FormDestroy();
    }
    EXPECT_TRUE(prompts.messages.empty()) << prompts.texts().join("\n").toStdString();
    // Three files are made on a first start: groups, albums and songs, each with no rows.
    EXPECT_EQ(fieldsOf(dir.file("Groop.xml")), "Groop:string100 rows=0");
    EXPECT_EQ(fieldsOf(dir.file("AlboomList.xml")), "Groop:string100 Alboom:string100 Year:string4 rows=0");
    EXPECT_EQ(fieldsOf(dir.file("Soong.xml")),
              "Groop:string100 Soong:string100 Alboom:string100 Style:string100 Year:string4 Text:memo rows=0");
}

TEST(Startup, TheEmptyCatalogueSaysWhatToDoFirstUntilItHasAGroup)
{
    TempDir dir;
    ScriptedPrompts prompts;
    TForm1 w(prompts, dir.dir());
    // Past the specified four panels, the whole text within it.
    ASSERT_EQ(w.StatusBar1->PanelCount(), 4);
    const QLabel* hint = w.StatusBar1->findChild<QLabel*>(QStringLiteral("EmptyHint"));
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text().toStdString(), "Каталог пуст: Ctrl+N — новая группа, «Импорт песен...» — песни из файлов");
    // The hint's text fits within the label, and the label fits within the status bar.
    EXPECT_LE(QFontMetrics(hint->font()).horizontalAdvance(hint->text()), hint->width());
    EXPECT_LE(hint->geometry().right(), w.StatusBar1->width());

    // A group is posted straight into the groups dataset; GroupListRefill clears the hint, and
    // deleting the last group brings the hint back.
    w.ClientDataSet1.Insert();
    w.ClientDataSet1.FieldByName("Groop").SetAsString("КИНО");
    w.ClientDataSet1.Post();
    w.GroupListRefill(w.ClientDataSet1, w.ListBox1);
    EXPECT_EQ(hint->text(), "");
    w.ClientDataSet1.Delete();
    w.GroupListRefill(w.ClientDataSet1, w.ListBox1);
    EXPECT_EQ(hint->text().toStdString(), "Каталог пуст: Ctrl+N — новая группа, «Импорт песен...» — песни из файлов");
    w.FormDestroy();
}

TEST(Startup, OnlyMissingFilesAreCreatedAndTheCountIsOfAllSongs)
{
    TempDir dir;
    // Only the groups file exists at first, so only the other files are created.
    WriteGroups(dir.file("Groop.xml"), {"Кино", "Алиса", "ДДТ"});
    const std::string groupsBefore = TempDir::read(dir.file("Groop.xml"));
    ScriptedPrompts prompts;
    {
        TForm1 w(prompts, dir.dir());
        // The list is sorted alphabetically, not kept in file order.
        EXPECT_EQ(w.ListBox1->Items(), Utf8List({"Алиса", "ДДТ", "Кино"}));
        EXPECT_EQ(w.StatusBar1->Panel(1)->text(), "0");
        EXPECT_EQ(w.StatusBar1->findChild<QLabel*>(QStringLiteral("EmptyHint"))->text(), "");
        w.FormDestroy();
    }
    // The existing groups file is left byte for byte as it was, even after FormDestroy.
    EXPECT_EQ(TempDir::read(dir.file("Groop.xml")), groupsBefore);
    // The songs file was created, with Groop as its first field.
    EXPECT_EQ(fieldsOf(dir.file("Soong.xml")).substr(0, 5), "Groop");

    WriteSongs(dir.file("Soong.xml"), {{"Кино", "Звезда", "", "", "1989", ""},
                                       {"Алиса", "Трасса", "", "", "1988", ""},
                                       {"Кино", "Кукушка", "", "", "1990", ""}});
    // A second window over the same folder, now with a songs file present.
    TForm1 again(prompts, dir.dir());
    // Panel 1 counts the songs of all groups, 3, not just those of one group.
    EXPECT_EQ(again.StatusBar1->Panel(1)->text(), "3");
    // Linked at the end: the songs table holds only the first group's songs now.
    EXPECT_EQ(again.ClientDataSet2.RecordCount(), 2);
    again.FormDestroy();
}

TEST(Startup, AnUnreadableFileIsReportedAndNeverOverwritten)
{
    // Not XML, XML cut off inside the metadata, and XML with an unexpected root.
    const char* bodies[] = {
        "not xml",
        "<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"><METADATA><FIE",
        "<?xml version=\"1.0\"?><songs/>",
    };
    // Every body is tried in place of both the groups file and the songs file, each in a fresh
    // directory.
    for (const char* file : {"Groop.xml", "Soong.xml"}) {
        for (const char* body : bodies) {
            TempDir dir;
            TempDir::write(dir.file(file), body);
            ScriptedPrompts prompts;
            {
                TForm1 w(prompts, dir.dir());
                // The window still opens and shows despite the error.
                w.show();
                EXPECT_TRUE(w.isVisible());
                w.FormDestroy();
            }
            ASSERT_EQ(prompts.messages.size(), 1u) << file << ": " << body;
            EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Error);
            // The error message names the file.
            EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromUtf8(file))) << prompts.messages[0].text.toStdString();
            EXPECT_EQ(TempDir::read(dir.file(file)), body);
        }
    }
}

TEST(Startup, PostedChangesReachTheFilesAtProgramEndOnly)
{
    TempDir dir;
    WriteGroups(dir.file("Groop.xml"), {"Кино"});
    ScriptedPrompts prompts;
    TForm1 w(prompts, dir.dir());
    const std::string before = TempDir::read(dir.file("Soong.xml"));
    // Posting changes the dataset only in memory, and the file stays the same until FormDestroy.
    w.ClientDataSet2.Insert();
    w.ClientDataSet2.FieldByName("Soong").SetAsString(cp("Звезда"));
    w.ClientDataSet2.Post();
    EXPECT_EQ(TempDir::read(dir.file("Soong.xml")), before);
    w.FormDestroy();
    // The new row got its group, Кино, without Groop being set, and its other fields are empty.
    EXPECT_EQ(ReadRows(dir.file("Soong.xml")), std::vector<std::string>{"Кино|Звезда||||"});
}

TEST(Startup, AFailedWriteAtProgramEndIsShownAndTheOldFileStays)
{
    TempDir dir;
    ScriptedPrompts prompts;
    TForm1 w(prompts, dir.dir());
    const std::string before = TempDir::read(dir.file("Soong.xml"));
    w.ClientDataSet2.Insert();
    // A 200000-character text makes the songs file far larger than the limit set below.
    w.ClientDataSet2.FieldByName("Text").SetAsString(std::string(200000, 'x'));
    w.ClientDataSet2.Post();

    {
        // The limit holds only around FormDestroy, and exactly one error is expected, for the
        // songs file.
        FileSizeLimit limit(8192);
        w.FormDestroy();
    }

    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Error);
    EXPECT_TRUE(prompts.messages[0].text.contains("Soong.xml"));
    // The failed write leaves the previous songs file in place.
    EXPECT_EQ(TempDir::read(dir.file("Soong.xml")), before);
}
