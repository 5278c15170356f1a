/*
 * Drives the song-details dialog (form3), opened inside a group by the new-record action N4 or the
 * edit action N5. It checks the song list, the album box, the prompts and the songs and albums
 * files written at finish. Dialog steps run inside whileShown, queued before the action that opens
 * the dialog, and prompts.answers and prompts.choiceAnswers hold the replies given to
 * confirmations and choices. The cases cover title upper-casing, uniqueness within one group only,
 * the offer of an unlisted album and its year, and the Add and Del buttons. They also cover the
 * year following a picked album, cutting long fields to 100 characters, an engine error, and one
 * prompt for characters the code page lacks.
 */
#include "dialogs_fixture.h"

using SongDetailsDialog = DialogsFixture;

namespace {

const char* const kTitleTaken = "Такое название песни уже существует!";
const char* const kEnterTitle = "Введите название песни!";

// Two groups: КИНО with two songs and two albums, АЛИСА with one song and no albums.
const std::vector<std::string> kGroups{"КИНО", "АЛИСА"};
// ЗВЕЗДА is the only song whose album is also in КИНО's album list; АПРЕЛЬ's Сборник is not.
const std::vector<SongRow> kSongs{
    {"КИНО", "ЗВЕЗДА", "Звезда", "Рок", "1989", "Am\r\n"},
    {"КИНО", "АПРЕЛЬ", "Сборник", "Панк Рок", "1999", "Dm\r\n"},
    {"АЛИСА", "ТРАССА Е-95", "Шабаш", "Рок", "1988", "Em\r\n"},
};
const std::vector<AlbumRow> kAlbums{{"КИНО", "Звезда", "1990"}, {"КИНО", "Группа крови", "1988"}};

} // namespace

TEST_F(SongDetailsDialog, NewSongTypedInCapitalsGoesThroughTheTextWindowIntoTheFile)
{
    start(kGroups, kSongs, kAlbums);
    enter("КИНО");
    // Read before the change, so the count can be checked to grow by exactly one.
    const int count = form1->SongCount();
    QString textCaption;
    prompts.answers = {ui::Answer::Ok}; // add the new album
    whileShown(form3.get(), [&] {
        EXPECT_EQ(form3->XPEdit1->text(), U("НОВАЯ ПЕСНЯ"));
        EXPECT_TRUE(form3->XPEdit1->hasFocus());
        // Letters are upper-cased as they are typed, except ё, which stays lower case.
        retype(form3->XPEdit1, U("ёжик в тумане"));
        EXPECT_EQ(form3->XPEdit1->text(), U("ёЖИК В ТУМАНЕ"));
        form3->ComboBox2->setEditText(U("Последний герой"));
        form3->ComboBox1->setEditText(U("Рок"));
        // This year goes to the new album row as well as to the song.
        retype(form3->XPEdit4, "1991");
        // The text window's caption is captured to show that it carries the new title; its text
        // becomes the song row's last field.
        applyTextInWindow(U("Am C"), &textCaption);
        click(form3->XPButton1);
    });
    form1->N4->trigger();
    // Only one prompt appears: the album offer, answered Ok. The title and year raised none.
    EXPECT_EQ(prompts.texts(), QStringList({U("Альбома Последний герой Нет в списке! Добавить?")}));
    EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Confirmation);
    EXPECT_EQ(prompts.messages[0].buttons, ui::MessageButtons::OkCancel);
    EXPECT_EQ(textCaption, U("ёЖИК В ТУМАНЕ"));
    EXPECT_FALSE(form3->isVisible());
    // ёЖИК sorts between АПРЕЛЬ and ЗВЕЗДА, as if ё were Е.
    EXPECT_EQ(form1->ListBox1->Items(), QStringList({U("АПРЕЛЬ"), U("ёЖИК В ТУМАНЕ"), U("ЗВЕЗДА")}));
    EXPECT_EQ(form1->SongCount(), count + 1);
    EXPECT_EQ(form3->ComboBox2->Items(), QStringList({U("Группа крови"), U("Звезда"), U("Последний герой")}));
    finish();
    // The new song is appended after the three existing rows, and its text ends in CR LF.
    EXPECT_EQ(songsFile(), (std::vector<std::string>{"КИНО|ЗВЕЗДА|Звезда|Рок|1989|Am\r\n",
                                                     "КИНО|АПРЕЛЬ|Сборник|Панк Рок|1999|Dm\r\n",
                                                     "АЛИСА|ТРАССА Е-95|Шабаш|Рок|1988|Em\r\n",
                                                     "КИНО|ёЖИК В ТУМАНЕ|Последний герой|Рок|1991|Am C\r\n"}));
    EXPECT_EQ(albumsFile(), (std::vector<std::string>{"КИНО|Звезда|1990", "КИНО|Группа крови|1988",
                                                      "КИНО|Последний герой|1991"}));
}

