// Progress gauge: range rules, bar lengths, pixels and synchronous repaint.
#include "controls/gauge.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "controls/pixels.h"

namespace {

using pixels::at;
using pixels::picture;

const QColor kGreen(0, 128, 0);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

// Counts paints so a test can see which setters reach the screen.
class CountingGauge : public TGauge {
public:
    using TGauge::TGauge;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        ++paints;
        TGauge::paintEvent(e);
    }
};

// A shown window holding one gauge, as the progress windows have it.
class GaugeOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(700, 100);
        gauge = new CountingGauge(&window);
        gauge->setGeometry(10, 10, 521, 25);
        gauge->setForeColor(kGreen);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        gauge->paints = 0;
    }

    // What the platform holds for the gauge's area right now, without running the event loop.
    QImage onScreen() const
    {
        return window.screen()
            ->grabWindow(window.winId(), gauge->x(), gauge->y(), gauge->width(), gauge->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    QWidget window;
    CountingGauge* gauge = nullptr;
};

} // namespace

TEST(GaugeArithmetic, BarLengthInExtendedPrecisionFallsShortOnSomeExactMultiples)
{
    struct Case {
        int percent, extent;
        long length;
    };
    const Case cases[] = {
        {5, 20, 0},    {10, 100, 9},  {20, 5, 0},     {50, 519, 259}, {100, 519, 519},
        {100, 680, 680}, {25, 100, 25}, {75, 4, 3},   {0, 520, 0},    {33, 100, 33},
        {10, 520, 51}, {1, 100, 1},    {99, 1000, 989},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TGauge::barLength(c.percent, c.extent), c.length)
            << "p=" << c.percent << " n=" << c.extent;
}

TEST(GaugeArithmetic, PercentageIsTheTruncatedShareOfTheRange)
{
    struct Case {
        int min, max, progress, percentage;
    };
    const Case cases[] = {
        {0, 3, 1, 33},   {0, 3, 2, 66},       {0, 100, 100, 100}, {-100, 100, 0, 50},
        {0, 1000, 9, 0}, {0, 1000, 10, 1},    {7, 7, 7, 0},       {0, 2000000000, 1999999999, 99},
        // Ranges wider than 2^31 keep a true share instead of wrapping to a negative one.
        {-2000000000, 2000000000, 0, 50},     {-2147483647, 2147483647, 1000000000, 73},
        {-2147483647, 2147483647, 2147483647, 100},
    };
    for (const Case& c : cases) {
        TGauge g;
        g.setMaxValue(c.max);
        g.setMinValue(c.min);
        g.setProgress(c.progress);
        EXPECT_EQ(g.Percentage(), c.percentage) << c.min << ".." << c.max << " at " << c.progress;
    }
}

TEST(GaugeRange, OutOfOrderBoundsFailWithTheUserMessageAndChangeNothing)
{
    TGauge g;
    g.setProgress(40);
    try {
        g.setMinValue(100);
        g.setMinValue(101);
        FAIL() << "MinValue above MaxValue was accepted";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Value must be between -2147483647 and 99");
    }
    // MinValue equal to MaxValue is allowed and pulls Progress up with it.
    EXPECT_EQ(g.MinValue(), 100);
    EXPECT_EQ(g.Progress(), 100);

    TGauge h;
    h.setMinValue(10);
    try {
        h.setMaxValue(5);
        FAIL() << "MaxValue below MinValue was accepted";
    } catch (const EInvalidOperation& e) {
        EXPECT_STREQ(e.what(), "Value must be between 11 and 2147483647");
    }
    EXPECT_EQ(h.MinValue(), 10);
    EXPECT_EQ(h.MaxValue(), 100);
    EXPECT_EQ(h.Progress(), 10);
}

TEST(GaugeRange, ProgressIsClampedAndFollowsTheBounds)
{
    TGauge g;
    g.setProgress(-5);
    EXPECT_EQ(g.Progress(), 0);
    g.setProgress(150);
    EXPECT_EQ(g.Progress(), 100);
    g.setMaxValue(30);
    EXPECT_EQ(g.Progress(), 30);

    // While loading stored values the order check is skipped; clamping still applies.
    TGauge loaded;
    loaded.setLoading(true);
    EXPECT_NO_THROW(loaded.setMinValue(500));
    EXPECT_EQ(loaded.Progress(), 500);
    EXPECT_NO_THROW(loaded.setMaxValue(1000));
    loaded.setLoading(false);
    EXPECT_EQ(loaded.Percentage(), 0);
}

