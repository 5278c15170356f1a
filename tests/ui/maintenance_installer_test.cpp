// The update installer as the user drives it from the main window's menu.
#include "maintenance_fixture.h"

#include "common/file_size_limit.h"

#include <QLabel>

#include <optional>

namespace {

// Adds a writer for an update file shared by several installer tests.
class InstallWindow : public MaintenanceFixture {
public:
    // An update: one song present as is, one with another text, one of a new group.
    std::string writeUpdate(const std::string& name)
    {
        const std::string path = dir.file(name);
        // The first record matches a SetUp song in every field, the second differs from it only in
        // text, and the third brings the new group Пикник.
        WriteSongs(path, {
            {"Кино", "Кукушка", "Чёрный альбом", "Рок", "1990", "Am C\r\n"},
            {"Кино", "Кукушка", "Чёрный альбом", "Рок", "1990", "Dm"},
            {"Пикник", "Иероглиф", "Иероглиф", "Рок", "1986", "Em"},
        });
        return path;
    }
};

} // namespace

TEST_F(InstallWindow, InstallsTheChosenFileReportsAndLeavesTheMainWindowAtTheGroupLevel)
{
    const std::string update = writeUpdate("upd.xml");
    enter("Кино");
    prompts.fileAnswers.push_back(QString::fromStdString(update));
    int repaints = 0;
    QStringList mainListAtReport;
    // Captures the main list as it stands when the report appears, before the window closes.
    prompts.onMessage = [&](const AskedMessage&) { mainListAtReport = form1->ListBox1->Items(); };

    whileShown(form6.get(), &ui::TForm1::N12Click, [&] {
        // The link is lifted: every song of every group.
        EXPECT_EQ(form1->ClientDataSet2.RecordCount(), 4);
        EXPECT_EQ(form6->XPEdit1->text(), "");
        EXPECT_EQ(form6->Label1->text(), Q("Прогресс"));
        click(form6.get(), "SpeedButton1");
        ASSERT_EQ(prompts.fileDialogs.size(), 1u);
        EXPECT_EQ(prompts.fileDialogs[0].filter, Q("Фийлы Обновлений (*.xml)|*.xml"));
        EXPECT_EQ(prompts.fileDialogs[0].initialDir, QString::fromStdString(dir.dir()));
        EXPECT_EQ(form6->XPEdit1->text(), QString::fromStdString(update));
        // Choosing a file shows its record count in the label and sets the gauge's maximum to it.
        EXPECT_EQ(form6->Label1->text(), Q("В данном обновлении 3 записей"));
        EXPECT_EQ(form6->Gauge1->MaxValue(), 3);

        // Both windows repaint while the loop runs.
        struct Counter : QObject {
            int& n;
            explicit Counter(int& n) : n(n) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                n += e->type() == QEvent::Paint;
                return false;
            }
        } counter(repaints);
        form1->installEventFilter(&counter);
        click(form6.get(), "XPButton1");
        form1->removeEventFilter(&counter);
    });

    EXPECT_GE(repaints, 1);
    // Of three records two are installed and the exact match is skipped.
    EXPECT_EQ(prompts.texts(), QStringList{Q("Установлено: 2 записей из 3. пропущено совпадений 1.")});
    EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Information);
    // Already at the group level, with the new group, when the report shows.
    EXPECT_EQ(mainListAtReport, (QStringList{Q("Алиса"), Q("Кино"), Q("Пикник")}));
    // At the group level: CurrentGroup is "no", N2 is disabled, the song details are dashed and
    // the count is 4 + 2 = 6.
    EXPECT_EQ(form1->CurrentGroup, "no");
    EXPECT_FALSE(form1->N2->isEnabled());
    EXPECT_EQ(form1->SongInfo(), (QStringList{"----", "----", "----", "----"}));
    EXPECT_EQ(count(), "6");
    // The gauge steps for every record, the skipped one included.
    EXPECT_EQ(form6->Gauge1->Progress(), 3);

    // Written to the files on closing, and the tables linked again.
    const std::vector<std::string> songs = ReadRows(dir.file("Soong.xml"));
    ASSERT_EQ(songs.size(), 6u);
    EXPECT_EQ(songs[4], "Кино|Кукушка VER.1|Чёрный альбом|Рок|1990|Dm");
    EXPECT_EQ(songs[5], "Пикник|Иероглиф|Иероглиф|Рок|1986|Em");
    EXPECT_EQ(ReadRows(dir.file("Groop.xml")), (std::vector<std::string>{"Кино", "Алиса", "Пикник"}));
    // The new group also gets an album row built from the song's album and year.
    EXPECT_EQ(ReadRows(dir.file("AlboomList.xml")).back(), "Пикник|Иероглиф|1986");
    // Entering the new group shows only its song, so the link between the tables works again.
    form1->ListBox1->SetItemIndex(form1->ListBox1->Items().indexOf(Q("Пикник")));
    form1->ListBox1DblClick();
    EXPECT_EQ(songsInView(), QStringList{Q("Пикник|Иероглиф")});
    EXPECT_EQ(form6->ClientDataSet1.Active(), false);
}

