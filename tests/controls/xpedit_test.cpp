// Flat-styled edit: border rings, length limit, case style, entering, key hook, height.
#include "controls/xpedit.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "controls/pixels.h"

namespace {

using pixels::at;
using pixels::picture;

const QColor kEnabledBorder(127, 159, 191);
const QColor kDisabledBorder(215, 216, 184);
const QColor kWhite(255, 255, 255);

// Each character is sent as a press and release that carry only its text, with Qt::Key_unknown as
// the key code, so the edit's text-input path decides what gets inserted. sendEvent delivers the
// event before it returns, so the text is already in place when type() finishes.
void type(QWidget* w, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// Colour of ring i (0 = outermost) at the middle of each of the four sides.
void expectRing(const QImage& img, int i, const QColor& color)
{
    // Ring i is the i-th pixel line in from each edge. Checking the midpoint of all four sides
    // plus the corner pixel (i, i) catches a ring that is drawn on only some sides. For example, a
    // 121x19 image with i = 1 is checked at (60,1), (60,17), (1,9), (119,9) and (1,1).
    const int w = img.width(), h = img.height();
    EXPECT_EQ(at(img, w / 2, i), color) << "top, ring " << i;
    EXPECT_EQ(at(img, w / 2, h - 1 - i), color) << "bottom, ring " << i;
    EXPECT_EQ(at(img, i, h / 2), color) << "left, ring " << i;
    EXPECT_EQ(at(img, w - 1 - i, h / 2), color) << "right, ring " << i;
    EXPECT_EQ(at(img, i, i), color) << "corner, ring " << i;
}

// A shown, active dialog with an ordinary edit before the flat one, for focus tests.
class EditDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog.resize(300, 100);
        before = new QLineEdit(&dialog);
        before->setGeometry(10, 10, 100, 20);
        edit = new TXPEdit(&dialog);
        edit->setObjectName("XPEdit1");
        // The 19-pixel height is set here explicitly, and
        // HeightSetByTheWindowStaysWhenTheFontChanges relies on it.
        edit->setGeometry(10, 40, 281, 19);
        // The dialog has to be shown and made active before the focus tests. Without an active
        // window, setFocus and Tab do not move keyboard focus, so the hasFocus checks could not
        // pass.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    QDialog dialog;
    QLineEdit* before = nullptr;
    TXPEdit* edit = nullptr;
};

} // namespace

TEST(XPEditLook, BorderRingsInTheEnabledOrDisabledColour)
{
    TXPEdit e;
    e.resize(121, 19);
    QImage img = picture(e);
    // At the default border width of one, ring 0 is the border and ring 1 is already the white
    // fill.
    expectRing(img, 0, kEnabledBorder);
    expectRing(img, 1, kWhite);

    e.setEnabled(false);
    img = picture(e);
    expectRing(img, 0, kDisabledBorder);
    expectRing(img, 1, kWhite);
    e.setEnabled(true);
    expectRing(picture(e), 0, kEnabledBorder);

    // Widening the border to 3 and changing the fill colour moves the first fill pixel in to ring
    // 3.
    e.setEnabledBorderWidth(3);
    e.setColor(QColor(255, 255, 200));
    img = picture(e);
    for (int i = 0; i < 3; ++i)
        expectRing(img, i, kEnabledBorder);
    expectRing(img, 3, QColor(255, 255, 200));
}

TEST(XPEditLook, BorderWidthsAreKeptWithinOneToThree)
{
    TXPEdit e;
    struct Case {
        int set, kept;
    };
    // Widths above 3 come back as 3, and zero or negative widths come back as 1, for the enabled
    // and the disabled width alike.
    for (const Case c : {Case{7, 3}, Case{0, 1}, Case{2, 2}, Case{-2, 1}, Case{3, 3}}) {
        e.setEnabledBorderWidth(c.set);
        e.setDisabledBorderWidth(c.set);
        EXPECT_EQ(e.EnabledBorderWidth(), c.kept) << c.set;
        EXPECT_EQ(e.DisabledBorderWidth(), c.kept) << c.set;
    }
}

TEST(XPEditText, MaxLengthCutsTheTextAndZeroRemovesTheLimit)
{
    TXPEdit e;
    e.setText(QStringLiteral("123456"));
    QSignalSpy changes(&e, &TXPEdit::changed);
    // Lowering the limit below the current length truncates the text, and the truncation counts as
    // exactly one change.
    e.setMaxLength(4);
    EXPECT_EQ(e.text(), QStringLiteral("1234"));
    EXPECT_EQ(changes.count(), 1);
    type(&e, QStringLiteral("5"));
    EXPECT_EQ(e.text(), QStringLiteral("1234"));

    // Zero means no limit: the existing text is kept and all 300 typed characters are accepted,
    // giving 4 + 300 = 304.
    e.setMaxLength(0);
    EXPECT_EQ(e.text(), QStringLiteral("1234"));
    type(&e, QString(300, QLatin1Char('x')));
    EXPECT_EQ(e.text().size(), 304);

    // Every text change raises OnChange, typed or set.
    changes.clear();
    e.setText(QStringLiteral("ab"));
    type(&e, QStringLiteral("c"));
    EXPECT_EQ(changes.count(), 2);
}

