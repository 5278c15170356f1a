// Mending groups from the main window: rename, delete and merge a group, move a song.
#include "dialogs_fixture.h"

#include "ui/dialogs/rename_group_dialog.h"

#include <QMenu>
#include <QMenuBar>

namespace {

// АЛИСА is empty. КИНО and ДДТ each hold a ЗВЕЗДА, so merging or moving runs into a title that is
// already taken.
const std::vector<std::string> kGroups{"КИНО", "АЛИСА", "ДДТ"};
const std::vector<SongRow> kSongs{
    {"КИНО", "ЗВЕЗДА", "Звезда", "Рок", "1989", "Am"},
    {"КИНО", "КУКУШКА", "Чёрный альбом", "Рок", "1990", "Dm"},
    {"ДДТ", "ОСЕНЬ", "Актриса Весна", "Рок", "1992", "Em"},
    {"ДДТ", "ЗВЕЗДА", "Звезда", "Рок", "2001", "C"},
};
// One album per group, both named Звезда. Deleting ДДТ therefore reports one album, and merging
// keeps only КИНО's row.
const std::vector<AlbumRow> kAlbums{{"КИНО", "Звезда", "1989"}, {"ДДТ", "Звезда", "2001"}};

} // namespace

class GroupCommands : public DialogsFixture {
protected:
    // Runs `body` on the modal window the next command opens.
    void whileModal(const std::function<void(QDialog*)>& body)
    {
        // A zero-delay timer fires once the command's modal window runs its own event loop, so
        // body acts on the open window. A window that body leaves open is rejected, so the command
        // returns instead of blocking the test.
        QTimer::singleShot(0, [this, body] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no window shown";
                return;
            }
            body(dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "window left open";
                dialog->reject();
            }
        });
    }
    // Returns null when the modal window is some other dialog, which the ASSERT_TRUE in the tests
    // catches.
    ui::TRenameGroupForm* rename(QDialog* d) { return qobject_cast<ui::TRenameGroupForm*>(d); }
};

// Finds Выход by caption and shortcut, then checks the five items after it in order. The three
// group commands are enabled only at the group level and the move command only inside a group. N2
// returns to the group level.
TEST_F(GroupCommands, ItemsFollowTheSpecifiedOnesWithTheirKeysAndLevels)
{
    start(kGroups, kSongs, kAlbums);
    auto* menu = form1->menuBar()->findChild<QMenu*>(QStringLiteral("N1"));
    QStringList captions;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            captions << a->text() + QLatin1Char('|') + a->shortcut().toString();
    const qsizetype exit = captions.indexOf(U("Выход|Ctrl+Q"));
    ASSERT_GE(exit, 0);
    EXPECT_EQ(captions.mid(exit, 6),
              (QStringList{U("Выход|Ctrl+Q"), U("Исполнение|F5"), U("Переименовать группу...|F2"), U("Удалить группу...|Shift+Del"),
                           U("Объединить группы...|"), U("Перенести в группу...|")}));
    auto enabled = [&] {
        return QList<bool>{form1->NRenameGroup->isEnabled(), form1->NDeleteGroup->isEnabled(),
                           form1->NMergeGroups->isEnabled(), form1->NMoveSong->isEnabled()};
    };
    EXPECT_EQ(enabled(), (QList<bool>{true, true, true, false}));
    enter("КИНО");
    EXPECT_EQ(enabled(), (QList<bool>{false, false, false, true}));
    form1->N2->trigger();
    EXPECT_EQ(enabled(), (QList<bool>{true, true, true, false}));
}

TEST_F(GroupCommands, F2RenamesTheGroupItsSongsFollowAndItStaysSelected)
{
    start(kGroups, kSongs, kAlbums);
    select("КИНО");
    whileModal([&](QDialog* d) {
        ASSERT_TRUE(rename(d));
        EXPECT_EQ(d->windowTitle(), U("Переименовать группу"));
        EXPECT_EQ(rename(d)->XPEdit1->text(), U("КИНО"));
        retype(rename(d)->XPEdit1, U("кино 88"));
        EXPECT_EQ(rename(d)->XPEdit1->text(), U("КИНО 88"));
        click(rename(d)->XPButton1);
    });
    // The typed lower-case name shows upper-cased. The renamed group sorts last and stays selected
    // at row 2. In the files, the group keeps its place and its song and album rows take the new
    // name.
    QTest::keyClick(form1->ListBox1, Qt::Key_F2);
    EXPECT_TRUE(prompts.messages.empty()) << prompts.texts().join("|").toStdString();
    EXPECT_EQ(form1->ListBox1->Items(), (QStringList{U("АЛИСА"), U("ДДТ"), U("КИНО 88")}));
    EXPECT_EQ(form1->ListBox1->ItemIndex(), 2);
    form1->ListBox1DblClick();
    EXPECT_EQ(form1->ListBox1->Items(), (QStringList{U("ЗВЕЗДА"), U("КУКУШКА")}));
    finish();
    EXPECT_EQ(groupsFile(), (std::vector<std::string>{"КИНО 88", "АЛИСА", "ДДТ"}));
    EXPECT_EQ(songsFile()[1], "КИНО 88|КУКУШКА|Чёрный альбом|Рок|1990|Dm");
    EXPECT_EQ(albumsFile()[0], "КИНО 88|Звезда|1989");
}

