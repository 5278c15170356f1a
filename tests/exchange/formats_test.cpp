// Songs of other programs in and out whole: OpenLyrics as the project's own files have it, OpenSong
// as OpenSong stores it, ChordPro choruses, and the inputs that would take time out of proportion.

#include "exchange/chordpro.h"
#include "exchange/import.h"
#include "exchange/sheet.h"
#include "exchange/song_xml.h"

#include "common/temp_dir.h"
#include "exchange_fixture.h"
#include "maintenance/maintenance_fixture.h"
#include "store/play_settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

namespace {

// Folder of the OpenLyrics schema and sample files under the build's test-data root; it ends in a
// slash so names are appended directly, as in kData + "examples/test0.9.xml".
const std::string kData = STRUMBOOK_TEST_DATA "/openlyrics/";

// Builds a 0.9 OpenLyrics file titled T whose single verse v1 holds the given lines, with more
// spliced into properties after the titles; tests needing another element instead replace a fixed
// substring of the result, such as the 15 characters of an empty lines element or the 16 of the
// title element.
std::string olFile(const std::string& lines, const std::string& more = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<song xmlns=\"http://openlyrics.info/namespace/2009/song\" "
           "version=\"0.9\"><properties><titles><title>T</title></titles>"
           + more + "</properties><lyrics><verse name=\"v1\"><lines>" + lines + "</lines></verse></lyrics></song>\n";
}

// Returns the parsed text as UTF-8, or the marker (not read) when parsing fails, so a failed parse
// shows up as an unequal string in EXPECT_EQ instead of a dereferenced empty optional.
std::string readText(const std::string& lines)
{
    const std::optional<exchange::XmlSong> s = exchange::ParseOpenLyrics(olFile(lines));
    return s ? utf8(s->text) : "(not read)";
}

// Every chord of the project's test of 0.9 chords keeps its quality: the instrumental part's two
// beats hold each structure by its name and by its intervals.
TEST(OpenLyricsChords, EveryStructureOfTheProjectsTestFileKeepsItsQuality)
{
    const std::optional<exchange::XmlSong> s = exchange::ParseOpenLyrics(TempDir::read(kData + "examples/test0.9.xml"));
    ASSERT_TRUE(s);
    // The text is split into line bodies; the first body is the one read as a chord line below.
    const std::vector<std::string_view> lines = song::LineBodies(s->text);
    ASSERT_GE(lines.size(), 2u);
    std::vector<std::string> names;
    // chordLineWords gives nothing when the line is no chord line; each word found must then hold
    // exactly one chord, and its text is cut out by its begin and end offsets.
    const std::optional<std::vector<chords::Word>> words = chords::chordLineWords(lines[0]);
    ASSERT_TRUE(words) << utf8(std::string(lines[0]));
    for (const chords::Word& w : *words) {
        ASSERT_EQ(w.chords.size(), 1u) << std::string(lines[0].substr(w.begin, w.end - w.begin));
        names.emplace_back(lines[0].substr(w.begin, w.end - w.begin));
    }
    // All 112 words are counted, so a chord that failed to split or merged with a neighbour
    // changes the count.
    ASSERT_EQ(names.size(), 112u);
    // Only the plain triad is a bare root; the named and the interval forms agree.
    EXPECT_EQ(std::count(names.begin(), names.end(), "C"), 2);
    // The first 27 words give the structures by name, in the order the file lists them.
    const std::vector<std::string> expected = {"C5", "C", "Cm", "C+", "Cdim", "C7", "Cmaj7", "Cm7", "Cdim7", "Cm7b5",
                                               "Cmmaj7", "Cmaj7#5", "C7#5", "C6", "C(b13)", "Cm6", "Cm(b13)", "C9",
                                               "C7b9", "Cmaj9", "Cm9", "Cmmaj9", "C9#5", "Cm9b5", "Csus4", "Csus2",
                                               "Cadd9"};
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 27), expected);
    // From index 27 on, the same structures follow as interval lists, so offsets 7, 2 and 44 into
    // that second run must come out with the names their intervals spell.
    EXPECT_EQ(names[27 + 7], "Cm7");   // m3-5-m7
    EXPECT_EQ(names[27 + 2], "Cm");    // m3-5
    EXPECT_EQ(names[27 + 44], "C13");  // 3-5-m7-9-11-13
    EXPECT_EQ(names.back(), "C9sus4#5");
    // The text keeps CRLF line ends, and the file's closing words follow a blank line.
    EXPECT_TRUE(s->text.ends_with("\r\n\r\nTesting 0.9.\r\n")) << utf8(s->text);
}

