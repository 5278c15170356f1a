/*
 * Runs the main window's new, edit and delete commands on a three-group catalogue, both at the
 * group level and inside a group. Each command is reached through menu actions, Click handlers,
 * Ctrl shortcuts and tool buttons. This shows that it acts only while its item is enabled and its
 * dialog is set. Delete cases queue the answer to the confirmation, then compare the song list,
 * the count panel and, after finish, the songs and albums files.
 */
#include "dialogs_fixture.h"

#include <QToolButton>

using RecordCommands = DialogsFixture;

namespace {

const char* const kChooseSong = "Выберите песню для удаления!";

// ПУСТАЯ has no songs and no album row, so it gets the fallback style and an empty album list.
const std::vector<std::string> kGroups{"КИНО", "АЛИСА", "ПУСТАЯ"};
// КИНО's first song in table order is not its first title in the list.
const std::vector<SongRow> kSongs{
    {"КИНО", "ЗВЕЗДА", "Звезда", "Рок", "1989", "Am\r\n"},
    {"АЛИСА", "ТРАССА Е-95", "Шабаш", "Металл", "1988", "Em\r\n"},
    {"КИНО", "АПРЕЛЬ", "Сборник", "Панк Рок", "1999", "Dm\r\n"},
};
const std::vector<AlbumRow> kAlbums{{"КИНО", "Звезда", "1990"}, {"АЛИСА", "Шабаш", "1988"}};

} // namespace

