// Flat-styled button: face and ring pixels, mouse and keyboard clicking, modal result.
#include "controls/xpbutton.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/pixels.h"

namespace {

using pixels::at;
using pixels::picture;

// Expected colours are compared exactly against grabbed pixels, so any change to the button's
// painting must be matched here; kWindow is also the dialog's Window colour set in SetUp.
const QColor kOutline(0, 60, 115);
const QColor kCorner(123, 150, 173);
const QColor kFaceTop(255, 255, 255);
const QColor kFaceLastRow(240, 236, 232); // colour 30 of 32: the last row is a shaded band edge
const QColor kPressedTop(214, 207, 198);
const QColor kPressedLastRow(246, 242, 234);
const QColor kHotTop(255, 243, 206);
const QColor kHotLastRow(232, 153, 7);
const QColor kFocusTop(206, 231, 255);
const QColor kWindow(212, 208, 200);

// Sent synchronously, so the effect can be grabbed right after the call; moves carry NoButton as
// the changed button while held still says which buttons are down, which lets a left-button drag
// be faked.
void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Delivers the pointer-entered event directly at (5, 5), inside the button, so hover is tested
// without a real cursor.
void sendEnter(QWidget* w)
{
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(w, &e);
}

// A shown, active dialog with two flat buttons and an ordinary edit, as the dialogs are built.
class ButtonDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed Window and WindowText palette keeps the corner and caption colours independent
        // of the platform style.
        QPalette pal = dialog.palette();
        pal.setColor(QPalette::Window, kWindow);
        pal.setColor(QPalette::WindowText, Qt::black);
        dialog.setPalette(pal);
        dialog.resize(300, 120);
        // The edit and both buttons are children of the dialog, which deletes them; the fixture
        // only keeps pointers.
        edit = new QLineEdit(&dialog);
        edit->setGeometry(10, 10, 120, 20);
        first = new TXPButton(QStringLiteral("&Save"), &dialog);
        first->setObjectName("XPButton1");
        first->move(10, 50);
        second = new TXPButton(QStringLiteral("Cancel"), &dialog);
        second->setObjectName("XPButton2");
        second->move(100, 50);
        connect(first, &TXPButton::clicked, [this] { ++firstClicks; });
        connect(second, &TXPButton::clicked, [this] { ++secondClicks; });
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Focus and keyboard tests need the dialog to be the active window, so the test stops here
        // if it never becomes so.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    static void connect(TXPButton* b, void (TXPButton::*signal)(), std::function<void()> f)
    {
        // The button is the context object, so each lambda is disconnected when its button is
        // destroyed.
        QObject::connect(b, signal, b, f);
    }

    QDialog dialog;
    QLineEdit* edit = nullptr;
    TXPButton* first = nullptr;
    TXPButton* second = nullptr;
    int firstClicks = 0;
    int secondClicks = 0;
};

} // namespace

TEST_F(ButtonDialog, NormalFaceOutlineAndCorners)
{
    // Focus is parked in the edit so the button paints its normal face without the blue focus
    // ring.
    edit->setFocus();
    QImage img = picture(*first);
    ASSERT_EQ(img.size(), QSize(73, 25));
    // Outline pixels are the middle and ends of each straight edge plus the diagonal pixel at each
    // rounded corner; the pixels beside each diagonal one take the blend colour.
    for (const QPoint p : {QPoint(2, 0), QPoint(36, 0), QPoint(70, 0), QPoint(0, 2), QPoint(0, 12), QPoint(72, 12),
                           QPoint(36, 24), QPoint(1, 1), QPoint(71, 1), QPoint(1, 23), QPoint(71, 23)})
        EXPECT_EQ(at(img, p.x(), p.y()), kOutline) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(0, 1), QPoint(1, 0), QPoint(71, 0), QPoint(72, 1), QPoint(0, 23), QPoint(1, 24),
                           QPoint(71, 24), QPoint(72, 23)})
        EXPECT_EQ(at(img, p.x(), p.y()), kCorner) << p.x() << "," << p.y();
    // The four outermost pixels show the dialog's window colour.
    for (const QPoint p : {QPoint(0, 0), QPoint(72, 0), QPoint(0, 24), QPoint(72, 24)})
        EXPECT_EQ(at(img, p.x(), p.y()), kWindow);
    // Gradient face from white down to the shaded last row, the same in every 16-column period.
    for (int x : {2, 18, 40, 70}) {
        EXPECT_EQ(at(img, x, 1), kFaceTop) << x;
        EXPECT_EQ(at(img, x, 23), kFaceLastRow) << x;
    }
}