// Chord names written with version 0.8's signs are read into the spelling the catalogue uses; a
// sign with no mapping, as in the last case, is kept as it is.
TEST(OpenLyricsChords, NamesOfVersionEightWithTheirSigns)
{
    const struct {
        const char* written;
        const char* read;
    } cases[] = {{"DΔ7", "Dmaj7"}, {"DΔ", "Dmaj7"}, {"Cⵔ", "Cdim"}, {"Cⵔ7", "Cdim7"}, {"Dⵁ", "Dm7b5"},
                 {"Dⵁ7", "Dm7b5"}, {"Dⵁ9", "Dm9b5"}, {"F♯m", "F#m"}, {"B♭", "Bb"}, {"D°", "D°"}};
    for (const auto& c : cases) {
        // A chord standing before la becomes a chord line over the lyric line, each ended by CRLF.
        const std::string text = readText(std::string("<chord name=\"") + c.written + "\"/>la");
        EXPECT_EQ(text, std::string(c.read) + "\r\nla\r\n") << c.written;
        // No question mark means no character of the chord had to be replaced for want of a
        // look-alike.
        EXPECT_EQ(text.find('?'), std::string::npos) << c.written;
    }
}

TEST(OpenLyricsChords, RootStructureAndBassAreReadAsAChordChartWritesThem)
{
    // Am7 is three wide but Je only two, so Bm/F# would start before its letter; Je is padded to
    // Je- plus a blank, which puts s at column 4 under Bm/F#.
    EXPECT_EQ(readText("<chord root=\"A\" structure=\"m3-5-m7\"/>Je<chord root=\"B\" structure=\"m3-5\" bass=\"F#\"/>sus"),
              "Am7 Bm/F#\r\nJe- sus\r\n");
}

// A chord standing closer to the one before than that one's name is wide stays over its letter: the
// lyric is widened under it, with a hyphen inside a word.
TEST(ChordsOverLyrics, ALyricIsWidenedSoEveryChordStaysOverItsLetter)
{
    // In the last case Am starts at column 0, C at 3 and G at 5, so a is padded to a- plus a blank
    // (3 wide) and b to b- (2 wide); where a blank follows the lyric, as in the third case, the
    // padding is blanks only.
    const struct {
        const char* lines;
        const char* text;
    } cases[] = {
        {"Je<chord root=\"C\"/>sus", "  C\nJesus\n"},
        {"<chord root=\"A\" structure=\"dom7\" bass=\"C#\"/>Je<chord root=\"C\"/>sus", "A7/C# C\nJe-   sus\n"},
        {"<chord root=\"G\"/>I <chord root=\"D\" structure=\"sus4\"/>am <chord root=\"E\" structure=\"min7\"/>so",
         "G Dsus4 Em7\nI am    so\n"},
        {"<chord root=\"A\" structure=\"min\"/>a<chord root=\"C\"/>b<chord root=\"G\"/>c", "Am C G\na- b-c\n"},
    };
    for (const auto& c : cases) {
        // crlf turns each newline of the expected text into CRLF, the line end every parsed text
        // here has.
        std::string expected = crlf(c.text);
        EXPECT_EQ(readText(c.lines), expected) << c.lines;
    }
    // ChordPro's inline chords the same way.
    const exchange::ChordProSong cp = exchange::ParseChordPro("[Am7]Je[C]sus [G]and [Dsus4]me[E]\n");
    EXPECT_EQ(utf8(cp.text), crlf("Am7 C   G   Dsus4 E\nJe- sus and me\n"));
}