TEST_F(SongDetailsDialog, EmptyTitleStillOffersTheAlbumThenWarns)
{
    for (ui::Answer answer : {ui::Answer::Ok, ui::Answer::Cancel}) {
        const bool add = answer == ui::Answer::Ok;
        SCOPED_TRACE(add ? "album added" : "album declined");
        start(kGroups, kSongs, kAlbums, add ? "ok" : "cancel");
        enter("КИНО");
        prompts.answers = {answer};
        whileShown(form3.get(), [&] {
            retype(form3->XPEdit1, "");
            form3->ComboBox2->setEditText(U("Ночь"));
            // An empty title with an unlisted album: the album offer comes first, then the
            // missing-title warning, and the dialog stays open.
            click(form3->XPButton1);
            EXPECT_TRUE(form3->isVisible());
            EXPECT_EQ(form3->ComboBox2->currentText(), U("Ночь"));
            click(form3->XPButton2);
        });
        form1->N4->trigger();
        EXPECT_EQ(prompts.texts(), QStringList({U("Альбома Ночь Нет в списке! Добавить?"), U(kEnterTitle)}));
        EXPECT_EQ(prompts.messages[1].kind, ui::MessageKind::Warning);
        // The album is listed only when the offer was accepted, even though the song itself is
        // never saved.
        EXPECT_EQ(form3->ComboBox2->Items().contains(U("Ночь")), add);
        // Still two songs: the untitled one was never stored.
        EXPECT_EQ(form1->ListBox1->Count(), 2);
        finish();
        std::vector<std::string> albums{"КИНО|Звезда|1990", "КИНО|Группа крови|1988"};
        if (add)
            albums.push_back("КИНО|Ночь|2007");
        EXPECT_EQ(albumsFile(), albums);
        EXPECT_EQ(songsFile().size(), 3u);
    }
}

TEST_F(SongDetailsDialog, SameTitleIsAcceptedInAnotherGroupAndRefusedWithinOne)
{
    start(kGroups, kSongs, kAlbums);
    enter("КИНО");
    // Within the group: refused, the dialog stays with the typed title and the focus on it.
    whileShown(form3.get(), [&] {
        retype(form3->XPEdit1, U("звезда"));
        click(form3->XPButton1);
        EXPECT_TRUE(form3->isVisible());
        EXPECT_EQ(form3->XPEdit1->text(), U("ЗВЕЗДА"));
        EXPECT_TRUE(form3->XPEdit1->hasFocus());
        click(form3->XPButton2);
    });
    form1->N4->trigger();
    EXPECT_EQ(prompts.texts(), QStringList({U(kTitleTaken)}));
    EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Warning);
    // The refused song is not added, so КИНО still lists two.
    EXPECT_EQ(form1->ListBox1->Count(), 2);

    // In the other group: stored.
    prompts.messages.clear();
    form1->N2->trigger();
    enter("АЛИСА");
    whileShown(form3.get(), [&] {
        // The same title as КИНО's ЗВЕЗДА, now in АЛИСА.
        retype(form3->XPEdit1, U("звезда"));
        applyTextInWindow("G");
        click(form3->XPButton1);
    });
    form1->N4->trigger();
    EXPECT_TRUE(prompts.messages.empty()) << prompts.texts().join("|").toStdString();
    EXPECT_EQ(form1->ListBox1->Items(), QStringList({U("ЗВЕЗДА"), U("ТРАССА Е-95")}));
    finish();
    // Untouched fields take the defaults: the unknown album, which is not offered for adding,
    // АЛИСА's style Рок, and the year 2007.
    EXPECT_EQ(songsFile().back(), "АЛИСА|ЗВЕЗДА|Неизвестный альбом|Рок|2007|G\r\n");
}