TEST_F(ButtonDialog, CaptionIsCentredInTheContentRectangle)
{
    edit->setFocus();
    QFont f = first->font();
    // Without antialiasing every glyph pixel is exactly black, so an exact comparison finds the
    // caption's bounding box.
    f.setStyleStrategy(QFont::NoAntialias);
    first->setFont(f);
    first->setCaption(QStringLiteral("Ok"));
    const QImage img = picture(*first);
    // Start values lie outside the picture so the first black pixel sets all four; if none is
    // found right stays -1 and the assertion below fails.
    int left = 73, right = -1, top = 25, bottom = -1;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 73; ++x)
            if (at(img, x, y) == QColor(Qt::black)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0) << "no caption drawn";
    // The centre of a 73 by 25 picture is (36, 12); black from x 31 to 42, for example, gives
    // 36.5, within the 1.5 allowed for glyph shape.
    EXPECT_NEAR((left + right) / 2.0, 36, 1.5);
    EXPECT_NEAR((top + bottom) / 2.0, 12, 2.5);
}

TEST_F(ButtonDialog, HotRingFocusRingAndPressedFace)
{
    edit->setFocus();
    sendEnter(first); // pointer over the button: orange ring 2 pixels wide, face inside it
    QImage img = picture(*first);
    EXPECT_EQ(at(img, 2, 1), kHotTop);
    EXPECT_EQ(at(img, 1, 12), QColor(244, 201, 113)); // ring column, bitmap row 11
    EXPECT_EQ(at(img, 36, 23), kHotLastRow);
    EXPECT_EQ(at(img, 3, 3), kFaceTop);
    EXPECT_TRUE(first->isHighlighted());

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(first, &leave);
    EXPECT_EQ(at(picture(*first), 2, 1), kFaceTop); // ring gone

    first->setFocus(); // blue ring and the dotted focus rectangle at offset 3
    img = picture(*first);
    EXPECT_EQ(at(img, 2, 1), kFocusTop);
    EXPECT_EQ(at(img, 3, 3), QColor(0, 0, 0)); // inverted white
    EXPECT_EQ(at(img, 4, 3), kFaceTop);
    first->setShowFocusRect(false);
    EXPECT_EQ(at(picture(*first), 3, 3), kFaceTop);

    // A press alone paints the sunken face; the release after the checks ends the press.
    sendMouse(first, QEvent::MouseButtonPress, QPoint(30, 12), Qt::LeftButton);
    img = picture(*first);
    EXPECT_EQ(at(img, 2, 1), kPressedTop);
    EXPECT_EQ(at(img, 36, 23), kPressedLastRow);
    sendMouse(first, QEvent::MouseButtonRelease, QPoint(30, 12), Qt::NoButton);
}

