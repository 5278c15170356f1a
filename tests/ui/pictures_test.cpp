// The program's pictures as a user sees them: sizes, see-through parts, and a decoder that survives damage.
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <gtest/gtest.h>

#include "ui/common/jpeg_decoder.h"
#include "ui/common/pictures.h"

namespace {

// Calls Pictures::photograph() first for the resources it registers; gives an empty array if the
// resource cannot be opened.
QByteArray photographBytes()
{
    Pictures::photograph(); // registers the embedded resources
    QFile file(QStringLiteral(":/pictures/photograph.jpg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct AlphaCounts {
    int transparent = 0;
    int opaque = 0;
};

// Converts to ARGB32 first, so every source format gives real alpha values; pixels with partial
// alpha fall into neither count.
AlphaCounts countAlpha(const QImage& image)
{
    AlphaCounts counts;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            const int alpha = qAlpha(argb.pixel(x, y));
            counts.transparent += alpha == 0;
            counts.opaque += alpha == 255;
        }
    }
    return counts;
}

} // namespace

TEST(JpegDecoder, DecodesThePhotographAtItsSize)
{
    const QByteArray bytes = photographBytes();
    ASSERT_FALSE(bytes.isEmpty());
    const QImage image = decodeJpeg(bytes);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(655, 472));
    EXPECT_EQ(Pictures::photograph().size(), QSize(655, 472));

    // Black text stands on the top left of the photograph in the about window: that part must be pale.
    qint64 lightness = 0;
    // The averaged area is 417 × 273 pixels from the top left corner; its mean grey level must be
    // above 180 of 255.
    const QRect aboutArea(0, 0, 417, 273);
    for (int y = aboutArea.top(); y <= aboutArea.bottom(); ++y)
        for (int x = aboutArea.left(); x <= aboutArea.right(); ++x)
            lightness += qGray(image.pixel(x, y));
    EXPECT_GT(lightness / (aboutArea.width() * aboutArea.height()), 180);
}

TEST(JpegDecoder, DamagedBufferGivesNullImage)
{
    const QByteArray photo = photographBytes();
    // Over 4 KB, so each cut below (2 bytes, 300, 1024, half) really leaves part of the picture
    // out.
    ASSERT_GT(photo.size(), 4096);
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("this is no picture at all, just words", 37)},
        {"start marker only", photo.left(2)},
        {"cut inside the header", photo.left(300)},
        {"cut after the first kilobyte", photo.left(1024)},
        {"cut in half", photo.left(photo.size() / 2)},
        {"random bytes after a start marker", QByteArray("\xff\xd8") + QByteArray(2000, '\x5a')},
    };
    // Each damaged buffer, from empty to a cut file, must give a null image rather than a partial
    // picture or a crash.
    for (const auto& c : cases)
        EXPECT_TRUE(decodeJpeg(c.bytes).isNull()) << c.what;
}

