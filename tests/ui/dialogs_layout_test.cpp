/*
 * Pins the layout of the song-details dialog (form3) and the new-group dialog (form4) as the
 * fixture builds them. The first test compares sizes, captions, length limits, default texts and
 * the whole style list. It then checks that each control lies inside its container's rectangle.
 * The second adds albums out of order to the album box and expects them sorted, with the typed
 * edit text kept. The third installs font substitutes first, then checks each button's size and
 * font, that its caption fits between the margins, and that paired buttons do not overlap.
 */
#include "dialogs_fixture.h"

#include "ui/common/fonts.h"

#include <QLabel>

using DialogLayout = DialogsFixture;

TEST_F(DialogLayout, BothDialogsAsLaidOut)
{
    // One group and no songs or albums: only the defaults and layout of both dialogs are looked
    // at.
    start({"КИНО"}, {}, {});
    ui::TForm3& f3 = *form3;
    EXPECT_EQ(f3.size(), QSize(433, 210));
    EXPECT_EQ(f3.windowTitle(), U("Данные"));
    EXPECT_EQ(f3.XPGroupBox1->size(), QSize(417, 193));
    EXPECT_EQ(f3.XPGroupBox1->Caption(), U("Данные о новой песне"));
    EXPECT_EQ(f3.XPGroupBox1->BorderColor(), QColor(Qt::black));
    EXPECT_EQ(f3.XPEdit1->size(), QSize(281, 19));
    EXPECT_EQ(f3.XPEdit1->MaxLength(), 100);
    EXPECT_EQ(f3.XPEdit4->size(), QSize(49, 19));
    EXPECT_EQ(f3.XPEdit4->MaxLength(), 4);
    EXPECT_EQ(f3.XPEdit4->text(), "0000");
    EXPECT_EQ(f3.XPButton3->size(), QSize(33, 21));
    EXPECT_EQ(f3.XPButton3->Caption(), "Add");
    // Only the height is checked here; the third test pins the full size at 73 by 21.
    EXPECT_EQ(f3.XPButton4->height(), 21);
    EXPECT_EQ(f3.XPButton4->Caption(), "Del");
    EXPECT_EQ(f3.XPButton1->Caption(), U("Продолжить"));
    EXPECT_EQ(f3.XPButton2->Caption(), U("Отмена"));
    EXPECT_EQ(f3.Label1->text(), U("*** Название песни"));
    EXPECT_EQ(f3.Label2->text(), U("Из альбома:"));
    EXPECT_EQ(f3.Label3->text(), U("Стиль"));
    EXPECT_EQ(f3.Label4->text(), U("Год"));
    EXPECT_TRUE(f3.ComboBox2->isEditable());
    EXPECT_EQ(f3.ComboBox2->currentText(), U("Неизвестный альбом"));
    // No album rows were passed to start, so the list is empty while the edit text shows the
    // default.
    EXPECT_EQ(f3.ComboBox2->count(), 0);
    EXPECT_TRUE(f3.ComboBox1->isEditable());
    EXPECT_EQ(f3.ComboBox1->currentText(), U("Неизвестно"));
    QStringList styles;
    // The items are collected in list order, so the comparison below checks their order as well as
    // all ten entries.
    for (int i = 0; i < f3.ComboBox1->count(); ++i)
        styles << f3.ComboBox1->itemText(i);
    EXPECT_EQ(styles, QStringList({U("Армейские"), U("Афганские"), U("Бардовская песня"), U("Джаз"), U("Классика"),
                                   U("Металл"), U("Панк Рок"), U("Попса"), U("Рок"), U("РЭП")}));
    // Every control sits in the group box, each found by its name.
    for (const char* name : {"XPEdit1", "ComboBox2", "XPButton3", "XPButton4", "ComboBox1", "XPEdit4", "XPButton1",
                             "XPButton2", "Label1", "Label2", "Label3", "Label4"}) {
        // Only direct children are found, so a control nested deeper fails here. Its geometry is
        // then in the group box's coordinates, which is what rect(), starting at 0,0, is in.
        QWidget* w = f3.XPGroupBox1->findChild<QWidget*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        // ASSERT ends the test on a missing control, so a null pointer is never used below.
        ASSERT_NE(w, nullptr) << name;
        EXPECT_TRUE(f3.XPGroupBox1->rect().contains(w->geometry())) << name;
    }

    ui::TForm4& f4 = *form4;
    EXPECT_EQ(f4.size(), QSize(375, 92));
    EXPECT_EQ(f4.windowTitle(), U("Новая группа"));
    EXPECT_EQ(f4.XPEdit1->size(), QSize(313, 19));
    EXPECT_EQ(f4.XPEdit1->MaxLength(), 50);
    EXPECT_EQ(f4.XPButton1->Caption(), U("Сохранить"));
    EXPECT_EQ(f4.XPButton2->Caption(), U("Отмена"));
    // The casts give the braced list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(f4.XPEdit1), static_cast<QWidget*>(f4.XPButton1),
                       static_cast<QWidget*>(f4.XPButton2)})
        EXPECT_TRUE(f4.rect().contains(w->geometry())) << w->objectName().toStdString();
}