TEST_F(ButtonDialog, DisabledButtonLooksFlatAndIgnoresEverything)
{
    QFont f = first->font();
    f.setStyleStrategy(QFont::NoAntialias);
    first->setFont(f);
    // Made default before disabling, so the Return key in the edit below would click it if the
    // disabled state were not respected.
    first->setDefault(true);
    first->setEnabled(false);
    edit->setFocus();
    sendEnter(first);
    const QImage img = picture(*first);
    EXPECT_EQ(at(img, 36, 0), QColor(207, 199, 191));
    EXPECT_EQ(at(img, 0, 12), QColor(207, 199, 191));
    EXPECT_EQ(at(img, 2, 2), QColor(240, 247, 239));
    EXPECT_EQ(at(img, 1, 12), QColor(240, 247, 239)); // no ring
    int caption = 0;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 73; ++x) {
            const QColor c = at(img, x, y);
            caption += c == QColor(160, 160, 144);
            // No pixel may be black, the enabled caption's colour, or the hot face colour; the
            // caption must show in its grey instead, more than five pixels of it.
            ASSERT_NE(c, QColor(Qt::black)) << x << "," << y;
            ASSERT_NE(c, kHotTop);
        }
    EXPECT_GT(caption, 5);

    // Return through the default, Alt+S through the accelerator, a mouse click and Space must each
    // leave the click count at zero.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(&dialog, Qt::Key_S, Qt::AltModifier);
    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(30, 12));
    QTest::keyClick(first, Qt::Key_Space);
    EXPECT_EQ(firstClicks, 0);
}

TEST_F(ButtonDialog, PressDragOutReleaseDoesNotClick)
{
    sendMouse(first, QEvent::MouseButtonPress, QPoint(30, 12), Qt::LeftButton);
    // Dragging out while held lifts the face but keeps the press, as the move back in below shows.
    sendMouse(first, QEvent::MouseMove, QPoint(200, 12), Qt::LeftButton);
    // Outside while held: the normal face in the blue focus ring.
    QImage img = picture(*first);
    EXPECT_EQ(at(img, 2, 1), kFocusTop);
    EXPECT_EQ(at(img, 4, 3), kFaceTop);
    sendMouse(first, QEvent::MouseMove, QPoint(30, 12), Qt::LeftButton);
    EXPECT_EQ(at(picture(*first), 2, 1), kPressedTop); // back in: sunken again
    // Leaving again before the release makes the release land outside, which must not click.
    sendMouse(first, QEvent::MouseMove, QPoint(-20, 12), Qt::LeftButton);
    sendMouse(first, QEvent::MouseButtonRelease, QPoint(-20, 12), Qt::NoButton);
    EXPECT_EQ(firstClicks, 0);

    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(30, 12));
    EXPECT_EQ(firstClicks, 1);
    EXPECT_TRUE(first->hasFocus());
}

TEST_F(ButtonDialog, SpaceClicksOnReleaseAndLeavesTheBlueRing)
{
    first->setFocus();
    // The click fires on key release, not on press; during the press the face is sunken.
    QTest::keyPress(first, Qt::Key_Space);
    EXPECT_EQ(firstClicks, 0);
    EXPECT_EQ(at(picture(*first), 2, 1), kPressedTop);
    QTest::keyRelease(first, Qt::Key_Space);
    EXPECT_EQ(firstClicks, 1);
    EXPECT_EQ(at(picture(*first), 2, 1), kFocusTop);

    QTest::keyClick(first, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(firstClicks, 1);
}

TEST_F(ButtonDialog, EnterClicksTheFocusedFlatButtonElseTheDefaultOne)
{
    second->setDefault(true);
    first->setFocus();
    // Another flat button has the focus: the default one shows no ring.
    EXPECT_EQ(at(picture(*second), 2, 1), kFaceTop);
    // Return on a focused flat button clicks that button, not the default one.
    QTest::keyClick(first, Qt::Key_Return);
    EXPECT_EQ(firstClicks, 1);
    EXPECT_EQ(secondClicks, 0);

    // With focus in a control that is no button, the default button takes the blue ring and both
    // Return and Shift+Enter click it, hence two clicks.
    edit->setFocus();
    EXPECT_EQ(at(picture(*second), 2, 1), kFocusTop);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter, Qt::ShiftModifier);
    EXPECT_EQ(firstClicks, 1);
    EXPECT_EQ(secondClicks, 2);

    // Escape never clicks.
    QTest::keyClick(edit, Qt::Key_Escape);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_EQ(firstClicks, 1);
    EXPECT_EQ(secondClicks, 2);
}