TEST(OpenLyricsRepeat, ALinesRepeatIsANoteReadAndWrittenBack)
{
    // Replaces the empty lines element of a bare file with one that repeats two lines twice.
    const std::string file = olFile("", "").replace(olFile("", "").find("<lines></lines>"), 15,
                                                   "<lines repeat=\"2\">Ой, то не вечер<br/>то не вечер</lines>");
    const std::optional<exchange::XmlSong> s = exchange::ParseOpenLyrics(file);
    ASSERT_TRUE(s);
    // On reading, the repeat count becomes a note appended to the last line of the group.
    EXPECT_EQ(utf8(s->text), crlf("Ой, то не вечер\nто не вечер (2 раза)\n"));
    // Exporting the read text, given in the record's last field, turns that note back into the
    // repeat attribute.
    const std::string out = exchange::OpenLyricsFileBytes({"G", cp1251("T"), "", "", "", s->text});
    EXPECT_NE(out.find("<lines repeat=\"2\">Ой, то не вечер<br/>то не вечер</lines>"), std::string::npos) << out;
    // A trailing x3 after a line is exported as repeat 3, with the x3 itself removed.
    const std::string x3 = exchange::OpenLyricsFileBytes({"G", cp1251("T"), "", "", "", crlf(cp1251("ля-ля x3\n"))});
    EXPECT_NE(x3.find("<lines repeat=\"3\">ля-ля</lines>"), std::string::npos) << x3;
    // The five-count note exports likewise, and reading that file back restores the note, not an
    // x-count.
    const std::string five = exchange::OpenLyricsFileBytes({"G", cp1251("T"), "", "", "", crlf(cp1251("ля (5 раз)\n"))});
    EXPECT_NE(five.find("<lines repeat=\"5\">ля</lines>"), std::string::npos) << five;
    EXPECT_EQ(utf8(exchange::ParseOpenLyrics(five)->text), crlf("ля (5 раз)\n"));
}

// What we write is valid by the OpenLyrics project's own published schema, as it is.
TEST(OpenLyricsSchema, ExportsOfEveryKindOfChordValidateAgainstThePublishedSchema)
{
    // Validation needs the external xmllint tool, so the test is skipped where the shell cannot
    // find it.
    if (outputOf("command -v xmllint").empty())
        GTEST_SKIP() << "xmllint is not installed";
    TempDir dir;
    // The texts mix chord spellings the exporter must turn into schema-valid chord elements:
    // alternative notations, enharmonic roots, a word that is no chord, chorus headings and a
    // chord line with nothing under it.
    const char* texts[] = {
        "A7sus4   E7/9   A6/9\nПесня о любви\n",
        "Hm7/5-  D7+  Cmaj7  F#m7b5/C#  Gsus2  Bb\nТекст\n\nПрипев:\nE#  B#m  Cb  Fb7\nЕщё (2 раза)\n\nПрипев:\n",
        "Am  Dm6  E7b9  C6/9  Asus4/9  Xyz\nстрока\n",
        "Dm   E7\n\nтолько текст\n",
    };
    int i = 0;
    for (const char* text : texts) {
        // i is increased here, so while the second text is written i is 2 and that file alone gets
        // the year 198? instead of 1988.
        const std::string path = dir.file(std::to_string(i++) + ".xml");
        TempDir::write(path, exchange::OpenLyricsFileBytes({cp1251("КИНО"), cp1251("ПЕСНЯ"), cp1251("Альбом"), "",
                                                            i == 2 ? "198?" : "1988", crlf(cp1251(text))}));
        // xmllint prints the file name followed by validates for a file the Relax NG schema
        // accepts; any other output fails the test and shows the file.
        EXPECT_EQ(outputOf("xmllint --noout --relaxng " + kData + "openlyrics-0.9.rng " + path), path + " validates\n")
            << TempDir::read(path);
    }
    // The project's own files validate too: the schema is the project's.
    const std::string sample = kData + "examples/test0.9.xml";
    EXPECT_EQ(outputOf("xmllint --noout --relaxng " + kData + "openlyrics-0.9.rng '" + sample + "'"), sample + " validates\n");
}