TEST(XPEditText, CaseStyleChangesKeepTheTextAndTheModifiedFlag)
{
    TXPEdit e;
    // The mixed Latin and Cyrillic text checks that case conversion covers non-ASCII letters,
    // including ё to Ё.
    type(&e, QStringLiteral("abc Жук"));
    ASSERT_TRUE(e.isModified());
    // Switching the case style rewrites the existing text but leaves isModified as it was, and
    // text typed afterwards is converted as well.
    e.setCharCase(ecUpperCase);
    EXPECT_EQ(e.text(), QStringLiteral("ABC ЖУК"));
    EXPECT_TRUE(e.isModified());
    type(&e, QStringLiteral("dё"));
    EXPECT_EQ(e.text(), QStringLiteral("ABC ЖУКDЁ"));

    e.setModified(false);
    e.setCharCase(ecLowerCase);
    EXPECT_EQ(e.text(), QStringLiteral("abc жукdё"));
    EXPECT_FALSE(e.isModified());

    // Returning to ecNormal stops conversion without restoring the earlier case of the text.
    e.setCharCase(ecNormal);
    type(&e, QStringLiteral("X"));
    EXPECT_EQ(e.text(), QStringLiteral("abc жукdёX"));
}

TEST(XPEditText, KeyPressHookReplacesOrSwallowsTypedCharacters)
{
    TXPEdit e;
    e.setMaxLength(100);
    // The hook receives each typed character by reference. Setting it to a null QChar swallows the
    // character, and any other value replaces it. So "ве1тер" becomes "ВЕТЕР": the 1 is dropped
    // and the rest is upper-cased.
    e.setOnKeyPress([](QChar& key) {
        if (key == QLatin1Char('1'))
            key = QChar();
        else
            key = key.toUpper();
    });
    type(&e, QStringLiteral("ве1тер"));
    EXPECT_EQ(e.text(), QStringLiteral("ВЕТЕР"));
    // Backspace still deletes the last character while the hook is installed.
    QTest::keyClick(&e, Qt::Key_Backspace);
    EXPECT_EQ(e.text(), QStringLiteral("ВЕТЕ"));
}

TEST_F(EditDialog, EnteringByTabSelectsAllAClickDoesNot)
{
    edit->setText(QStringLiteral("Кино"));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Кино"));

    before->setFocus();
    // A mouse click gives focus without selecting anything. The point (40, 9) lies inside the
    // 281x19 edit.
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(40, 9));
    ASSERT_TRUE(edit->hasFocus());
    EXPECT_EQ(edit->selectedText(), QString());

    // The window focusing the edit counts like Tab.
    before->setFocus();
    edit->setFocus();
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Кино"));
}

TEST_F(EditDialog, HeightSetByTheWindowStaysWhenTheFontChanges)
{
    // The 19 comes from setGeometry in SetUp. Once the height has been set this way, a 30-pixel
    // font does not resize the edit.
    EXPECT_EQ(edit->height(), 19);
    QFont big = edit->font();
    big.setPixelSize(30);
    edit->setFont(big);
    EXPECT_EQ(edit->height(), 19);
}

TEST(XPEditDefaults, HeightFitsTheFontUntilSetOrShown)
{
    QWidget window;
    TXPEdit e(&window);
    // With no size set, the edit is 121 wide and as tall as its font height plus 8. A font change
    // refits the height until resize() fixes it, after which a 40-pixel font leaves it at 19.
    EXPECT_EQ(e.width(), 121);
    EXPECT_EQ(e.height(), e.fontMetrics().height() + 8);
    QFont big = e.font();
    big.setPixelSize(30);
    e.setFont(big);
    EXPECT_EQ(e.height(), QFontMetrics(big).height() + 8);
    e.resize(121, 19);
    big.setPixelSize(40);
    e.setFont(big);
    EXPECT_EQ(e.height(), 19);

    EXPECT_EQ(e.MaxLength(), 0);
    EXPECT_EQ(e.CharCase(), ecNormal);
    EXPECT_TRUE(e.AutoSize());
    EXPECT_FALSE(e.ReadOnly());
    EXPECT_EQ(e.Color(), kWhite);
}

TEST(XPEditText, PasswordCharacterHidesTheText)
{
    TXPEdit e;
    e.resize(121, 19);
    e.setText(QStringLiteral("secret"));
    // Only displayText is masked, with one '*' per character, while text() still returns the real
    // string. A null QChar switches the masking off.
    e.setPasswordChar(QLatin1Char('*'));
    EXPECT_EQ(e.displayText(), QStringLiteral("******"));
    EXPECT_EQ(e.text(), QStringLiteral("secret"));
    e.setPasswordChar(QChar());
    EXPECT_EQ(e.displayText(), QStringLiteral("secret"));
}
