/*
 * Tests reading and writing songs as OpenLyrics and OpenSong XML, and XmlSongFormatOf, which tells
 * the two formats from other input. Songs enter in the catalogue's form: cp1251 text with CR LF
 * breaks, built by kinoSong. OpenLyricsFileBytes must give an exact document, and a parameterised
 * round trip checks that ParseOpenLyrics returns each field of several song texts unchanged, with
 * nothing replaced. When xmllint is installed, every export, including edge texts, is validated
 * against the OpenLyrics schema. Two files in other programs' shapes check import of verse order,
 * chord structures, several authors and OpenSong's markers.
 */
#include "exchange/song_xml.h"

#include "common/temp_dir.h"
#include "exchange/export.h"
#include "exchange_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {


// The text goes through crlf and then cp1251, so it has the same bytes a catalogue song stores.
song::Song kinoSong(const std::string& text, const std::string& album = "Группа крови", const std::string& year = "1988")
{
    return {cp1251("КИНО"), cp1251("ГРУППА КРОВИ"), cp1251(album), cp1251("Рок"), year, cp1251(crlf(text))};
}

TEST(OpenLyrics, WritesVersesChorusVerseOrderAndChordsInInternationalNotation)
{
    // Hm is German notation and is written with root B. Each chord sits inside the lyric at the
    // column it stood over: G is at column 8, so it follows "Тёплое м". "Припев:" starts c1, and
    // its repeat only adds c1 to verseOrder. Section headings are kept as <comment>.
    const std::string text = "Hm      G\nТёплое место\n\nПрипев:\nE7sus4  Am/C\nГруппа крови\n\nКуплет 2:\nИ есть\n\nПрипев:\n";
    EXPECT_EQ(exchange::OpenLyricsFileBytes(kinoSong(text)),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<song xmlns=\"http://openlyrics.info/namespace/2009/song\" version=\"0.9\" createdIn=\"Strumbook\" "
              "modifiedIn=\"Strumbook\" chordNotation=\"english\">\n"
              "  <properties>\n    <titles>\n      <title>ГРУППА КРОВИ</title>\n    </titles>\n"
              "    <authors>\n      <author>КИНО</author>\n    </authors>\n"
              "    <released>1988</released>\n    <key>Am</key>\n    <verseOrder>v1 c1 v2 c1</verseOrder>\n"
              "    <songbooks>\n      <songbook name=\"Группа крови\"/>\n    </songbooks>\n  </properties>\n"
              "  <lyrics>\n"
              "    <verse name=\"v1\">\n      <lines><chord root=\"B\" structure=\"m3-5\"/>Тёплое м<chord root=\"G\"/>есто"
              "</lines>\n    </verse>\n"
              "    <verse name=\"c1\">\n      <lines><comment>Припев:</comment><chord root=\"E\" structure=\"4-5-m7\"/>Группа к<chord "
              "root=\"A\" structure=\"m3-5\" bass=\"C\"/>рови</lines>\n    </verse>\n"
              "    <verse name=\"v2\">\n      <lines><comment>Куплет 2:</comment>И есть</lines>\n    </verse>\n"
              "  </lyrics>\n</song>\n");
}

// Song texts in the catalogue's form ("\n" standing for CR LF), in international notation.
const char* const kSongs[] = {
    "Am            C\nТёплое место, но улицы ждут\n\nПрипев:\nDm   G\nДай мне\n\nКуплет 2:\nAm\nЕщё\n\nПрипев:\n",
    "| Am | C | x2\nВступление: Am Dm\n\n  Отступ & <знаки> \"кавычки\"\n",
    "Am7  Dmaj7  G/B  Esus4  C7b9 F#m7b5 E7sus4 Bb\nТекст на всю строку здесь, и ещё\n",
    "Без аккордов\nвторая строка\n",
};

// Runs the round trip once for each text in kSongs.
class OpenLyricsRoundTrip : public testing::TestWithParam<const char*> {};

TEST_P(OpenLyricsRoundTrip, ImportsBackToTheSameSong)
{
    const song::Song s = kinoSong(GetParam());
    const std::string file = exchange::OpenLyricsFileBytes(s);
    const std::optional<exchange::XmlSong> back = exchange::ParseOpenLyrics(file);
    ASSERT_TRUE(back) << file;
    // Texts are compared as UTF-8 so a mismatch prints readably.
    EXPECT_EQ(utf8(back->text), utf8(s.text)) << file;
    EXPECT_EQ(back->title, s.title);
    EXPECT_EQ(back->group, s.group);
    EXPECT_EQ(back->album, s.album);
    EXPECT_EQ(back->year, s.year);
    // replaced counts characters that had to be substituted on import; a faithful round trip needs
    // zero.
    EXPECT_EQ(back->replaced, 0);
}

INSTANTIATE_TEST_SUITE_P(Songs, OpenLyricsRoundTrip, testing::ValuesIn(kSongs));