TEST_F(RecordCommands, NewRecordProposesTheDefaults)
{
    struct Case {
        const char* group;
        const char* style;
        QStringList albums;
    };
    // КИНО's style is Рок from ЗВЕЗДА, first in table order, not Панк Рок from АПРЕЛЬ, first in
    // the sorted list. The year is 2007 for every group.
    const Case cases[] = {
        {"КИНО", "Рок", {U("Звезда")}},
        {"АЛИСА", "Металл", {U("Шабаш")}},
        {"ПУСТАЯ", "Неизвестный стиль", {}},
    };
    start(kGroups, kSongs, kAlbums);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        enter(c.group);
        // Left over from an earlier showing; the command overwrites it.
        form3->XPEdit4->setText("1111");
        form3->ComboBox2->setEditText("x");
        whileShown(form3.get(), [&] {
            EXPECT_EQ(form3Fields(), QStringList({U(c.group), U("Данные о новой песне"), U("НОВАЯ ПЕСНЯ"),
                                                  U("Неизвестный альбом"), U(c.style), "2007"}));
            EXPECT_EQ(form3->ComboBox2->Items(), c.albums);
            click(form3->XPButton2);
        });
        form1->N4->trigger();
        // N2 goes back to the group list, so the next enter can open another group.
        form1->N2->trigger();
    }
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(RecordCommands, EachWayOfRunningACommandActsOnlyWhileItsItemIsEnabled)
{
    start(kGroups, kSongs, kAlbums);
    // Group level: Edit and Delete do nothing, whichever way they are run.
    expectNoWindow();
    form1->N5Click();
    form1->N6Click();
    QTest::keyClick(form1.get(), Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(form1.get(), Qt::Key_D, Qt::ControlModifier);
    // Lets queued events run, so anything the shortcuts set off has happened before the check.
    QTest::qWait(0);
    EXPECT_TRUE(prompts.messages.empty());

    // New record by shortcut and by tool button: the new group dialog at the group level.
    for (int way = 0; way < 2; ++way) {
        bool shown = false;
        whileShown(form4.get(), [&] {
            shown = true;
            click(form4->XPButton2);
        });
        activateMain();
        if (way == 0)
            QTest::keyClick(form1.get(), Qt::Key_N, Qt::ControlModifier);
        else
            form1->ToolButton2->click();
        EXPECT_TRUE(shown) << way;
    }

    // Song level: Delete by shortcut, Edit by tool button.
    enter("КИНО");
    activateMain();
    QTest::keyClick(form1.get(), Qt::Key_D, Qt::ControlModifier);
    // Nothing is selected yet inside КИНО, so Ctrl+D only warns.
    EXPECT_EQ(prompts.texts(), QStringList({U(kChooseSong)}));
    select("АПРЕЛЬ");
    bool edited = false;
    whileShown(form3.get(), [&] {
        // The edit caption differs from the new-song one, which proves that Edit ran rather than
        // New.
        edited = form3->XPGroupBox1->Caption() == U("Данные о песне");
        click(form3->XPButton2);
    });
    form1->ToolButton3->click();
    EXPECT_TRUE(edited);

    // Without their dialogs the commands do nothing.
    form1->Form3 = nullptr;
    form1->Form4 = nullptr;
    expectNoWindow();
    form1->N4->trigger();
    form1->N5->trigger();
    form1->N2->trigger();
    // The N2 in between returns to the group level, so the first N4 needs the cleared song dialog
    // and the second needs the cleared new-group dialog.
    form1->N4->trigger();
    QTest::qWait(0);
    // Still only the warning from Ctrl+D above.
    EXPECT_EQ(prompts.messages.size(), 1u);
}

TEST_F(RecordCommands, DeleteAsksAndRemovesOnlyThatSong)
{
    struct Case {
        const char* name;
        const char* selected; // nullptr: nothing selected
        std::optional<ui::Answer> answer;
        QStringList messages;
        QStringList listAfter;
        int countChange;
    };
    const Case cases[] = {
        {"nothing selected", nullptr, std::nullopt, {U(kChooseSong)}, {U("АПРЕЛЬ"), U("ЗВЕЗДА")}, 0},
        {"cancelled", "ЗВЕЗДА", ui::Answer::Cancel, {U("Удалить песню- [ЗВЕЗДА]")}, {U("АПРЕЛЬ"), U("ЗВЕЗДА")}, 0},
        {"confirmed", "ЗВЕЗДА", ui::Answer::Ok, {U("Удалить песню- [ЗВЕЗДА]")}, {U("АПРЕЛЬ")}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(kGroups, kSongs, kAlbums, c.name);
        form1->SetSongCount(40); // other groups' songs count too
        enter("КИНО");
        if (c.selected)
            select(c.selected);
        if (c.answer)
            prompts.answers = {*c.answer};
        form1->N6->trigger();
        EXPECT_EQ(prompts.texts(), c.messages);
        // Nothing selected gives a plain warning with Ok; a selection gives a confirmation with Ok
        // and Cancel.
        EXPECT_EQ(prompts.messages[0].kind, c.answer ? ui::MessageKind::Confirmation : ui::MessageKind::Warning);
        EXPECT_EQ(prompts.messages[0].buttons, c.answer ? ui::MessageButtons::OkCancel : ui::MessageButtons::Ok);
        EXPECT_EQ(form1->ListBox1->Items(), c.listAfter);
        // 39 after a confirmed delete, 40 otherwise.
        EXPECT_EQ(countPanel(), QString::number(40 + c.countChange));
        finish();
        std::vector<std::string> songs{"КИНО|ЗВЕЗДА|Звезда|Рок|1989|Am\r\n", "АЛИСА|ТРАССА Е-95|Шабаш|Металл|1988|Em\r\n",
                                       "КИНО|АПРЕЛЬ|Сборник|Панк Рок|1999|Dm\r\n"};
        if (c.countChange)
            songs.erase(songs.begin());
        EXPECT_EQ(songsFile(), songs);
        EXPECT_EQ(albumsFile().size(), 2u);
    }
}

TEST_F(RecordCommands, DeletingAGroupsLastSongKeepsTheGroup)
{
    start(kGroups, kSongs, kAlbums);
    enter("АЛИСА");
    select("ТРАССА Е-95");
    prompts.answers = {ui::Answer::Ok};
    form1->N6->trigger();
    EXPECT_EQ(form1->ListBox1->Count(), 0);
    // Still inside АЛИСА with an empty list, and Delete stays enabled.
    EXPECT_EQ(form1->CurrentGroup, cp("АЛИСА"));
    EXPECT_TRUE(form1->N6->isEnabled());
    // Three songs minus the deleted one.
    EXPECT_EQ(countPanel(), "2");
    form1->N2->trigger();
    EXPECT_EQ(form1->ListBox1->Items(), QStringList({U("АЛИСА"), U("КИНО"), U("ПУСТАЯ")}));
    finish();
    EXPECT_EQ(groupsFile(), kGroups);
    // АЛИСА's album row survives the loss of its only song.
    EXPECT_EQ(albumsFile(), (std::vector<std::string>{"КИНО|Звезда|1990", "АЛИСА|Шабаш|1988"}));
    EXPECT_EQ(songsFile().size(), 2u);
}