TEST_F(SongDetailsDialog, EditRewritesTheSongAndClearsThePanel)
{
    start(kGroups, kSongs, kAlbums);
    enter("КИНО");
    select("ЗВЕЗДА");
    // The panel shows the song's own year, 1989, while the dialog below opens with its album's
    // 1990.
    EXPECT_EQ(form1->SongInfo(), QStringList({U("ЗВЕЗДА"), U("Звезда"), U("Рок"), "1989"}));
    whileShown(form3.get(), [&] {
        // The album's year, not the song's own.
        EXPECT_EQ(form3Fields(), QStringList({U("КИНО"), U("Данные о песне"), U("ЗВЕЗДА"), U("Звезда"), U("Рок"), "1990"}));
        form3->ComboBox2->setEditText(U("Группа крови"));
        form3->ComboBox1->setEditText(U("Джаз"));
        retype(form3->XPEdit4, "1987");
        click(form3->XPButton1);
    });
    form1->N5->trigger();
    // Unchanged title: no uniqueness check, and the known album only takes the new year.
    EXPECT_TRUE(prompts.messages.empty()) << prompts.texts().join("|").toStdString();
    EXPECT_FALSE(form3->isVisible());
    EXPECT_EQ(form1->SongInfo(), QStringList({"----", "----", "----", "----"}));
    EXPECT_EQ(form1->ListBox1->Items(), QStringList({U("АПРЕЛЬ"), U("ЗВЕЗДА")}));
    EXPECT_EQ(form1->ListBox1->ItemIndex(), -1);

    // A new title of its own is stored as well.
    select("АПРЕЛЬ");
    whileShown(form3.get(), [&] {
        // The group lacks the song's album: the song's own album and year.
        EXPECT_EQ(form3Fields(), QStringList({U("КИНО"), U("Данные о песне"), U("АПРЕЛЬ"), U("Сборник"), U("Панк Рок"),
                                              "1999"}));
        retype(form3->XPEdit1, U("май"));
        // The unknown album is stored without an offer.
        form3->ComboBox2->setEditText(U("Неизвестный альбом"));
        click(form3->XPButton1);
    });
    form1->N5->trigger();
    EXPECT_TRUE(prompts.messages.empty()) << prompts.texts().join("|").toStdString();
    // МАЙ replaces АПРЕЛЬ and now sorts after ЗВЕЗДА.
    EXPECT_EQ(form1->ListBox1->Items(), QStringList({U("ЗВЕЗДА"), U("МАЙ")}));
    finish();
    // Edited rows are rewritten in place. ЗВЕЗДА keeps its text Am, and АПРЕЛЬ's row becomes МАЙ
    // with its style, year and text unchanged.
    EXPECT_EQ(songsFile(), (std::vector<std::string>{"КИНО|ЗВЕЗДА|Группа крови|Джаз|1987|Am\r\n",
                                                     "КИНО|МАЙ|Неизвестный альбом|Панк Рок|1999|Dm\r\n",
                                                     "АЛИСА|ТРАССА Е-95|Шабаш|Рок|1988|Em\r\n"}));
    // Группа крови moves from 1988 to the edited 1987; Звезда stays at 1990.
    EXPECT_EQ(albumsFile(), (std::vector<std::string>{"КИНО|Звезда|1990", "КИНО|Группа крови|1987"}));
}