// Each refusal leaves the dialog open and adds one message, in order. "  ддт  " is trimmed to ДДТ,
// which is taken. XPButton2 closes the dialog, and the files stay as they were.
TEST_F(GroupCommands, RenameRefusesATakenOrEmptyNameAndStaysOpen)
{
    start(kGroups, kSongs, kAlbums);
    select("КИНО");
    whileModal([&](QDialog* d) {
        retype(rename(d)->XPEdit1, U("ддт"));
        click(rename(d)->XPButton1);
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(rename(d)->XPEdit1->text(), U("ДДТ"));
        retype(rename(d)->XPEdit1, "");
        click(rename(d)->XPButton1);
        EXPECT_TRUE(d->isVisible());
        // Spaces around a name go; a control character is refused.
        retype(rename(d)->XPEdit1, U("  ддт  "));
        click(rename(d)->XPButton1);
        EXPECT_TRUE(d->isVisible());
        // Typed, a tab would move the focus: a pasted name brings it.
        rename(d)->XPEdit1->setText(U("ДД\tТ"));
        click(rename(d)->XPButton1);
        EXPECT_TRUE(d->isVisible());
        click(rename(d)->XPButton2);
    });
    form1->NRenameGroup->trigger();
    EXPECT_EQ(prompts.texts(), (QStringList{U("Такое название Группы уже существует!"), U("Введите название группы!"),
                                            U("Такое название Группы уже существует!"),
                                            U("В названии группы есть недопустимые знаки.")}));
    EXPECT_EQ(form1->ListBox1->Items(), (QStringList{U("АЛИСА"), U("ДДТ"), U("КИНО")}));
    finish();
    EXPECT_EQ(groupsFile(), (std::vector<std::string>{"КИНО", "АЛИСА", "ДДТ"}));
}

// ДДТ holds 2 songs and 1 album, hence (2) and (1) in the question. Yes drops the count panel from
// 4 to 2. No, or closing the box, keeps 4, and the songs file follows the panel.
TEST_F(GroupCommands, ShiftDelAsksWithTheCountsAndRemovesTheGroupWithItsSongs)
{
    struct Case {
        const char* name;
        std::optional<int> answer; // 0 Да, 1 Нет, nothing: the box closed
        QStringList groups;
        QString count;
    };
    const Case cases[] = {
        {"yes", 0, {U("АЛИСА"), U("КИНО")}, "2"},
        {"no", 1, {U("АЛИСА"), U("ДДТ"), U("КИНО")}, "4"},
        {"closed", std::nullopt, {U("АЛИСА"), U("ДДТ"), U("КИНО")}, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(kGroups, kSongs, kAlbums, c.name);
        ASSERT_EQ(countPanel(), "4");
        select("ДДТ");
        // A nullopt in the queue answers the box as if it were closed.
        prompts.choiceAnswers = {c.answer};
        QTest::keyClick(form1->ListBox1, Qt::Key_Delete, Qt::ShiftModifier);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text, U("Удалить группу «ДДТ» и её песни (2) и альбомы (1)?"));
        EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Confirmation);
        EXPECT_EQ(prompts.messages[0].choices, (QStringList{U("Да"), U("Нет")}));
        EXPECT_EQ(form1->ListBox1->Items(), c.groups);
        EXPECT_EQ(countPanel(), c.count);
        finish();
        EXPECT_EQ(songsFile().size(), c.count.toUInt());
    }
}

TEST_F(GroupCommands, GroupCommandsWithoutASelectionAskForOne)
{
    start(kGroups, kSongs, kAlbums);
    form1->NRenameGroup->trigger();
    form1->NDeleteGroup->trigger();
    form1->NMergeGroups->trigger();
    // Each of the three commands, run with no group selected, adds the same message once.
    EXPECT_EQ(prompts.texts(), QStringList(3, U("Выберите группу!")));
}