TEST(OpenLyricsExport, ChordsAreWrittenWithRootStructureAndBass)
{
    // The chord line mixes notations: sus4 drops the third, /9 adds a ninth rather than naming a
    // bass, H is read as B with m7/5- giving a diminished fifth, and /G# names a real bass note.
    const std::string out = exchange::OpenLyricsFileBytes(
        {"G", "T", "", "", "", crlf("A7sus4   E7/9     A6/9     Hm7/5-     E7/G#\nla la la la la la la la la la la la la\n")});
    // A7sus4 and three blanks put E7/9 at column 9, which is where the fourth la starts, so its
    // element follows la la la.
    EXPECT_NE(out.find("<chord root=\"A\" structure=\"4-5-m7\"/>la la la <chord root=\"E\" structure=\"3-5-m7-9\"/>"),
              std::string::npos) << out;
    EXPECT_NE(out.find("<chord root=\"A\" structure=\"3-5-6-9\"/>"), std::string::npos) << out;
    EXPECT_NE(out.find("<chord root=\"B\" structure=\"m3-d5-m7\"/>"), std::string::npos) << out;
    EXPECT_NE(out.find("<chord root=\"E\" structure=\"3-5-m7\" bass=\"G#\"/>"), std::string::npos) << out;
    // No chord may fall back to a bare name attribute; each is written as root and structure.
    EXPECT_EQ(out.find("<chord name="), std::string::npos) << out;
}

// Every file of the project's samples imports, each character kept or named in the report.
TEST(OpenLyricsSamples, EverySampleImportsWithItsCharactersKeptOrNamed)
{
    // A catalogue with one group and no songs; a sample naming no author is filed under the group
    // given in the options.
    CatalogueFolder cat{{"КИНО"}, {}, {}};
    exchange::ImportOptions options;
    options.group = cp1251("Разные");
    std::vector<std::string> files;
    // Every .xml file under the data folder at any depth, sorted because directory iteration order
    // is unspecified.
    for (const auto& e : std::filesystem::recursive_directory_iterator(kData))
        if (e.path().extension() == ".xml")
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    const exchange::ImportReport r = exchange::ImportFiles(cat.cat, files, options);
    EXPECT_EQ(r.imported, static_cast<int>(files.size())) << exchange::ImportReportText(r);
    const std::string report = exchange::ImportReportText(r);
    // Hava Nagila keeps a title 1251 holds whole; its Hebrew lines are named, letter by letter.
    EXPECT_NE(report.find("Hava Nagila.xml: ה → ?, ב → ?"), std::string::npos) << report;
    EXPECT_NE(report.find("test0.9.xml: é → e, á → a, ó → o"), std::string::npos) << report;
    // The tables are closed before songs() reads the stored rows back, as in every catalogue test
    // here.
    cat.closeTables();
    const std::vector<std::string> songs = cat.songs();
    // Rows join group, title and the other fields with |, group and title upper-cased.
    EXPECT_NE(std::find_if(songs.begin(), songs.end(), [](const std::string& s) { return s.starts_with("РАЗНЫЕ|HAVA NAGILA|"); }),
              songs.end());
    EXPECT_NE(std::find_if(songs.begin(), songs.end(),
                           [](const std::string& s) { return s.starts_with("CSISZER LASZLO, FLACH FERENC"); }),
              songs.end());
    // The Czech song's letters take their look-alikes, named, and its lines (elements in 0.6) stay lines.
    EXPECT_NE(report.find("Mám zde přítele, Pána Ježíše.xml: á → a, ř → r, í → i"), std::string::npos) << report;
    // Lines of this 0.6 file come out as CRLF lines, with their accented letters replaced as the
    // report names them.
    const auto czech = std::find_if(songs.begin(), songs.end(), [](const std::string& s) { return s.starts_with("A.J. SHOWALTER, E.A. HOFFMAN|MAM ZDE PRITELE|"); });
    ASSERT_NE(czech, songs.end());
    EXPECT_NE(czech->find("|Mam zde pritele,\r\nPana Jezise,\r\na na rame jeho spoleham;\r\n"), std::string::npos) << *czech;
    // Chords given as root and structure keep their quality: B minor is Bm.
    const auto grace = std::find_if(songs.begin(), songs.end(), [](const std::string& s) { return s.starts_with("JOHN NEWTON|AMAZING GRACE|"); });
    ASSERT_NE(grace, songs.end());
    // Chords given as root and structure are placed over the syllables they stand at, B with a
    // minor structure written Bm.
    EXPECT_NE(grace->find(" D      D7        G         D          Bm      E           A\r\n"
                          "Amazing grace how sweet the sound that saved a wretch like me;\r\n"),
              std::string::npos) << *grace;
}

