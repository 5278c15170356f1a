// The three maintenance windows as a person sees and handles them: frames, Esc, the builder's lists.
#include "maintenance_fixture.h"

#include "controls/xpgroupbox.h"

#include <QImage>
#include <QWindow>

namespace {

class MaintenanceLookAndKeys : public MaintenanceFixture {
public:
    // Every control of `window` that takes the focus by Tab, as a user reaches it.
    static QList<QWidget*> focusable(QWidget* window)
    {
        QList<QWidget*> out;
        for (QWidget* w : window->findChildren<QWidget*>())
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
                out << w;
        return out;
    }
    // Esc on every control of the shown window; none of them may close it.
    static void escEverywhere(QDialog* window)
    {
        const QList<QWidget*> controls = focusable(window);
        ASSERT_FALSE(controls.isEmpty());
        for (QWidget* w : controls) {
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Escape);
            EXPECT_TRUE(window->isVisible()) << w->objectName().toStdString();
            if (!window->isVisible())
                return;
        }
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_TRUE(window->isVisible()) << "the window itself";
    }
    // The frame of a group box, as four pixels of the window's picture: the middles of its edges
    // below the caption line.
    static std::vector<QColor> framePixels(const QImage& picture, QWidget* window, TXPGroupBox* box)
    {
        const QRect r(box->mapTo(window, QPoint(0, 0)), box->size());
        const int middleY = r.top() + r.height() * 2 / 3;
        return {QColor(picture.pixel(r.left(), middleY)), QColor(picture.pixel(r.right(), middleY)),
                QColor(picture.pixel(r.center().x(), r.bottom()))};
    }
    // A double click as the window system delivers it: press, release, press, release.
    static void doubleClick(QDialog* window, ui::TListBox* list, int row)
    {
        const QPoint at = list->viewport()->mapTo(window, list->visualItemRect(list->item(row)).center());
        QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, at);
    }
    static int selectedCount(ui::TListBox* list) { return static_cast<int>(list->selectedItems().size()); }
};

} // namespace

TEST_F(MaintenanceLookAndKeys, GroupBoxesOfBothUpdateWindowsDrawBlackFrames)
{
    whileShown(form7.get(), &ui::TForm1::N13Click, [&] {
        const QImage picture = form7->grab().toImage();
        for (TXPGroupBox* box : {form7->XPGroupBox1, form7->XPGroupBox2, form7->XPGroupBox3}) {
            SCOPED_TRACE(box->objectName().toStdString());
            for (const QColor& c : framePixels(picture, form7.get(), box))
                EXPECT_EQ(c, QColor(Qt::black));
        }
        form7->close();
    });
    whileShown(form6.get(), &ui::TForm1::N12Click, [&] {
        const QImage picture = form6->grab().toImage();
        for (const QColor& c : framePixels(picture, form6.get(), form6->XPGroupBox1))
            EXPECT_EQ(c, QColor(Qt::black));
        form6->close();
    });
}

TEST_F(MaintenanceLookAndKeys, EscClosesNoneOfTheThreeWindows)
{
    enter("Кино");
    whileShown(form6.get(), &ui::TForm1::N12Click, [&] {
        escEverywhere(form6.get());
        click(form6.get(), "XPButton2");
    });
    whileShown(form7.get(), &ui::TForm1::N13Click, [&] {
        escEverywhere(form7.get());
        EXPECT_EQ(form7->ListBox1->Count(), 4);
        form7->close();
    });
    whileShown(form8.get(), &ui::TForm1::N14Click, [&] {
        escEverywhere(form8.get());
        click(form8.get(), "XPButton2");
    });
    EXPECT_TRUE(prompts.messages.empty());
    // Nothing ran but the closing: the catalogue is linked again on the group.
    EXPECT_EQ(songsInView(), (QStringList{Q("Кино|Кукушка"), Q("Кино|Апрель"), Q("Кино|Группа крови")}));
    EXPECT_EQ(form8->Label2->text(), Q("Прогресс"));
}

TEST_F(MaintenanceLookAndKeys, AfterAnyMoveNothingIsSelectedInEitherBuilderList)
{
    whileShown(form7.get(), &ui::TForm1::N13Click, [&] {
        ui::TListBox* catalogue = form7->ListBox1;
        ui::TListBox* update = form7->ListBox2;
        ASSERT_EQ(catalogue->Count(), 4);

        // A double click moves the entry under the pointer; its neighbour is not picked.
        doubleClick(form7.get(), catalogue, 1);
        EXPECT_EQ(update->Items(), QStringList{Q("Кино-Апрель")});
        EXPECT_EQ(selectedCount(catalogue), 0);
        EXPECT_EQ(selectedCount(update), 0);
        EXPECT_EQ(catalogue->ItemIndex(), -1);
        // So the move button moves nothing until the user picks an entry.
        click(form7.get(), "SpeedButton2");
        EXPECT_EQ(update->Count(), 1);
        EXPECT_EQ(catalogue->Count(), 3);

        // A double click back, and the buttons both ways.
        doubleClick(form7.get(), update, 0);
        EXPECT_EQ(update->Count(), 0);
        EXPECT_EQ(selectedCount(catalogue), 0);
        catalogue->SetItemIndex(0);
        click(form7.get(), "SpeedButton2");
        EXPECT_EQ(selectedCount(catalogue), 0);
        EXPECT_EQ(selectedCount(update), 0);
        catalogue->SetItemIndex(0);
        click(form7.get(), "SpeedButton2");
        update->SetItemIndex(0);
        click(form7.get(), "SpeedButton3");
        EXPECT_EQ(selectedCount(catalogue), 0);
        EXPECT_EQ(selectedCount(update), 0);
        click(form7.get(), "SpeedButton3");
        EXPECT_EQ(update->Count(), 1);
        EXPECT_EQ(catalogue->Count(), 3);

        // Add all and Cancel all leave no selection either.
        catalogue->SetItemIndex(1);
        click(form7.get(), "SpeedButton5");
        EXPECT_EQ(selectedCount(catalogue) + selectedCount(update), 0);
        update->SetItemIndex(1);
        click(form7.get(), "SpeedButton6");
        EXPECT_EQ(selectedCount(catalogue) + selectedCount(update), 0);
        form7->close();
    });
}
