// Flat-styled label and group box: embossed caption, auto size, frame and caption gap, clamps.
#include "controls/xpbutton.h"
#include "controls/xpgroupbox.h"
#include "controls/xplabel.h"

#include <QApplication>
#include <gtest/gtest.h>

#include "controls/pixels.h"

namespace {

using pixels::at;
using pixels::picture;

const QColor kNavy(0, 0, 128);
const QColor kWhite(255, 255, 255);
const QColor kRed(200, 0, 0);
const QColor kGrey(212, 208, 200);
const QColor kBlack(0, 0, 0);

// NoAntialias keeps glyph pixels exactly in the foreground colours, so the pixel scans below can
// test colours for equality without meeting blended edge pixels.
QFont crisp(int pixelSize)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// A red parent, so anything the label paints of its own shows against it.
struct LabelOnRed {
    // The navy foreground and white background both differ from the red parent, so every pixel of
    // the cropped picture can be classed by its colour alone.
    LabelOnRed()
    {
        parent.resize(200, 60);
        parent.setAutoFillBackground(true);
        QPalette pal = parent.palette();
        pal.setColor(QPalette::Window, kRed);
        parent.setPalette(pal);
        label = new TXPLabel(QStringLiteral("Название"), &parent);
        label->move(10, 10);
        label->setFont(crisp(16));
        label->setForegroundColor(kNavy);
        label->setBackgroundColor(kWhite);
    }

    QImage shown()
    {
        // Two paints: the first still measures with the previous font.
        picture(*label);
        picture(*label);
        // Grabbing the parent and cropping to the label's geometry shows the label as it is
        // composed over the red fill, which is what lets a painted background be detected.
        return picture(parent).copy(label->geometry());
    }

    QWidget parent;
    TXPLabel* label = nullptr;
};

// Bounding box of the points passed to add(). It starts inverted (left and top very large, right
// and bottom -1) so the first add sets all four sides. A right edge still at -1 means no point was
// added.
struct Extent {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    void add(int x, int y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

} // namespace

TEST(XPLabel, CaptionTwiceTheBackCopyMovedByOffsetAndNoBackground)
{
    LabelOnRed f;
    f.label->setOffset(3);
    const QImage img = f.shown();
    Extent navy, white;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = at(img, x, y);
            if (c == kNavy)
                navy.add(x, y);
            else if (c == kWhite)
                white.add(x, y);
            else
                ASSERT_EQ(c, kRed) << x << "," << y; // no background of its own
        }
    ASSERT_GE(navy.right, 0);
    ASSERT_GE(white.right, 0);
    // The white copy, drawn in BackgroundColor, covers the navy caption's box moved by Offset
    // along both axes, here 3 pixels right and 3 pixels down.
    EXPECT_EQ(white.left, navy.left + 3);
    EXPECT_EQ(white.top, navy.top + 3);
    EXPECT_EQ(white.right, navy.right + 3);
    EXPECT_EQ(white.bottom, navy.bottom + 3);
}

TEST(XPLabel, AutoSizeSettlesOnThePaintAfterAFontChange)
{
    LabelOnRed f;
    f.label->setOffset(0);
    f.shown();
    QFontMetrics small(f.label->font());
    // With Offset 0, the auto size equals the caption's advance width by the font's line height.
    EXPECT_EQ(f.label->size(), QSize(small.horizontalAdvance(QStringLiteral("Название")), small.height()));

    f.label->setFont(crisp(30));
    const QSize before = f.label->size();
    picture(*f.label);
    EXPECT_EQ(f.label->size(), before); // measured with the previous paint's font
    picture(*f.label);
    QFontMetrics big(f.label->font());
    EXPECT_EQ(f.label->size(), QSize(big.horizontalAdvance(QStringLiteral("Название")), big.height()));

    // A caption change with the same font fits on the next paint, Offset included.
    f.label->setOffset(1);
    f.label->setCaption(QStringLiteral("Год:"));
    picture(*f.label);
    // With Offset 1, the auto size grows by one pixel in each direction to make room for the
    // shifted copy.
    EXPECT_EQ(f.label->size(), QSize(big.horizontalAdvance(QStringLiteral("Год:")) + 1, big.height() + 1));
}

TEST(XPLabel, RightAlignmentMovesTheMainCopyLeftByOffset)
{
    LabelOnRed f;
    f.label->setAutoSize(false);
    f.label->resize(150, 30);
    f.label->setOffset(4);
    f.label->setCaptionAlignment(caRight);
    const QImage img = f.shown();
    Extent navy, white;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = at(img, x, y);
            if (c == kNavy)
                navy.add(x, y);
            else if (c == kWhite)
                white.add(x, y);
        }
    // With right alignment the white copy still ends Offset pixels right of the navy one. It stays
    // within the 150-wide label and near its right edge, so it is the navy copy that is pulled
    // left.
    EXPECT_EQ(white.right, navy.right + 4);
    EXPECT_LE(white.right, 149);
    EXPECT_GE(white.right, 140);
}

TEST(XPLabel, Defaults)
{
    TXPLabel l;
    l.setAutoSize(false);
    // With auto size off, the label keeps its default 47x14 size.
    EXPECT_EQ(l.size(), QSize(47, 14));
    EXPECT_EQ(l.ForegroundColor(), kWhite);
    EXPECT_EQ(l.BackgroundColor(), QColor(16, 28, 136));
    EXPECT_EQ(l.Offset(), 1);
    EXPECT_EQ(l.CaptionAlignment(), caLeft);
    EXPECT_FALSE(l.autoFillBackground());
}