TEST(GaugePicture, DefaultsAndFrame)
{
    TGauge g;
    EXPECT_EQ(g.size(), QSize(100, 100));
    EXPECT_EQ(g.Kind(), gkHorizontalBar);
    EXPECT_EQ(g.BorderStyle(), bsSingle);
    EXPECT_TRUE(g.ShowText());
    EXPECT_EQ(g.focusPolicy(), Qt::NoFocus);

    // The frame stays black whatever the colours, and gkText without text is a plain field.
    g.resize(60, 20);
    g.setKind(gkText);
    g.setShowText(false);
    g.setBackColor(QColor(255, 255, 0));
    g.setForeColor(QColor(0, 0, 255));
    const QImage img = picture(g);
    for (int x = 0; x < 60; ++x) {
        EXPECT_EQ(at(img, x, 0), kBlack);
        EXPECT_EQ(at(img, x, 19), kBlack);
    }
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(at(img, 0, y), kBlack);
        EXPECT_EQ(at(img, 59, y), kBlack);
    }
    for (int y = 1; y < 19; ++y)
        for (int x = 1; x < 59; ++x)
            ASSERT_EQ(at(img, x, y), QColor(255, 255, 0)) << x << "," << y;

    g.setBorderStyle(bsNone);
    EXPECT_EQ(at(picture(g), 0, 0), QColor(255, 255, 0));
}

TEST(GaugePicture, HorizontalBarEndsWhereTheLengthRuleSays)
{
    TGauge g;
    g.resize(521, 25); // R is 1..519, so the rule runs over 520 pixels
    g.setForeColor(kGreen);
    g.setShowText(false);
    struct Case {
        int progress, lastGreen;
    };
    // 10% of 520 is one short; 50% exact; 100% reaches the inner edge of the frame.
    for (const Case c : {Case{10, 50}, Case{50, 259}, Case{100, 519}}) {
        g.setProgress(c.progress);
        const QImage img = picture(g);
        EXPECT_EQ(at(img, 1, 12), kGreen) << c.progress;
        EXPECT_EQ(at(img, c.lastGreen, 12), kGreen) << c.progress;
        EXPECT_EQ(at(img, c.lastGreen, 1), kGreen) << c.progress;
        EXPECT_EQ(at(img, c.lastGreen, 23), kGreen) << c.progress;
        EXPECT_EQ(at(img, c.lastGreen + 1, 12), c.progress == 100 ? kBlack : kWhite) << c.progress;
        EXPECT_EQ(at(img, c.lastGreen, 0), kBlack) << c.progress;
    }
    g.setProgress(0);
    EXPECT_EQ(at(picture(g), 1, 12), kWhite);
}

TEST(GaugePicture, TextIsTheComplementOfWhatLiesUnderIt)
{
    TGauge g;
    g.resize(521, 25);
    g.setForeColor(kGreen);
    // The text "50%" is centred, so it straddles the bar end at x = 259.
    g.setProgress(50);
    const QImage img = picture(g);
    int overBar = 0, overField = 0;
    for (int y = 1; y < 24; ++y)
        for (int x = 1; x < 520; ++x) {
            const QColor c = at(img, x, y);
            if (c == QColor(255, 127, 255)) {
                ++overBar;
                EXPECT_LE(x, 259);
            } else if (c == kBlack) {
                ++overField;
                EXPECT_GE(x, 260);
            } else {
                ASSERT_TRUE(c == kGreen || c == kWhite) << x << "," << y << " " << qPrintable(c.name());
            }
        }
    EXPECT_GT(overBar, 10);
    EXPECT_GT(overField, 10);

    // "0%" over the empty field: black glyphs only.
    g.setProgress(0);
    const QImage empty = picture(g);
    int black = 0;
    for (int y = 1; y < 24; ++y)
        for (int x = 1; x < 520; ++x)
            black += at(empty, x, y) == kBlack;
    EXPECT_GT(black, 10);
}

// The columns holding ink of the text (pixels that are neither bar nor field) as runs of
// neighbouring columns; the text's left and right margins inside the frame.
struct TextColumns {
    int runs = 0, left = -1, right = -1;
};
TextColumns textColumns(const QImage& img, const QColor& bar, const QColor& field)
{
    TextColumns t;
    bool inRun = false;
    for (int x = 1; x < img.width() - 1; ++x) {
        bool ink = false;
        for (int y = 1; y < img.height() - 1 && !ink; ++y)
            ink = at(img, x, y) != bar && at(img, x, y) != field;
        if (ink && !inRun)
            ++t.runs;
        if (ink) {
            if (t.left < 0)
                t.left = x - 1;
            t.right = img.width() - 2 - x;
        }
        inRun = ink;
    }
    return t;
}

TEST(GaugePicture, TextGlyphsStandApartAndTheTextIsCentred)
{
    // The windows' gauges write in the look-alike of their dialog font, 11 pixels high.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    TGauge g;
    g.setFont(font);
    g.resize(521, 25);
    g.setForeColor(kGreen);
    for (const int progress : {0, 42, 100}) {
        SCOPED_TRACE(progress);
        g.setProgress(progress);
        const QString text = QString::number(progress) + QLatin1Char('%');
        // Each glyph alone, on a gauge of its own, gives the runs the text has when no glyph
        // touches another.
        int expectedRuns = 0;
        for (const QChar c : text) {
            QImage glyph(60, 25, QImage::Format_RGB32);
            glyph.fill(Qt::white);
            QPainter p(&glyph);
            QFont f = font;
            f.setStyleStrategy(QFont::NoAntialias);
            p.setFont(f);
            p.setPen(Qt::black);
            p.drawText(20, 18, QString(c));
            p.end();
            expectedRuns += textColumns(glyph, Qt::white, Qt::white).runs;
        }
        const QImage img = picture(g);
        const TextColumns t = textColumns(img, kGreen, kWhite);
        EXPECT_EQ(t.runs, expectedRuns);
        EXPECT_LE(std::abs(t.left - t.right), 2) << t.left << " " << t.right;
    }
}