TEST_F(InstallWindow, CancelOrTheCloseBoxAddsNothingAndLinksTheTablesAgain)
{
    const std::string update = writeUpdate("upd.xml");
    const std::string before = TempDir::read(dir.file("Soong.xml"));
    enter("Кино");
    const QStringList titles = form1->ListBox1->Items();
    // Each pass queues its own file answer and labels failures with the way it closes.
    for (const char* way : {"XPButton2", "close box"}) {
        SCOPED_TRACE(way);
        prompts.fileAnswers.push_back(QString::fromStdString(update));
        whileShown(form6.get(), &ui::TForm1::N12Click, [&] {
            click(form6.get(), "SpeedButton1");
            if (std::string(way) == "XPButton2")
                click(form6.get(), "XPButton2");
            else
                form6->close();
        });
        EXPECT_TRUE(prompts.messages.empty());
        // Neither way writes, and the main window returns to the Кино songs it showed before.
        EXPECT_EQ(TempDir::read(dir.file("Soong.xml")), before);
        EXPECT_EQ(songsInView(), (QStringList{Q("Кино|Кукушка"), Q("Кино|Апрель"), Q("Кино|Группа крови")}));
        EXPECT_EQ(form1->ListBox1->Items(), titles);
        EXPECT_EQ(form1->CurrentGroup, cp("Кино"));
        EXPECT_FALSE(form6->ClientDataSet1.Active());
    }
}

TEST_F(InstallWindow, RefusedFilesLeaveTheEditEmptyAndInstallingReportsNothing)
{
    // Six fields named in another letter case: no message, the count shows, but nothing installs.
    store::TClientDataSet other;
    for (const char* name : {"groop", "soong", "alboom", "style", "year", "text"})
        other.AddFieldDef(name, store::FieldType::String, 100);
    other.CreateDataSet();
    for (int i = 0; i < 2; ++i) {
        other.Insert();
        other.Fields(0).SetAsString("X");
        other.Post();
    }
    other.SaveToFile(dir.file("other.xml"));

    prompts.fileAnswers.push_back(QString::fromStdString(dir.file("Groop.xml")));
    prompts.fileAnswers.push_back(QString::fromStdString(dir.file("other.xml")));
    whileShown(form6.get(), &ui::TForm1::N12Click, [&] {
        click(form6.get(), "SpeedButton1");
        // The groups file is refused with a warning naming its path, and the edit and label stay
        // as they were.
        EXPECT_EQ(prompts.texts(),
                  QStringList{QString::fromStdString(dir.file("Groop.xml")) + Q("   Данный файл не является файлом обновления базы!")});
        EXPECT_EQ(prompts.messages.back().kind, ui::MessageKind::Warning);
        EXPECT_EQ(form6->XPEdit1->text(), "");
        EXPECT_EQ(form6->Label1->text(), Q("Прогресс"));
        click(form6.get(), "SpeedButton1");
        EXPECT_EQ(form6->XPEdit1->text(), "");
        // The second file is taken without a message and its count shown, yet the edit stays
        // empty, so installing warns of no file and reports none of the two installed.
        EXPECT_EQ(form6->Label1->text(), Q("В данном обновлении 2 записей"));
        click(form6.get(), "XPButton1");
    });
    // The first text, with its path, was already checked inside the window.
    EXPECT_EQ(prompts.texts(), (QStringList{prompts.texts()[0], Q("Не выбран файл!"),
                                            Q("Установлено: 0 записей из 2. пропущено совпадений 0.")}));
    // The catalogue keeps its four songs.
    EXPECT_EQ(count(), "4");
    EXPECT_EQ(ReadRows(dir.file("Soong.xml")).size(), 4u);
}