TEST_F(SongDetailsDialog, EditToAnotherSongsTitleIsRefusedButTheAlbumYearStays)
{
    start(kGroups, kSongs, kAlbums);
    enter("КИНО");
    select("ЗВЕЗДА");
    whileShown(form3.get(), [&] {
        retype(form3->XPEdit1, U("апрель"));
        retype(form3->XPEdit4, "2001");
        click(form3->XPButton1);
        EXPECT_TRUE(form3->isVisible());
        // Unlike a new song, the refused edit puts the song's own title back in the field.
        EXPECT_EQ(form3->XPEdit1->text(), U("ЗВЕЗДА"));
        EXPECT_TRUE(form3->XPEdit1->hasFocus());
        click(form3->XPButton2);
    });
    form1->N5->trigger();
    EXPECT_EQ(prompts.texts(), QStringList({U(kTitleTaken)}));
    finish();
    EXPECT_EQ(songsFile()[0], "КИНО|ЗВЕЗДА|Звезда|Рок|1989|Am\r\n");
    EXPECT_EQ(songsFile()[1], "КИНО|АПРЕЛЬ|Сборник|Панк Рок|1999|Dm\r\n");
    // Although the song is refused, Звезда's year follows the field from 1990 to 2001.
    EXPECT_EQ(albumsFile(), (std::vector<std::string>{"КИНО|Звезда|2001", "КИНО|Группа крови|1988"}));
}

TEST_F(SongDetailsDialog, AddAndDelKeepTheGroupsAlbumList)
{
    start(kGroups, kSongs, kAlbums);
    enter("КИНО");
    struct Step {
        const char* name;
        const char* album; // the album box's text
        // Pointer to the dialog member to click, applied to form3 at each step.
        TXPButton* ui::TForm3::*button;
        const char* message; // nullptr: nothing shown
        std::vector<const char*> listAfter;
    };
    // Add and Del leave the unknown album alone without a message. Add warns when it meets a
    // listed album, and Del of an album not listed does nothing.
    const Step steps[] = {
        {"Add unknown album", "Неизвестный альбом", &ui::TForm3::XPButton3, nullptr, {"Группа крови", "Звезда"}},
        {"Del unknown album", "Неизвестный альбом", &ui::TForm3::XPButton4, nullptr, {"Группа крови", "Звезда"}},
        {"Add listed", "Звезда", &ui::TForm3::XPButton3, "Альбом Звезда уже существует!", {"Группа крови", "Звезда"}},
        {"Add new", "Ночь", &ui::TForm3::XPButton3, "Альбом Ночь Добавлен в список",
         {"Группа крови", "Звезда", "Ночь"}},
        {"Del unlisted", "Сборник", &ui::TForm3::XPButton4, nullptr, {"Группа крови", "Звезда", "Ночь"}},
        {"Del listed", "Звезда", &ui::TForm3::XPButton4, "Альбом Звезда Удалён из списка", {"Группа крови", "Ночь"}},
    };
    whileShown(form3.get(), [&] {
        // Set once for all steps; Ночь is added with this year, 1986.
        retype(form3->XPEdit4, "1986");
        for (const Step& s : steps) {
            SCOPED_TRACE(s.name);
            prompts.messages.clear();
            form3->ComboBox2->setEditText(U(s.album));
            click((*form3).*s.button);
            if (s.message) {
                ASSERT_EQ(prompts.messages.size(), 1u);
                EXPECT_EQ(prompts.messages[0].text, U(s.message));
                EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Warning);
                EXPECT_EQ(prompts.messages[0].buttons, ui::MessageButtons::Ok);
            } else {
                EXPECT_TRUE(prompts.messages.empty()) << prompts.texts().join("|").toStdString();
            }
            QStringList expected;
            for (const char* a : s.listAfter)
                expected << U(a);
            EXPECT_EQ(form3->ComboBox2->Items(), expected);
            // The buttons change only the list; the edit text stays as it was set.
            EXPECT_EQ(form3->ComboBox2->currentText(), U(s.album));
        }
        // The unknown album is never offered on "Продолжить" either.
        prompts.messages.clear();
        form3->ComboBox2->setEditText(U("Неизвестный альбом"));
        retype(form3->XPEdit1, "");
        click(form3->XPButton1);
        EXPECT_EQ(prompts.texts(), QStringList({U(kEnterTitle)}));
        click(form3->XPButton2);
    });
    form1->N4->trigger();
    finish();
    // Звезда is gone, Ночь is kept with 1986, and Группа крови keeps 1988.
    EXPECT_EQ(albumsFile(), (std::vector<std::string>{"КИНО|Группа крови|1988", "КИНО|Ночь|1986"}));
    // Songs of the removed album keep it.
    EXPECT_EQ(songsFile()[0], "КИНО|ЗВЕЗДА|Звезда|Рок|1989|Am\r\n");
}

