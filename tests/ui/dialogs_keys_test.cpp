// The record dialogs under the keyboard: the album box's Up and Down, and Esc.
#include "dialogs_fixture.h"

#include <QComboBox>

using DialogKeys = DialogsFixture;

namespace {

// КИНО has two albums, АЛИСА one, ДДТ none.
const std::vector<std::string> kGroups{"КИНО", "АЛИСА", "ДДТ"};
// КИНО's albums are stored as Звезда then Группа крови, yet the cases expect Группа крови first,
// so the album box orders its entries alphabetically and not in file order.
const std::vector<AlbumRow> kAlbums{
    {"КИНО", "Звезда", "1990"}, {"КИНО", "Группа крови", "1988"}, {"АЛИСА", "Шабаш", "1988"}};

} // namespace

TEST_F(DialogKeys, UpAndDownInTheAlbumBoxPickAlbumsAsTheDropDownDoes)
{
    struct Case {
        const char* name;
        const char* group;
        const char* typed;    // the album box's text before the keys, typed by the user
        Qt::Key key;
        int presses;
        const char* album;    // what the box shows afterwards
        const char* year;     // the year edit afterwards; "2007" is what the new-song command put there
    };
    const Case cases[] = {
        {"Down from a new name picks the first album", "КИНО", "Новый", Qt::Key_Down, 1, "Группа крови", "1988"},
        {"Up from a new name picks the last album", "КИНО", "Новый", Qt::Key_Up, 1, "Звезда", "1990"},
        {"Down from the unknown album picks the first album", "КИНО", nullptr, Qt::Key_Down, 1, "Группа крови", "1988"},
        {"a single album is reached by Down", "АЛИСА", "Новый", Qt::Key_Down, 1, "Шабаш", "1988"},
        {"a single album is reached by Up", "АЛИСА", "Новый", Qt::Key_Up, 1, "Шабаш", "1988"},
        {"Down steps on from the album the text names", "КИНО", "Группа крови", Qt::Key_Down, 1, "Звезда", "1990"},
        {"Down stops at the last album", "КИНО", "Новый", Qt::Key_Down, 3, "Звезда", "1990"},
        {"Up from the first album's name stays", "КИНО", "Группа крови", Qt::Key_Up, 1, "Группа крови", "2007"},
        {"no albums: the text stays", "ДДТ", "Новый", Qt::Key_Down, 1, "Новый", "2007"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own name as the subfolder, so every case reads a freshly written
        // catalogue.
        start(kGroups, {}, kAlbums, c.name);
        enter(c.group);
        // whileShown only schedules the body; the dialog opens when N4 triggers below, and the
        // body runs inside its modal loop.
        whileShown(form3.get(), [&] {
            QLineEdit* edit = form3->ComboBox2->lineEdit();
            ASSERT_EQ(form3->XPEdit4->text(), "2007");
            edit->setFocus();
            // A null typed text leaves the box's preset text, the unknown album, in place.
            if (c.typed) {
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                type(edit, U(c.typed));
            }
            for (int i = 0; i < c.presses; ++i)
                QTest::keyClick(edit, c.key);
            // Picking an album also copies its year into the year edit, for example Down from
            // "Новый" in КИНО gives "Группа крови" and 1988. When the text stays put, the year
            // keeps the 2007 that the new-song command filled in.
            EXPECT_EQ(form3->ComboBox2->currentText().toStdString(), c.album);
            EXPECT_EQ(form3->XPEdit4->text().toStdString(), c.year);
            // XPButton2 closes the dialog so that whileShown does not report it as left open.
            click(form3->XPButton2);
        });
        form1->N4->trigger();
        EXPECT_TRUE(prompts.messages.empty()) << prompts.texts().join("|").toStdString();
    }
}

TEST_F(DialogKeys, EscClosesNeitherDialogWhateverControlHasTheFocus)
{
    start(kGroups, {}, kAlbums);
    // At the group level N4 opens the new-group dialog; Esc on each of its three controls must
    // leave it open.
    whileShown(form4.get(), [&] {
        type(form4->XPEdit1, U("ааа"));
        for (QWidget* w : {static_cast<QWidget*>(form4->XPEdit1), static_cast<QWidget*>(form4->XPButton1),
                           static_cast<QWidget*>(form4->XPButton2)}) {
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Escape);
            EXPECT_TRUE(form4->isVisible()) << w->objectName().toStdString();
        }
        // Typed lowercase letters come out in capitals, so the edit converts its input.
        EXPECT_EQ(form4->XPEdit1->text().toStdString(), "ААА");
        click(form4->XPButton2);
    });
    form1->N4->trigger();

    // Inside a group, N4 opens the song details dialog instead, which is checked the same way on
    // six controls.
    enter("КИНО");
    whileShown(form3.get(), [&] {
        for (QWidget* w : {static_cast<QWidget*>(form3->XPEdit1), static_cast<QWidget*>(form3->ComboBox2->lineEdit()),
                           static_cast<QWidget*>(form3->ComboBox1->lineEdit()), static_cast<QWidget*>(form3->XPEdit4),
                           static_cast<QWidget*>(form3->XPButton3), static_cast<QWidget*>(form3->XPButton1)}) {
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Escape);
            EXPECT_TRUE(form3->isVisible()) << w->objectName().toStdString();
        }
        // Esc in an open drop-down closes the drop-down only.
        form3->ComboBox2->showPopup();
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        QTest::keyClick(popup, Qt::Key_Escape);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_TRUE(form3->isVisible());
        EXPECT_EQ(form3->ComboBox2->currentText().toStdString(), "Неизвестный альбом");
        click(form3->XPButton2);
    });
    form1->N4->trigger();
    EXPECT_TRUE(prompts.messages.empty()) << prompts.texts().join("|").toStdString();
}