// A grey window holding a box with a black frame, as the update windows have it.
struct BoxOnGrey {
    BoxOnGrey()
    {
        window.resize(300, 150);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, kGrey);
        window.setPalette(pal);
        box = new TXPGroupBox(&window);
        box->setBorderColor(kBlack);
        box->setFont(crisp(11));
    }

    QWidget window;
    TXPGroupBox* box = nullptr;
};

TEST(XPGroupBox, FrameTopLiesAtHalfTheHeightOfW)
{
    BoxOnGrey f;
    // The frame's top line sits at half the font's line height. For example, a 14-pixel line
    // height puts it on row 7.
    const int t = QFontMetrics(f.box->font()).height() / 2;
    const QImage img = picture(*f.box);
    ASSERT_EQ(img.size(), QSize(185, 105));
    // Empty caption: the top edge runs unbroken across the middle.
    for (int x = 20; x < 165; ++x)
        ASSERT_EQ(at(img, x, t), kBlack) << x;
    // At the default border width the top edge is one pixel thick, so the rows above and below it
    // show the grey window.
    EXPECT_EQ(at(img, 92, t - 1), kGrey);
    EXPECT_EQ(at(img, 92, t + 1), kGrey);
    // These check the left, right and bottom edges of the default 185x105 box.
    EXPECT_EQ(at(img, 0, 60), kBlack);
    EXPECT_EQ(at(img, 184, 60), kBlack);
    EXPECT_EQ(at(img, 92, 104), kBlack);
    // Rounded corners: the corner pixels stay in the fill colour.
    EXPECT_EQ(at(img, 0, t), kGrey);
    EXPECT_EQ(at(img, 184, 104), kGrey);
}

TEST(XPGroupBox, CaptionHidesTheFrameLineBehindIt)
{
    BoxOnGrey f;
    f.box->setCaption(QStringLiteral("Файл Обновления"));
    const QFontMetrics fm(f.box->font());
    const int t = fm.height() / 2;
    // The caption is taken to start at x = 10, so it ends at 10 plus its advance width.
    const int textEnd = 10 + fm.horizontalAdvance(f.box->Caption());
    const QImage img = picture(*f.box);
    int captionPixels = 0;
    for (int x = 10; x < textEnd; ++x)
        EXPECT_NE(at(img, x, t), kBlack) << x;
    for (int y = 0; y < fm.height(); ++y)
        for (int x = 10; x < textEnd; ++x)
            captionPixels += at(img, x, y) == QColor(0, 83, 208);
    EXPECT_GT(captionPixels, 20);
    // The frame line resumes a few pixels after the caption and also runs just before it, at x =
    // 8.
    EXPECT_EQ(at(img, textEnd + 3, t), kBlack);
    EXPECT_EQ(at(img, 8, t), kBlack);
}

TEST(XPGroupBox, SettersClamp)
{
    TXPGroupBox box;
    struct Case {
        void (TXPGroupBox::*set)(int);
        int (TXPGroupBox::*get)() const;
        int value, kept;
    };
    // The border width is kept within 1..10, and the caption and corner offsets within 1..30.
    const Case cases[] = {
        {&TXPGroupBox::setBorderWidth, &TXPGroupBox::BorderWidth, 20, 10},
        {&TXPGroupBox::setBorderWidth, &TXPGroupBox::BorderWidth, 0, 1},
        {&TXPGroupBox::setBorderWidth, &TXPGroupBox::BorderWidth, 4, 4},
        {&TXPGroupBox::setCaptionOffset, &TXPGroupBox::CaptionOffset, 0, 1},
        {&TXPGroupBox::setCaptionOffset, &TXPGroupBox::CaptionOffset, 31, 30},
        {&TXPGroupBox::setCornersOffset, &TXPGroupBox::CornersOffset, 45, 30},
        {&TXPGroupBox::setCornersOffset, &TXPGroupBox::CornersOffset, -3, 1},
    };
    for (const Case& c : cases) {
        (box.*c.set)(c.value);
        EXPECT_EQ((box.*c.get)(), c.kept) << c.value;
    }
}

TEST(XPGroupBox, KeepsItsOwnFontAndPassesItsCaptionColourToItsChildren)
{
    QWidget window;
    QFont windowFont = QApplication::font();
    windowFont.setPixelSize(23);
    window.setFont(windowFont);
    auto* box = new TXPGroupBox(&window);
    // A new box is 185x105 with a (215, 216, 184) border and does not take on the window's
    // 23-pixel font.
    EXPECT_EQ(box->size(), QSize(185, 105));
    EXPECT_EQ(box->BorderColor(), QColor(215, 216, 184));
    EXPECT_NE(box->font().pixelSize(), 23);

    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, kGrey);
    window.setPalette(pal);
    // Color follows the parent palette's Window colour when that palette changes.
    EXPECT_EQ(box->Color(), kGrey);

    auto* button = new TXPButton(QStringLiteral("Add"), box);
    // A child button gets (0, 83, 208) as its WindowText colour and the box's own font.
    EXPECT_EQ(button->palette().color(QPalette::WindowText), QColor(0, 83, 208));
    EXPECT_EQ(button->font(), box->font());
}