TEST_F(DialogLayout, AlbumBoxKeepsItsListSortedWhateverTheOrderAdded)
{
    start({"КИНО"}, {}, {});
    ui::TSortedComboBox& box = *form3->ComboBox2;
    box.setEditText(U("typed"));
    for (const char* a : {"Звезда", "ночь", "Акустика", "Начальник камчатки", "45"})
        box.addItem(U(a));
    // Five items added out of order come back sorted with the digits first, while the text typed
    // before adding stays in the edit.
    EXPECT_EQ(box.Items(), QStringList({"45", U("Акустика"), U("Звезда"), U("Начальник камчатки"), U("ночь")}));
    EXPECT_EQ(box.currentText(), U("typed"));
}

TEST_F(DialogLayout, ButtonsHaveTheirSizesAndTheirCaptionsFitInTheDialogsFont)
{
    installFontSubstitutes(); // as at program start, so captions are measured in the fonts users see
    start({"КИНО"}, {}, {});
    struct Case {
        TXPButton* button;
        QSize size;
    };
    const Case cases[] = {
        {form3->XPButton1, {73, 25}}, {form3->XPButton2, {73, 25}}, {form3->XPButton3, {33, 21}},
        {form3->XPButton4, {73, 21}}, {form4->XPButton1, {73, 25}}, {form4->XPButton2, {73, 25}},
    };
    // The family is compared with that of a font built the same way, not with the literal name, so
    // the buttons must report whatever that name resolves to here.
    const QFont dialogFont = pixelFont(QStringLiteral("MS Sans Serif"), 11);
    for (const Case& c : cases) {
        const QString name = c.button->window()->objectName() + "." + c.button->objectName();
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(c.button->size(), c.size);
        EXPECT_EQ(c.button->font().family(), dialogFont.family());
        EXPECT_EQ(c.button->font().pixelSize(), dialogFont.pixelSize());
        // The caption is written whole, without an ellipsis, between the 4-pixel margins.
        const QFontMetrics metrics(c.button->font());
        // Two 4-pixel margins leave the width minus 8: the 33-pixel Add button has 25 pixels for
        // its caption.
        EXPECT_LE(metrics.horizontalAdvance(c.button->Caption()), c.button->width() - 8);
        EXPECT_TRUE(c.button->parentWidget()->rect().contains(c.button->geometry()));
    }
    // The buttons of one dialog do not overlap.
    EXPECT_FALSE(form3->XPButton1->geometry().intersects(form3->XPButton2->geometry()));
    EXPECT_FALSE(form3->XPButton3->geometry().intersects(form3->XPButton4->geometry()));
    EXPECT_FALSE(form4->XPButton1->geometry().intersects(form4->XPButton2->geometry()));
}