TEST(XmlCharacters, CharactersOutsideTheCodePageTakeLookAlikesAndAreNamedOnce)
{
    // The title is swapped for one holding an accented letter, so lacking characters come from the
    // title as well as the lines.
    const std::optional<exchange::XmlSong> s = exchange::ParseOpenLyrics(
        olFile("Haleluja, ů ě ř, ů", "").replace(olFile("", "").find("<title>T</title>"), 16, "<title>Café</title>"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->title, "Cafe");
    EXPECT_EQ(utf8(s->text), crlf("Haleluja, u e r, u\n"));
    // Each lacking character is listed once, in order of first appearance across title and text,
    // although ů occurs twice; lookAlikes holds each one's replacement at the same index.
    EXPECT_EQ(s->lacking, (std::vector<std::string>{"é", "ů", "ě", "ř"}));
    EXPECT_EQ(s->lookAlikes, (std::vector<std::string>{"e", "u", "e", "r"}));
}

// OpenSong files as OpenSong keeps them: no extension, "." chord lines, " " lyric lines, "[V1]"
// marks, a presentation order, a capo and "_" stretching syllables.
const char* const kOpenSong =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<song>\n  <title>Je____sus</title>\n  <author>Кино</author>\n"
    "  <capo print=\"true\">3</capo>\n  <presentation>V1 C V2 C V3 C</presentation>\n"
    "  <lyrics>[V1]\n.G         C\n Je____sus do_main\n\n[C]\n.Am\n Группа крови\n\n[V2]\n Второй\n\n[V3]\n Третий\n"
    "</lyrics>\n</song>\n";

TEST(OpenSong, PresentationCapoAndExtendersAreKept)
{
    const std::optional<exchange::XmlSong> s = exchange::ParseOpenSong(kOpenSong);
    ASSERT_TRUE(s);
    // The capo element's number becomes the song's capo.
    EXPECT_EQ(s->capo, 3);
    EXPECT_EQ(utf8(s->title), "Je____sus");
    // The title keeps its underscores but the lyric drops them, and the chord line shifts with it:
    // C stood at column 10 over do_main, and the four underscores removed before it move it to
    // column 6. Section marks become headings, the presentation order repeats the chorus heading
    // after every verse, and the chorus body is written once.
    EXPECT_EQ(utf8(s->text), crlf("Куплет 1:\nG     C\nJesus domain\n\nПрипев:\nAm\nГруппа крови\n\nКуплет 2:\nВторой\n\n"
                                  "Припев:\n\nКуплет 3:\nТретий\n\nПрипев:\n"));
}

TEST(OpenSong, AFolderOfFilesWithoutExtensionImportsWithOrderCapoAndWords)
{
    CatalogueFolder cat{{"КИНО"}, {}, {}};
    TempDir in;
    // The songs sit in a folder named OpenSong with no file extensions, and the folder itself is
    // passed as the source.
    std::filesystem::create_directory(in.file("OpenSong"));
    TempDir::write(in.file("OpenSong/Jesus"), kOpenSong);
    TempDir::write(in.file("OpenSong/Second song"),
                   "<?xml version=\"1.0\"?>\n<song><title>Вторая</title><author>Кино</author>"
                   "<lyrics>[V1]\n Слова</lyrics></song>\n");
    // A file that does not parse as a song is left out without being counted, so the report reads
    // two of two.
    TempDir::write(in.file("OpenSong/notes"), "not a song");
    const exchange::ImportReport r = exchange::ImportFiles(cat.cat, {in.file("OpenSong")}, {});
    EXPECT_EQ(exchange::ImportReportText(r), "Импортировано: 2 из 2. пропущено совпадений 0.");
    // The capo is stored in the play settings under the group and the upper-cased title,
    // underscores kept.
    EXPECT_EQ(cat.cat.Play().Find(cp1251("КИНО"), "JE____SUS").value_or(store::PlayState{}).capo, 3);
    cat.closeTables();
    ASSERT_EQ(cat.songs().size(), 2u);
    // The stored lyric has its underscores removed.
    EXPECT_NE(cat.songs()[0].find("Jesus domain"), std::string::npos) << cat.songs()[0];
}

TEST(ChordProChorus, AChorusIsKeptBothWays)
{
    // A marked chorus gets a heading line before its body, and a bare chorus directive becomes a
    // one-line mark ending in a full stop instead of a colon.
    const exchange::ChordProSong in = exchange::ParseChordPro(
        cp1251("[Am]Куплет\n\n{start_of_chorus}\n[C]Группа крови\n{end_of_chorus}\n\nКуплет 2\n\n{chorus}\n"));
    EXPECT_EQ(utf8(in.text), crlf("Am\nКуплет\n\nПрипев:\nC\nГруппа крови\n\nКуплет 2\n\nПрипев.\n"));
    // Writing back, heading and body become the start and end directives again, the full-stop mark
    // becomes the chorus directive, and a key of Am is written though the song named none.
    const std::string out = exchange::WriteChordPro("G", "T", "", "", in.text);
    EXPECT_EQ(utf8(out), "{title: T}\n{subtitle: G}\n{artist: G}\n{key: Am}\n[Am]Куплет\n\n{start_of_chorus}\n"
                         "[C]Группа крови\n{end_of_chorus}\nКуплет 2\n\n{chorus}\n");
    // The written file parses back to the same text, so the blank line missing after the chorus
    // end loses nothing.
    EXPECT_EQ(utf8(exchange::ParseChordPro(out).text), utf8(in.text));
}

TEST(ChordProChordsAlone, ARowOfChordsKeepsItsColumns)
{
    // A chord line with no lyric under it, followed by a blank line.
    const std::string text = crlf("Dm   E7\n\nла-ла\n");
    const std::string out = exchange::WriteChordPro("G", "T", "", "", text);
    // Bracketed chords take no width of the lyric, so five blanks after [Dm] put [E7] at column 5,
    // where E7 stands in the text.
    EXPECT_NE(out.find("\n[Dm]     [E7]\n"), std::string::npos) << out;
    // Reading the file back restores the chord line with its spacing and the blank line after it.
    EXPECT_EQ(utf8(exchange::ParseChordPro(out).text), utf8(text));
}

// The XML readers refuse a file nested deeper than they walk, with a message, instead of running
// out of stack.
TEST(XmlDepth, ADeeplyNestedFileIsRefusedWithAMessage)
{
    // 30000 nested tag elements around one letter, deeper than the readers walk.
    std::string lines;
    for (int i = 0; i < 30000; ++i)
        lines += "<tag name=\"b\">";
    lines += "x";
    for (int i = 0; i < 30000; ++i)
        lines += "</tag>";
    std::string why;
    // The parser returns nothing and stores kTooDeep in the optional reason string.
    EXPECT_FALSE(exchange::ParseOpenLyrics(olFile(lines), &why));
    EXPECT_EQ(why, exchange::kTooDeep);
    TempDir dir;
    TempDir::write(dir.file("deep.xml"), olFile(lines));
    exchange::Refusal refusal;
    // ReadSongFile refuses the same content from a file, with that message as the refusal's
    // reason.
    EXPECT_FALSE(exchange::ReadSongFile(dir.file("deep.xml"), refusal));
    EXPECT_EQ(refusal.reason, "слишком глубокая вложенность элементов XML");
    // Nesting as real files have it is read.
    EXPECT_EQ(readText("<tag name=\"b\"><tag name=\"i\"><chord root=\"A\"/>ла</tag></tag>"), crlf("A\nла\n"));
}

// Titles and groups of imported files keep no control characters and no blanks around them.
TEST(ImportedNames, ControlCharactersAreDroppedAndNamesTrimmed)
{
    CatalogueFolder cat{{"КИНО"}, {}, {}};
    TempDir in;
    // The title has blanks round it and an escape byte inside; the author has a tab inside and
    // blanks round it.
    TempDir::write(in.file("a.xml"), "<?xml version=\"1.0\"?>\n<song xmlns=\"http://openlyrics.info/namespace/2009/song\" "
                                     "version=\"0.9\"><properties><titles><title>  Звез\x1B[31mда  </title></titles>"
                                     "<authors><author> Ки\tно </author></authors></properties><lyrics><verse "
                                     "name=\"v1\"><lines>текст</lines></verse></lyrics></song>");
    TempDir::write(in.file("b.cho"), "{title:  Вет\tер }\nтекст\n");
    exchange::ImportOptions options;
    options.group = cp1251("\x1B ДДТ\n");
    // a.xml takes its group from its author, b.cho, which names no artist, from the group option.
    const exchange::ImportReport r = exchange::ImportFiles(cat.cat, {in.file("a.xml"), in.file("b.cho")}, options);
    EXPECT_EQ(r.imported, 2) << exchange::ImportReportText(r);
    cat.closeTables();
    ASSERT_EQ(cat.songs().size(), 2u);
    // Only the escape byte is dropped; the printable characters after it stay, upper-cased, and
    // the blanks round the title are trimmed.
    EXPECT_TRUE(cat.songs()[0].starts_with("КИНО|ЗВЕЗ[31MДА|")) << cat.songs()[0];
    EXPECT_TRUE(cat.songs()[1].starts_with("ДДТ|ВЕТЕР|")) << cat.songs()[1];
    // The cleaned author matches the existing group, so ДДТ is the only group added.
    EXPECT_EQ(cat.groups(), (std::vector<std::string>{"КИНО", "ДДТ"}));
}

// How long `run(n)` takes for n and for 2n, the least of five runs each taken in turn (the machine
// may be busy with other work): the second at most about twice the first, never the four times of a
// square.
void expectLinear(const std::function<void(int)>& run, int n, const char* what)
{
    // Seconds one run takes, measured on the monotonic clock.
    const auto timed = [&](int size) {
        const auto start = std::chrono::steady_clock::now();
        run(size);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    run(2 * n); // warms the allocator
    // Both minima start huge so the first timing always replaces them.
    double small = 1e9, large = 1e9;
    // Sizes alternate within each round, so a spell of other work on the machine falls on both
    // series rather than one.
    for (int i = 0; i < 5; ++i) {
        small = std::min(small, timed(n));
        large = std::min(large, timed(2 * n));
    }
    // The bound is three times rather than two, plus 20 ms for timer noise on short runs: with
    // 0.10 s for n, 2n must stay under 0.32 s, while square growth would take about 0.40 s.
    EXPECT_LT(large, 3 * small + 0.02) << what << ": " << small << " s for " << n << ", " << large << " s for " << 2 * n;
}

TEST(Linear, AChordProLineOfVeryManyChordsImportsInProportion)
{
    expectLinear(
        [](int n) {
            // n chords, each wider than the one letter under it, so every chord widens the lyric.
            std::string line;
            for (int i = 0; i < n; ++i)
                line += "[Am]a";
            const exchange::ChordProSong s = exchange::ParseChordPro(line + "\n");
            // The text must hold at least the n letters, so the parse was not cut short.
            EXPECT_GT(s.text.size(), static_cast<size_t>(n));
        },
        100000, "ChordPro [Am]a");
}

// n verses v1 to vn of one line each; with order, a verseOrder lists them from vn down to v1, so
// every name has to be found among the verses.
std::string manyVerses(int n, bool order)
{
    std::string out = "<?xml version=\"1.0\"?>\n<song xmlns=\"http://openlyrics.info/namespace/2009/song\" version=\"0.9\">"
                      "<properties><titles><title>T</title></titles>";
    if (order) {
        out += "<verseOrder>";
        for (int i = n; i >= 1; --i)
            out += "v" + std::to_string(i) + " ";
        out += "</verseOrder>";
    }
    out += "</properties><lyrics>";
    for (int i = 1; i <= n; ++i)
        out += "<verse name=\"v" + std::to_string(i) + "\"><lines>строка " + std::to_string(i) + "</lines></verse>";
    return out + "</lyrics></song>";
}

TEST(Linear, ManyOpenLyricsVersesImportAndExportInProportion)
{
    // Parsing is timed both without and with a verse order, at 20000 and 40000 verses.
    for (bool order : {false, true})
        expectLinear([order](int n) { EXPECT_TRUE(exchange::ParseOpenLyrics(manyVerses(n, order))); }, 20000,
                     order ? "OpenLyrics verses in a verse order" : "OpenLyrics verses");
    // Export of n one-line verses separated by blank lines.
    expectLinear(
        [](int n) {
            std::string text;
            for (int i = 0; i < n; ++i)
                text += "строка " + std::to_string(i) + "\r\n\r\n";
            EXPECT_GT(exchange::OpenLyricsFileBytes({"G", "T", "", "", "", cp1251(text)}).size(), static_cast<size_t>(n));
        },
        20000, "OpenLyrics export of many verses");
}

} // namespace
