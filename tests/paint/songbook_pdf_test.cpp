// The PDF songbook draws each distinct chord diagram once, as a picture every use draws again.
#include "paint/songbook_pdf.h"

#include "song/codepage.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

std::string cp(const char* utf8) { return song::Utf8ToCp1251(utf8); }

song::Song songWith(const char* title, const char* text)
{
    song::Song s;
    s.group = cp("КИНО");
    s.title = cp(title);
    s.text = cp(text);
    return s;
}

int count(const QByteArray& pdf, const char* what)
{
    int n = 0;
    for (qsizetype at = pdf.indexOf(what); at >= 0; at = pdf.indexOf(what, at + 1))
        ++n;
    return n;
}

TEST(SongbookPdf, EachDistinctDiagramIsOnePictureDrawnWhereverItsChordIs)
{
    const std::vector<song::Song> songs = {
        songWith("Звезда", "Am  C  G\r\nПесен ещё ненаписанных\r\nAm  C\r\nСколько\r\n"),
        songWith("Кукушка", "Am  Dm\r\nСкажи, кукушка\r\nDm  Am\r\nПропой\r\n"),
    };
    const QByteArray pdf = paint::SongbookPdf(cp("КИНО"), songs, true);
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    // Am, C, G, Dm: four pictures for six diagrams, each kept without loss.
    EXPECT_EQ(count(pdf, "/Subtype /Image"), 4);
    EXPECT_EQ(count(pdf, "/DCTDecode"), 0);
    const QByteArray plain = paint::SongbookPdf(cp("КИНО"), songs, false);
    EXPECT_EQ(count(plain, "/Subtype /Image"), 0);
}

} // namespace