TEST(Pictures, DrawingIsTransparentAroundTheGuitar)
{
    const QImage drawing = Pictures::drawing().toImage();
    // 176 × 121 pixels; both opposite corners, (0, 0) and (175, 120), must be fully transparent.
    ASSERT_EQ(drawing.size(), QSize(176, 121));
    ASSERT_TRUE(drawing.hasAlphaChannel());
    EXPECT_EQ(qAlpha(drawing.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(drawing.pixel(175, 120)), 0);
    const AlphaCounts counts = countAlpha(drawing);
    const int total = drawing.width() * drawing.height();
    // Over a third of the pixels fully transparent and over an eighth fully opaque.
    EXPECT_GT(counts.transparent, total / 3) << "the photograph must show around the drawing";
    EXPECT_GT(counts.opaque, total / 8) << "the drawing must be there";
}

TEST(PictureButtons, MagentaBecomesTransparentAndTheRestStaysOpaque)
{
    using B = Pictures::Button;
    // The key colour: the sources keep it as plain colour, having no alpha channel, and it sits in
    // the bottom left pixel.
    const QRgb magenta = qRgb(255, 0, 255);
    for (B id : {B::FolderArrow, B::ArrowDown, B::ArrowCurveRight, B::ArrowUp, B::ArrowCurveLeft, B::CheckMark}) {
        const QImage source = Pictures::speedButtonSource(id);
        const QImage shown = Pictures::speedButton(id).toImage().convertToFormat(QImage::Format_ARGB32);
        SCOPED_TRACE(static_cast<int>(id));
        ASSERT_EQ(source.size(), QSize(32, 32));
        ASSERT_EQ(shown.size(), QSize(32, 32));
        EXPECT_FALSE(source.hasAlphaChannel());
        EXPECT_EQ(source.pixel(0, 31), magenta);
        int see_through = 0;
        int drawn = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool background = source.pixel(x, y) == magenta;
                const QRgb pixel = shown.pixel(x, y);
                if (background) {
                    ++see_through;
                    EXPECT_EQ(qAlpha(pixel), 0) << x << "," << y;
                } else {
                    ++drawn;
                    // Equal as whole QRgb values, so a drawn pixel keeps its exact colour and
                    // stays fully opaque.
                    EXPECT_EQ(pixel, source.pixel(x, y)) << x << "," << y;
                }
            }
        }
        // Each button must have over 100 pixels of both kinds, so a button that is all background
        // or all drawing fails.
        EXPECT_GT(see_through, 100);
        EXPECT_GT(drawn, 100);
    }
}

TEST(PictureButtons, TransparentColourIsThatOfTheBottomLeftPixel)
{
    // Worked case: the bottom left pixel (0, 3) is blue, so blue is the key colour. Blue at (2, 1)
    // turns transparent too, while the magenta around it stays opaque.
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(qRgb(255, 0, 255));
    picture.setPixel(0, 3, qRgb(0, 0, 255));
    picture.setPixel(2, 1, qRgb(0, 0, 255));
    const QImage shown = Pictures::withBottomLeftTransparent(picture);
    EXPECT_EQ(qAlpha(shown.pixel(0, 3)), 0);
    EXPECT_EQ(qAlpha(shown.pixel(2, 1)), 0);
    EXPECT_EQ(shown.pixel(1, 1), qRgb(255, 0, 255)) << "magenta is only a colour here";
}

TEST(Pictures, EveryToolPictureIsADrawn32x32Picture)
{
    using T = Pictures::Tool;
    for (T id : {T::Back, T::Add, T::Edit, T::Delete, T::Exit, T::About, T::Apply, T::Cancel, T::Print,
                 T::Close, T::Save, T::FontSettings, T::FontLarger, T::FontSmaller}) {
        SCOPED_TRACE(Pictures::path(id).toStdString());
        // Loaded straight from its path, so this checks the file itself; the icon is checked apart
        // from it.
        const QImage image(Pictures::path(id));
        ASSERT_EQ(image.size(), QSize(32, 32));
        const QIcon icon = Pictures::icon(id);
        EXPECT_EQ(icon.pixmap(32, 32).size(), QSize(32, 32));
        const AlphaCounts counts = countAlpha(image);
        // More than 32 fully transparent and more than 60 fully opaque pixels, out of 1024.
        EXPECT_GT(counts.transparent, 32) << "a tool picture stands on the tool bar's own colour";
        EXPECT_GT(counts.opaque, 60) << "a tool picture must not be blank";
    }
}

TEST(Pictures, WindowIconComesInSeveralSizes)
{
    const QIcon icon = Pictures::windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    // 16, 32 and 64 must each be among the icon's own sizes; the 32-pixel pixmap needs over 200
    // opaque pixels of 1024.
    for (int size : {16, 32, 64})
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    EXPECT_GT(countAlpha(icon.pixmap(32, 32).toImage()).opaque, 200);
}