TEST_F(InstallWindow, AnOtherExtensionIsReadAsXmlAndAMissingXmlShowsTheEngineError)
{
    writeUpdate("songs.xml");
    TempDir::write(dir.file("songs.txt"), "text");
    TempDir::write(dir.file("lone.txt"), "text");
    prompts.fileAnswers.push_back(QString::fromStdString(dir.file("songs.txt")));
    prompts.fileAnswers.push_back(QString::fromStdString(dir.file("lone.txt")));
    prompts.fileAnswers.push_back(QString::fromStdString(dir.file("absent.xml")));
    whileShown(form6.get(), &ui::TForm1::N12Click, [&] {
        click(form6.get(), "SpeedButton1");
        // The .txt answer is read as songs.xml beside it, whose three records the label still
        // shows later on.
        EXPECT_EQ(form6->XPEdit1->text(), QString::fromStdString(dir.file("songs.xml")));
        click(form6.get(), "SpeedButton1");
        // lone.txt has no lone.xml beside it: the edit is cleared and the engine's error names
        // lone.xml.
        EXPECT_EQ(form6->XPEdit1->text(), "");
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Error);
        EXPECT_TRUE(prompts.messages[0].text.contains("lone.xml")) << prompts.messages[0].text.toStdString();
        // A name that does not exist changes nothing.
        click(form6.get(), "SpeedButton1");
        // absent.xml already ends in .xml and names no file, yet raises no message and leaves the
        // label at the three records of songs.xml.
        EXPECT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(form6->Label1->text(), Q("В данном обновлении 3 записей"));
        form6->close();
    });
}

TEST_F(InstallWindow, AFailedWriteOnClosingStillLinksTheTablesAndKeepsTheRecords)
{
    const std::string update = writeUpdate("upd.xml");
    const std::string before = TempDir::read(dir.file("Soong.xml"));
    prompts.fileAnswers.push_back(QString::fromStdString(update));
    std::optional<FileSizeLimit> fullDisk;
    // The disk fills up while the report shows, so closing cannot write the installed records.
    prompts.onMessage = [&](const AskedMessage& m) {
        if (m.kind == ui::MessageKind::Information)
            fullDisk.emplace(16);
    };
    whileShown(form6.get(), &ui::TForm1::N12Click, [&] {
        click(form6.get(), "SpeedButton1");
        click(form6.get(), "XPButton1");
    });
    fullDisk.reset();
    ASSERT_EQ(prompts.messages.size(), 2u);
    // The failed write is reported as an error and leaves the songs file untouched.
    EXPECT_EQ(prompts.messages[1].kind, ui::MessageKind::Error);
    EXPECT_EQ(TempDir::read(dir.file("Soong.xml")), before);

    // Entering a group shows its songs only, the installed ones included.
    enter("Пикник");
    EXPECT_EQ(form1->ListBox1->Items(), QStringList{Q("Иероглиф")});
    // N2Click goes back to the group list so that Кино can be entered.
    form1->N2Click();
    enter("Кино");
    // The installed Кукушка VER.1 comes after Кино's original songs.
    EXPECT_EQ(songsInView(), (QStringList{Q("Кино|Кукушка"), Q("Кино|Апрель"), Q("Кино|Группа крови"),
                                          Q("Кино|Кукушка VER.1")}));
    // Nothing was lost: the records reach the file once writing works again.
    form1->CloseTables();
    EXPECT_EQ(ReadRows(dir.file("Soong.xml")).size(), 6u);
}

TEST_F(InstallWindow, InstallingBeforeAnyChoiceReportsTheGaugesDefaultTotalAndCloses)
{
    whileShown(form6.get(), &ui::TForm1::N12Click, [&] { click(form6.get(), "XPButton1"); });
    // With no file chosen, installing warns and then reports against the gauge's default maximum
    // of 100.
    EXPECT_EQ(prompts.texts(), (QStringList{Q("Не выбран файл!"), Q("Установлено: 0 записей из 100. пропущено совпадений 0.")}));
    EXPECT_EQ(count(), "4");
}