TEST_F(ButtonDialog, AcceleratorLetterClicks)
{
    edit->setFocus();
    // Alt+S clicks the button whose caption is "&Save", and the letter does not reach the edit's
    // text.
    QTest::keyClick(edit, Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(firstClicks, 1);
    EXPECT_EQ(edit->text(), QString());
    first->setFocus();
    // While a flat button is focused, the bare accelerator letter also clicks it.
    QTest::keyClick(first, Qt::Key_S);
    EXPECT_EQ(firstClicks, 2);
    // "&&" is a literal ampersand, not an accelerator.
    second->setCaption(QStringLiteral("R&&D"));
    second->setFocus();
    QTest::keyClick(second, Qt::Key_D);
    // Neither the bare letter nor Alt with it clicks, since the caption holds no accelerator.
    QTest::keyClick(second, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(secondClicks, 0);
}

TEST_F(ButtonDialog, ModalResultReachesTheWindowBeforeOnClick)
{
    int seen = -1;
    // The handler reads the window's stored result, showing whether it was written before the
    // clicked handlers ran.
    QObject::connect(first, &TXPButton::clicked, first, [&] { seen = TXPButton::windowModalResult(&dialog); });
    // A leftover 7 makes it visible that a ModalResult of 0 overwrites it rather than being
    // skipped.
    dialog.setResult(7);
    first->click();
    EXPECT_EQ(seen, 0); // 0 is written too
    EXPECT_TRUE(dialog.isVisible());

    // A non-zero result closes the dialog once the handlers have run...
    first->setModalResult(QDialog::Accepted);
    first->click();
    EXPECT_EQ(seen, QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    // ...unless a handler took it back.
    dialog.show();
    // This handler runs on click and resets the dialog's result, which stops the close that
    // ModalResult 2 would bring.
    QObject::connect(second, &TXPButton::clicked, second, [&] { dialog.setResult(0); });
    second->setModalResult(2);
    second->click();
    EXPECT_TRUE(dialog.isVisible());

    // On a window that is no dialog the result is kept for it as well.
    QWidget plain;
    // A plain QWidget has no QDialog result, yet windowModalResult still reports the value the
    // click stored.
    TXPButton onPlain(&plain);
    onPlain.setModalResult(5);
    onPlain.click();
    EXPECT_EQ(TXPButton::windowModalResult(&plain), 5);
}

TEST(XPButtonDefaults, PublishedDefaults)
{
    TXPButton b;
    EXPECT_EQ(b.size(), QSize(73, 25));
    EXPECT_EQ(b.Caption(), QString());
    EXPECT_FALSE(b.Default());
    EXPECT_EQ(b.ModalResult(), 0);
    EXPECT_TRUE(b.ShowFocusRect());
    EXPECT_EQ(b.FocusRectOffset(), 3);
    EXPECT_EQ(b.MouseBorderWidth(), 2);
    EXPECT_EQ(b.OffsetOnClick(), 0);
    EXPECT_TRUE(b.focusPolicy() & Qt::TabFocus);
}

TEST(XPButtonClicks, AQuickClickInAWindowNotYetActiveStillClicks)
{
    // Window b is made active, so the button's window a is inactive when the events arrive.
    QWidget a, b;
    auto* button = new TXPButton(&a);
    button->setCaption("Ok");
    int clicks = 0;
    QObject::connect(button, &TXPButton::clicked, [&] { ++clicks; });
    a.show();
    b.show();
    b.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&b));
    // Press and release arrive before the system activates the button's window.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), button->mapToGlobal(QPointF(10, 10)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), button->mapToGlobal(QPointF(10, 10)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    // The press leaves the button unfocused, yet the release must still click.
    ASSERT_FALSE(button->hasFocus());
    QApplication::sendEvent(button, &release);
    EXPECT_EQ(clicks, 1);
}
