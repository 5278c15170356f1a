// The fonts the windows name must come out as installed free fonts that can write Russian.
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

#include "ui/common/fonts.h"

// Checks each named family this machine lacks. pixelFont must land on one of the substitutes
// listed for that family, the substitute must be installed, and four Cyrillic letters, ё among
// them, must have glyphs.
TEST(Fonts, NamedFontsResolveToInstalledLookAlikesWithCyrillic)
{
    installFontSubstitutes();
    for (const char* name : {"Century Gothic", "MS Sans Serif", "Courier New"}) {
        SCOPED_TRACE(name);
        const QString family = QString::fromLatin1(name);
        if (QFontDatabase::hasFamily(family))
            continue; // the real font is on this machine: nothing to stand in for
        const QFont font = pixelFont(family, 16);
        const QString shown = QFontInfo(font).family(); // may end in " [foundry]"
        EXPECT_TRUE(fontSubstitutesFor(family).contains(shown.section(QStringLiteral(" ["), 0, 0)))
            << shown.toStdString();
        EXPECT_TRUE(QFontDatabase::hasFamily(shown)) << shown.toStdString();
        const QFontMetrics metrics(font);
        for (char32_t letter : {U'Ж', U'ё', U'Я', U'щ'})
            EXPECT_TRUE(metrics.inFontUcs4(letter)) << static_cast<unsigned>(letter);
    }
}

// In a fixed-pitch font, the four-character chord line "Am  " is exactly as wide as the
// four-letter lyric "Жили" below it. That keeps each chord over its syllable.
TEST(Fonts, SongTextFontKeepsChordsAboveTheirSyllables)
{
    installFontSubstitutes();
    const QFont font = pixelFont(QStringLiteral("Courier New"), 13);
    EXPECT_TRUE(QFontInfo(font).fixedPitch());
    const QFontMetrics metrics(font);
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("Am  ")), metrics.horizontalAdvance(QStringLiteral("Жили")));
}

// pixelFont must keep the exact pixel height and weight the windows ask for, for example 21 px
// bold Century Gothic.
TEST(Fonts, PixelFontHasTheCharacterHeightTheWindowsGive)
{
    installFontSubstitutes();
    const struct {
        const char* family;
        int pixels;
        bool bold;
    } cases[] = {{"Century Gothic", 16, false}, {"Century Gothic", 21, true}, {"MS Sans Serif", 13, false},
                 {"Courier New", 13, false}};
    for (const auto& c : cases) {
        const QFontInfo info(pixelFont(QString::fromLatin1(c.family), c.pixels, c.bold));
        EXPECT_EQ(info.pixelSize(), c.pixels) << c.family;
        EXPECT_EQ(info.bold(), c.bold) << c.family;
    }
}