TEST_F(SongDetailsDialog, PickingAnAlbumSetsTheYearTypingDoesNot)
{
    start(kGroups, kSongs, kAlbums);
    enter("КИНО");
    whileShown(form3.get(), [&] {
        ASSERT_EQ(form3->ComboBox2->Items(), QStringList({U("Группа крови"), U("Звезда")}));
        form3->ComboBox2->lineEdit()->clear();
        type(form3->ComboBox2->lineEdit(), U("Звезда"));
        // Typing a listed name leaves the default year, and so does Return.
        EXPECT_EQ(form3->XPEdit4->text(), "2007");
        QTest::keyClick(form3->ComboBox2->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(form3->XPEdit4->text(), "2007");
        EXPECT_EQ(form3->ComboBox2->currentText(), U("Звезда"));
        // With no current item, Down picks the first album, and each change sets the year: 1988
        // for Группа крови, then 1990 for Звезда.
        form3->ComboBox2->setCurrentIndex(-1);
        QTest::keyClick(form3->ComboBox2, Qt::Key_Down);
        EXPECT_EQ(form3->ComboBox2->currentText(), U("Группа крови"));
        EXPECT_EQ(form3->XPEdit4->text(), "1988");
        QTest::keyClick(form3->ComboBox2, Qt::Key_Down);
        EXPECT_EQ(form3->XPEdit4->text(), "1990");
        click(form3->XPButton2);
    });
    form1->N4->trigger();
    // Picking albums and cancelling raise no prompts.
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(SongDetailsDialog, LongAlbumAndStyleAreStoredCutAndTheAlbumIsFoundAgain)
{
    start(kGroups, kSongs, kAlbums);
    enter("КИНО");
    // 120 and 130 characters, both over the 100 that are stored.
    const QString album = QString(U("А")).repeated(120);
    const QString style = QString(U("С")).repeated(130);
    prompts.answers = {ui::Answer::Ok};
    whileShown(form3.get(), [&] {
        retype(form3->XPEdit1, U("длинная"));
        form3->ComboBox2->setEditText(album);
        form3->ComboBox1->setEditText(style);
        applyTextInWindow("Am");
        click(form3->XPButton1);
    });
    form1->N4->trigger();
    select("ДЛИННАЯ");
    // Edit finds the stored album again and offers nothing.
    whileShown(form3.get(), [&] { click(form3->XPButton1); });
    form1->N5->trigger();
    ASSERT_EQ(prompts.messages.size(), 1u);
    // The offer already shows the album cut to 100 characters.
    EXPECT_EQ(prompts.messages[0].text, U("Альбома ") + album.left(100) + U(" Нет в списке! Добавить?"));
    finish();
    const std::string cutAlbum = album.left(100).toStdString();
    // The style is cut to 100 as well, and the year is the default 2007.
    EXPECT_EQ(songsFile().back(), "КИНО|ДЛИННАЯ|" + cutAlbum + "|" + style.left(100).toStdString() + "|2007|Am\r\n");
    EXPECT_EQ(albumsFile().back(), "КИНО|" + cutAlbum + "|2007");
    // Three rows: the cut album is not added twice.
    EXPECT_EQ(albumsFile().size(), 3u);
}

TEST_F(SongDetailsDialog, EngineErrorIsShownAndTheDialogStaysOpen)
{
    start(kGroups, kSongs, kAlbums);
    enter("КИНО");
    whileShown(form3.get(), [&] {
        // With ClientDataSet3 closed, Add fails, and the error goes to an Error prompt while the
        // dialog stays open.
        form1->ClientDataSet3.Close();
        form3->ComboBox2->setEditText(U("Ночь"));
        click(form3->XPButton3);
        EXPECT_TRUE(form3->isVisible());
        click(form3->XPButton2);
    });
    form1->N4->trigger();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Error);
    // Only the presence of some text is pinned, not its wording.
    EXPECT_FALSE(prompts.messages[0].text.isEmpty());
}

TEST_F(SongDetailsDialog, CharactersTheCodePageLacksAreAskedAboutOnceForAllFields)
{
    struct Case {
        const char* name;
        int answer; // 0 Заменить, 1 Вернуться
        std::vector<std::string> songs;
    };
    // Replacing rewrites ЗВЕЗДА's row in place, with e for é and ë and ? for ♫, keeping the year
    // 1990 that the dialog took from the album Звезда. Going back leaves the file as it was.
    const Case cases[] = {
        {"replace", 0, {"КИНО|CAFE|Zoe|Fado ?|1990|Am\r\n", "КИНО|АПРЕЛЬ|Сборник|Панк Рок|1999|Dm\r\n",
                        "АЛИСА|ТРАССА Е-95|Шабаш|Рок|1988|Em\r\n"}},
        {"back to editing", 1, {"КИНО|ЗВЕЗДА|Звезда|Рок|1989|Am\r\n", "КИНО|АПРЕЛЬ|Сборник|Панк Рок|1999|Dm\r\n",
                                "АЛИСА|ТРАССА Е-95|Шабаш|Рок|1988|Em\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(kGroups, kSongs, kAlbums, c.name);
        enter("КИНО");
        select("ЗВЕЗДА");
        prompts.choiceAnswers = {c.answer};
        prompts.answers = {ui::Answer::Cancel}; // the new album is not listed
        whileShown(form3.get(), [&] {
            retype(form3->XPEdit1, U("café"));
            form3->ComboBox2->setEditText(U("Zoë"));
            form3->ComboBox1->setEditText(U("Fado ♫"));
            // Title, album and style each hold a character the code page lacks, and all three are
            // listed in one prompt.
            click(form3->XPButton1);
            if (c.answer == 1) {
                EXPECT_TRUE(form3->isVisible());
                // Upper-casing left é as it was typed.
                EXPECT_EQ(form3->XPEdit1->text(), U("CAFé"));
                click(form3->XPButton2);
            }
        });
        form1->N5->trigger();
        ASSERT_GE(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text,
                  U("Символы «é, ë, ♫» нельзя сохранить в каталоге. Заменить их похожими (e, e, ?) или вернуться к правке?"));
        // Replacing goes on to offer the album Zoe, which the queued Cancel declines; going back
        // stops before that offer.
        EXPECT_EQ(prompts.messages.size(), c.answer == 0 ? 2u : 1u); // then the album offer
        finish();
        EXPECT_EQ(songsFile(), c.songs);
        // Neither case adds an album.
        EXPECT_EQ(albumsFile(), (std::vector<std::string>{"КИНО|Звезда|1990", "КИНО|Группа крови|1988"}));
    }
}