// Merging ДДТ into КИНО offers only the other two groups. ДДТ's ЗВЕЗДА meets КИНО's and is kept as
// ЗВЕЗДА VER.1, so the total stays at 4. ДДТ's album row goes.
TEST_F(GroupCommands, MergeOffersTheOtherGroupsAndKeepsTakenTitlesAsVersions)
{
    start(kGroups, kSongs, kAlbums);
    select("ДДТ");
    prompts.itemAnswers = {U("КИНО")};
    form1->NMergeGroups->trigger();
    ASSERT_EQ(prompts.offeredItems.size(), 1u);
    EXPECT_EQ(prompts.offeredItems[0], (QStringList{U("АЛИСА"), U("КИНО")}));
    EXPECT_EQ(form1->ListBox1->Items(), (QStringList{U("АЛИСА"), U("КИНО")}));
    EXPECT_EQ(form1->ListBox1->ItemIndex(), 1);
    EXPECT_EQ(countPanel(), "4");
    form1->ListBox1DblClick();
    EXPECT_EQ(form1->ListBox1->Items(), (QStringList{U("ЗВЕЗДА"), U("ЗВЕЗДА VER.1"), U("КУКУШКА"), U("ОСЕНЬ")}));
    finish();
    EXPECT_EQ(groupsFile(), (std::vector<std::string>{"КИНО", "АЛИСА"}));
    EXPECT_EQ(albumsFile(), std::vector<std::string>{"КИНО|Звезда|1989"});
}

// Moving ЗВЕЗДА to ДДТ is refused because ДДТ already has one, and the offered groups leave out
// КИНО itself. КУКУШКА then moves to АЛИСА, the song panel clears to four "----", and its row
// keeps its place and its other fields in the songs file.
TEST_F(GroupCommands, MoveTakesTheSongToTheChosenGroupUnlessItsTitleIsTaken)
{
    start(kGroups, kSongs, kAlbums);
    enter("КИНО");
    select("ЗВЕЗДА");
    prompts.itemAnswers = {U("ДДТ")};
    form1->NMoveSong->trigger();
    EXPECT_EQ(prompts.texts(), QStringList{U("Такое название песни уже существует!")});
    EXPECT_EQ(prompts.offeredItems[0], (QStringList{U("АЛИСА"), U("ДДТ")}));
    EXPECT_EQ(form1->ListBox1->Items(), (QStringList{U("ЗВЕЗДА"), U("КУКУШКА")}));

    select("КУКУШКА");
    prompts.itemAnswers = {U("АЛИСА")};
    form1->NMoveSong->trigger();
    EXPECT_EQ(form1->ListBox1->Items(), QStringList{U("ЗВЕЗДА")});
    EXPECT_EQ(form1->SongInfo(), QStringList(4, "----"));
    form1->N2->trigger();
    select("АЛИСА");
    form1->ListBox1DblClick();
    EXPECT_EQ(form1->ListBox1->Items(), QStringList{U("КУКУШКА")});
    finish();
    EXPECT_EQ(songsFile()[1], "АЛИСА|КУКУШКА|Чёрный альбом|Рок|1990|Dm");
}

TEST_F(GroupCommands, ANameTheCodePageLacksIsAskedAboutOnceAndStoredOnlyAsAgreed)
{
    struct Case {
        const char* name;
        int answer; // 0 Заменить, 1 Вернуться
        std::vector<std::string> stored;
    };
    const Case cases[] = {
        {"replace", 0, {"КИНО", "BJORK O"}},
        {"back to editing", 1, {"КИНО"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start({"КИНО"}, {}, {}, c.name);
        prompts.choiceAnswers = {c.answer};
        // form4 is the window N4 opens. Upper-casing leaves ö and ø as typed, hence BJöRK ø.
        // Answer 0 stores BJORK O. Answer 1 returns to editing, where the name is cleared and
        // cancelled, so only КИНО remains.
        whileShown(form4.get(), [&] {
            type(form4->XPEdit1, U("Björk ø"));
            click(form4->XPButton1);
            if (c.answer == 1) {
                EXPECT_TRUE(form4->isVisible());
                EXPECT_EQ(form4->XPEdit1->text(), U("BJöRK ø"));
                retype(form4->XPEdit1, "");
                click(form4->XPButton2);
            }
        });
        form1->N4->trigger();
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text,
                  U("Символы «ö, ø» нельзя сохранить в каталоге. Заменить их похожими (o, o) или вернуться к правке?"));
        EXPECT_EQ(prompts.messages[0].choices, (QStringList{U("Заменить"), U("Вернуться")}));
        finish();
        EXPECT_EQ(groupsFile(), c.stored);
    }
}
