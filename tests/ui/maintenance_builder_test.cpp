// The update builder as the user drives it from the main window's menu.
#include "maintenance_fixture.h"

namespace {

// Adds to the shared fixture a way to select a list entry by its exact text, as a user click would
// before a move button is pressed.
class BuilderWindow : public MaintenanceFixture {
public:
    void select(ui::TListBox* list, const char* entry)
    {
        const int index = list->Items().indexOf(Q(entry));
        // A failed assertion here returns only from select, so the calling test goes on; the
        // streamed entry names the text that was missing.
        ASSERT_GE(index, 0) << entry;
        list->SetItemIndex(index);
    }
};

// Each song as group-title, in alphabetical order rather than the file order written by SetUp.
const QStringList kAllEntries{Q("Алиса-Трасса Е-95"), Q("Кино-Апрель"), Q("Кино-Группа крови"), Q("Кино-Кукушка")};

} // namespace

TEST_F(BuilderWindow, MovingEntriesAddAllAndCancelAllAndWhatLastsToTheNextOpening)
{
    enter("Кино");
    // Answer for the file dialog opened by SpeedButton1; it has no extension, and the edit later
    // shows it with .xml added.
    prompts.fileAnswers.push_back(QString::fromStdString(dir.file("update")));
    whileShown(form7.get(), &ui::TForm1::N13Click, [&] {
        // Every song of every group, although the main window shows one group.
        EXPECT_EQ(form7->ListBox1->Items(), kAllEntries);
        EXPECT_EQ(form7->ListBox2->Count(), 0);
        select(form7->ListBox1, "Кино-Апрель");
        // SpeedButton2 moves the selected entry across, so the catalogue list drops from four
        // entries to three.
        click(form7.get(), "SpeedButton2");
        EXPECT_EQ(form7->ListBox2->Items(), QStringList{Q("Кино-Апрель")});
        EXPECT_EQ(form7->ListBox1->Count(), 3);
        click(form7.get(), "SpeedButton1");
        EXPECT_EQ(form7->XPEdit1->text(), QString::fromStdString(dir.file("update.xml")));
        // Choosing the name alone creates no file.
        EXPECT_FALSE(std::filesystem::exists(dir.file("update.xml")));
        // Add all discards what the update list held.
        click(form7.get(), "SpeedButton5");
        EXPECT_EQ(form7->ListBox2->Items(), (QStringList{Q("Алиса-Трасса Е-95"), Q("Кино-Группа крови"), Q("Кино-Кукушка")}));
        EXPECT_EQ(form7->ListBox1->Count(), 0);
        form7->close();
    });
    // Closing returns the main window's songs table to the entered group, in file order.
    EXPECT_EQ(songsInView(), (QStringList{Q("Кино|Кукушка"), Q("Кино|Апрель"), Q("Кино|Группа крови")}));

    whileShown(form7.get(), &ui::TForm1::N13Click, [&] {
        EXPECT_EQ(form7->ListBox1->Items(), kAllEntries);
        // A second opening refills the catalogue list with all four entries but keeps the update
        // list and the chosen name.
        EXPECT_EQ(form7->ListBox2->Count(), 3);
        EXPECT_EQ(form7->XPEdit1->text(), QString::fromStdString(dir.file("update.xml")));
        // An entry moved back stands twice in the catalogue list; Cancel all then discards both.
        select(form7->ListBox2, "Кино-Кукушка");
        click(form7.get(), "SpeedButton3");
        EXPECT_EQ(form7->ListBox1->Items().count(Q("Кино-Кукушка")), 2);
        // SpeedButton6 mirrors Add all: the catalogue list ends with just what the update list
        // held, Алиса-Трасса Е-95 and Кино-Группа крови.
        click(form7.get(), "SpeedButton6");
        EXPECT_EQ(form7->ListBox1->Items(), (QStringList{Q("Алиса-Трасса Е-95"), Q("Кино-Группа крови")}));
        EXPECT_EQ(form7->ListBox2->Count(), 0);
        form7->close();
    });
    // Moving entries and choosing a file raise no message at any point.
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(BuilderWindow, WritesANewFileThenAddsWhatAnExistingFileLacks)
{
    // The .txt ending is replaced by .xml, so the rows are read back from update.xml.
    prompts.fileAnswers.push_back(QString::fromStdString(dir.file("update.txt")));
    whileShown(form7.get(), &ui::TForm1::N13Click, [&] {
        // No file yet: a warning, and the window stays.
        click(form7.get(), "SpeedButton4");
        EXPECT_EQ(prompts.texts(), QStringList{Q("Не выбран файл!")});
        EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Warning);
        EXPECT_TRUE(form7->isVisible());
        click(form7.get(), "SpeedButton1");
        select(form7->ListBox1, "Кино-Группа крови");
        click(form7.get(), "SpeedButton2");
        click(form7.get(), "SpeedButton4");
        EXPECT_FALSE(form7->isVisible());
    });
    EXPECT_EQ(prompts.messages.size(), 1u);
    // The newly written record has group, title and style in upper case, and the album stays empty
    // as in SetUp.
    EXPECT_EQ(ReadRows(dir.file("update.xml")), std::vector<std::string>{"КИНО|ГРУППА КРОВИ||РОК|1987|Hm"});

    whileShown(form7.get(), &ui::TForm1::N13Click, [&] {
        // After a save the update list opens empty, unlike after a plain close.
        EXPECT_EQ(form7->ListBox2->Count(), 0);
        for (const char* entry : {"Кино-Группа крови", "Алиса-Трасса Е-95"}) {
            select(form7->ListBox1, entry);
            click(form7.get(), "SpeedButton2");
        }
        click(form7.get(), "SpeedButton4");
    });
    // Кино-Группа крови is already in the file, so only the Алиса record is added, in its
    // catalogue letter case.
    EXPECT_EQ(prompts.texts().back(), Q("Сохранено: 1 из 2 записей."));
    EXPECT_EQ(prompts.messages.back().kind, ui::MessageKind::Information);
    EXPECT_EQ(ReadRows(dir.file("update.xml")), (std::vector<std::string>{"КИНО|ГРУППА КРОВИ||РОК|1987|Hm",
                                                                           "Алиса|Трасса Е-95|Шабаш|Рок|1988|Em"}));
    EXPECT_EQ(form7->ListBox2->Count(), 0);
    EXPECT_FALSE(form7->ClientDataSet1.Active());
}

TEST_F(BuilderWindow, AFileWithoutTheUpdateFieldsShowsTheErrorAndKeepsTheEntries)
{
    // A copy of the groups file, which has no Soong field; choosing it raises nothing, and only
    // saving reports the engine's error.
    const std::string groups = TempDir::read(dir.file("Groop.xml"));
    TempDir::write(dir.file("groups.xml"), groups);
    prompts.fileAnswers.push_back(QString::fromStdString(dir.file("groups.xml")));
    whileShown(form7.get(), &ui::TForm1::N13Click, [&] {
        click(form7.get(), "SpeedButton1");
        click(form7.get(), "SpeedButton5");
        click(form7.get(), "SpeedButton4");
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Error);
        EXPECT_EQ(prompts.messages[0].text, "Field 'Soong' not found");
        EXPECT_TRUE(form7->isVisible());
        EXPECT_EQ(form7->ListBox2->Items(), kAllEntries);
        form7->close();
    });
    // The failed save leaves the file byte for byte as it was.
    EXPECT_EQ(TempDir::read(dir.file("groups.xml")), groups);
    EXPECT_FALSE(form7->ClientDataSet1.Active());
}