TEST(OpenLyrics, EveryExportValidatesAgainstTheSchema)
{
    // outputOf runs a shell command and returns its output. Empty output means the tool was not
    // found.
    if (outputOf("command -v xmllint").empty())
        GTEST_SKIP() << "xmllint is not installed";
    TempDir dir;
    std::vector<song::Song> songs;
    for (const char* text : kSongs)
        songs.push_back(kinoSong(text));
    // Beyond kSongs, these cover German chord names, the unknown album with year "0000", an empty
    // text, and a control character with blank lines at both ends. Each must still validate.
    songs.push_back(kinoSong("Hm  H7  B\nБелый снег\n", "Неизвестный альбом", "0000"));
    songs.push_back(kinoSong("", "Неизвестный альбом", "0000"));
    songs.push_back(kinoSong("\n\nстрока\x01 с управляющим знаком\n\n\n"));
    for (size_t i = 0; i < songs.size(); ++i) {
        const std::string path = dir.file(std::to_string(i) + ".xml");
        TempDir::write(path, exchange::OpenLyricsFileBytes(songs[i]));
        // On success xmllint --noout prints "<path> validates". STRUMBOOK_OPENLYRICS_SCHEMA is a
        // path supplied at build time.
        EXPECT_EQ(outputOf("xmllint --noout --relaxng " STRUMBOOK_OPENLYRICS_SCHEMA " " + path), path + " validates\n")
            << TempDir::read(path);
    }
}

TEST(OpenLyrics, ReadsAFileOfAnotherProgramInItsVerseOrder)
{
    // Here the chorus is listed before v1, and verseOrder repeats both. Several authors and a full
    // release date appear, and chords carry text content and named structures such as dom7 and
    // min.
    const std::string file = R"(<?xml version="1.0" encoding="UTF-8"?>
<song xmlns="http://openlyrics.info/namespace/2009/song" version="0.9">
  <properties>
    <titles><title>Amazing Grace</title><title lang="ru">Удивительная благодать</title></titles>
    <authors><author>John Newton</author><author type="music">Traditional</author></authors>
    <released>1779-01-01</released>
    <verseOrder>v1 c v1 c</verseOrder>
    <songbooks><songbook name="Hymns" entry="48"/></songbooks>
  </properties>
  <lyrics>
    <verse name="c">
      <lines>
        <chord root="G"/>Praise the <chord root="C" structure="maj7">Lord</chord><br/>
        Amen
      </lines>
    </verse>
    <verse name="v1">
      <lines>
        <chord root="D" structure="dom7"/>Amazing <chord root="E" structure="min">grace</chord>, how sweet<br/>
        That saved a wretch
      </lines>
    </verse>
  </lyrics>
</song>
)";
    const std::optional<exchange::XmlSong> s = exchange::ParseOpenLyrics(file);
    ASSERT_TRUE(s);
    // Only the first title is kept. The authors are joined with ", ", the date is cut to its year,
    // and the songbook name becomes the album.
    EXPECT_EQ(s->title, "Amazing Grace");
    EXPECT_EQ(s->group, "John Newton, Traditional");
    EXPECT_EQ(s->album, "Hymns");
    EXPECT_EQ(s->year, "1779");
    // The verses are expanded in verseOrder with a blank line between repeats. Chords go on a line
    // above their text: Em lands at column 8 because "Amazing " is eight characters. dom7 reads as
    // D7, min as Em and maj7 as Cmaj7.
    EXPECT_EQ(s->text, crlf("D7      Em\nAmazing grace, how sweet\nThat saved a wretch\n\nG          Cmaj7\nPraise the Lord\nAmen\n\n"
                            "D7      Em\nAmazing grace, how sweet\nThat saved a wretch\n\nG          Cmaj7\nPraise the Lord\nAmen\n"));
    EXPECT_EQ(exchange::XmlSongFormatOf(file), exchange::XmlSongFormat::OpenLyrics);
}

TEST(OpenSong, ReadsTitleAuthorChordLinesAndSections)
{
    // In OpenSong lyrics, "[V1]" and "[C]" mark sections, a leading "." marks a chord line, a
    // leading blank marks a lyric line and ";" a comment line.
    const std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<song>\n  <title>Звезда</title>\n"
                             "  <author>Кино</author>\n  <lyrics>[V1]\n.Am        C\n Белый снег, серый лёд\n"
                             " На растрескавшейся земле\n\n[C]\n.Dm  G\n Группа крови\n;тихо\n\n[V2]\n Ещё</lyrics>\n</song>\n";
    EXPECT_EQ(exchange::XmlSongFormatOf(file), exchange::XmlSongFormat::OpenSong);
    const std::optional<exchange::XmlSong> s = exchange::ParseOpenSong(file);
    ASSERT_TRUE(s);
    EXPECT_EQ(utf8(s->title), "Звезда");
    EXPECT_EQ(utf8(s->group), "Кино");
    // Section markers become Russian headings: "[V1]" becomes "Куплет 1:" and "[C]" becomes
    // "Припев:". The leading blank and ";" are dropped from their lines.
    EXPECT_EQ(utf8(s->text), crlf("Куплет 1:\nAm        C\nБелый снег, серый лёд\nНа растрескавшейся земле\n\nПрипев:\nDm  G\n"
                                  "Группа крови\nтихо\n\nКуплет 2:\nЕщё\n"));
}

TEST(XmlSongs, OtherXmlIsNoSong)
{
    // Other XML, XML that breaks off, and plain text are all recognised as no song.
    EXPECT_EQ(exchange::XmlSongFormatOf("<DATAPACKET Version=\"2.0\"/>"), exchange::XmlSongFormat::None);
    EXPECT_EQ(exchange::XmlSongFormatOf("<song><broken>"), exchange::XmlSongFormat::None);
    EXPECT_EQ(exchange::XmlSongFormatOf("Am C\nБелый снег"), exchange::XmlSongFormat::None);
    // ParseOpenSong rejects an OpenLyrics document.
    EXPECT_FALSE(exchange::ParseOpenSong("<song xmlns=\"http://openlyrics.info/namespace/2009/song\"><properties/></song>"));
}

} // namespace