TEST(GaugePicture, VerticalBarGrowsUpFromTheBottom)
{
    TGauge g;
    g.resize(20, 40);
    g.setKind(gkVerticalBar);
    g.setShowText(false);
    g.setForeColor(kGreen);
    g.setProgress(100);
    QImage img = picture(g);
    for (int y = 1; y < 39; ++y)
        EXPECT_EQ(at(img, 10, y), kGreen) << y; // framed: fills R exactly
    EXPECT_EQ(at(img, 10, 0), kBlack);

    g.setBorderStyle(bsNone);
    img = picture(g);
    EXPECT_EQ(at(img, 10, 0), kWhite); // unframed: the topmost row stays in BackColor
    EXPECT_EQ(at(img, 10, 1), kGreen);
    EXPECT_EQ(at(img, 10, 39), kGreen);

    g.setBorderStyle(bsSingle);
    g.setProgress(50); // H = 39, F = 19: rows 20..38
    img = picture(g);
    EXPECT_EQ(at(img, 10, 19), kWhite);
    EXPECT_EQ(at(img, 10, 20), kGreen);
    EXPECT_EQ(at(img, 10, 38), kGreen);
}

TEST(GaugePicture, PieAndNeedleDials)
{
    TGauge g;
    g.resize(61, 61);
    g.setShowText(false);
    g.setForeColor(kGreen);
    g.setBackColor(kWhite);
    g.setColor(QColor(200, 0, 0));

    g.setKind(gkPie);
    QImage img = picture(g);
    EXPECT_EQ(at(img, 2, 2), QColor(200, 0, 0)); // corner outside the dial
    EXPECT_EQ(at(img, 30, 30), kWhite);          // empty dial at 0%
    EXPECT_EQ(at(img, 30, 1), kGreen);           // its outline

    g.setProgress(25); // the wedge runs clockwise from 12 to 3 o'clock
    img = picture(g);
    EXPECT_EQ(at(img, 40, 20), kGreen);
    EXPECT_EQ(at(img, 20, 20), kWhite);
    EXPECT_EQ(at(img, 40, 40), kWhite);
    g.setProgress(100);
    img = picture(g);
    EXPECT_EQ(at(img, 20, 40), kGreen);
    EXPECT_EQ(at(img, 40, 40), kGreen);

    g.setKind(gkNeedle);
    g.setProgress(0);
    img = picture(g);
    EXPECT_EQ(at(img, 2, 2), QColor(200, 0, 0));
    EXPECT_EQ(at(img, 30, 30), kWhite); // inside the upper half dial, no needle yet
    g.setProgress(50);                  // the needle stands straight up from the middle
    img = picture(g);
    EXPECT_EQ(at(img, 30, 30), kGreen);
    EXPECT_EQ(at(img, 30, 10), kGreen);
    EXPECT_EQ(at(img, 20, 30), kWhite);
    // The needle stops short of its end point, so the frame row above it stays black.
    EXPECT_EQ(at(img, 30, 1), kGreen);
    EXPECT_EQ(at(img, 30, 0), kBlack);
}

TEST_F(GaugeOnScreen, RepaintsOnlyWhenThePercentageChanges)
{
    gauge->setMaxValue(1000);
    gauge->paints = 0;
    for (int i = 1; i <= 9; ++i)
        gauge->setProgress(i);
    EXPECT_EQ(gauge->paints, 0);
    gauge->setProgress(10);
    EXPECT_EQ(gauge->paints, 1);
    EXPECT_EQ(gauge->Percentage(), 1);

    // Equal values do nothing; a different one repaints at once.
    gauge->setForeColor(kGreen);
    gauge->setKind(gkHorizontalBar);
    gauge->setMaxValue(1000);
    EXPECT_EQ(gauge->paints, 1);
    gauge->setShowText(false);
    EXPECT_EQ(gauge->paints, 2);
}

TEST_F(GaugeOnScreen, EachNewPercentageIsOnScreenWithoutReturningToTheEventLoop)
{
    gauge->setMaxValue(200);
    for (int i = 1; i <= 200; ++i) {
        gauge->setProgress(i);
        if (i % 20 != 0)
            continue;
        const QImage shown = onScreen();
        ASSERT_EQ(shown, gauge->composeImage()) << "stale picture at " << i;
        // The bar end of the current percentage is visible: 520 * p * c pixels from x = 1.
        const int last = static_cast<int>(TGauge::barLength(i / 2, 520)) - 1;
        EXPECT_EQ(at(shown, last, 1), kGreen) << i;
        if (i < 200)
            EXPECT_EQ(at(shown, last + 1, 1), kWhite) << i;
    }
}
