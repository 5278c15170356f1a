// Playing with a capo: the shapes read, the keys named, the capo chosen.

#include "song/capo.h"

#include "song/analysed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Analyses the text and lists its distinct chords. The expected lists below are in order of first
// appearance, with repeats dropped.
std::vector<std::string> chordsOf(const std::string& text)
{
    return song::DistinctChords(song::Analyse(text));
}

TEST(Capo, ShapesAreTheChordsMovedDownByTheCapoAndSpelledForTheirKey)
{
    // shift moves the song first, capo then lowers every chord by that many semitones; sounds is
    // the key heard after the shift, shapesKey the key of the fingered shapes.
    struct Case {
        const char* text;
        int shift;
        int capo;
        std::vector<std::string> shapes;
        const char* sounds;
        const char* shapesKey;
    };
    // For example, Am C Dm E at capo 3 moves each chord down three semitones, so Am becomes F#m.
    // The shapes are spelled for their own key: sharps in A for Bb Gm Eb F, naturals in C for Db
    // Bbm Gb Ab. The last case moves E A H7 down a semitone, which sounds in Eb, and the capo
    // takes one more semitone, giving D G A7.
    const Case cases[] = {
        {"Am C Dm E\r\n", 0, 3, {"F#m", "A", "Bm", "C#"}, "Am", "F#m"},
        {"Am C Dm E\r\n", 2, 2, {"Am", "C", "Dm", "E"}, "Bm", "Am"},
        {"Am C Dm E\r\n", 0, 0, {"Am", "C", "Dm", "E"}, "Am", "Am"},
        {"C G Am F\r\n", 0, 5, {"G", "D", "Em", "C"}, "C", "G"},
        {"Bb Gm Eb F\r\n", 0, 1, {"A", "F#m", "D", "E"}, "Bb", "A"},
        {"Db Bbm Gb Ab\r\n", 0, 1, {"C", "Am", "F", "G"}, "Db", "C"},
        {"Hm G D F#7\r\nHm Em F#7 Hm\r\n", 0, 2, {"Am", "F", "C", "E7", "Dm"}, "Hm", "Am"},
        {"E A H7\r\n", -1, 1, {"D", "G", "A7"}, "Eb", "D"},
    };
    for (const Case& c : cases) {
        // With capo 0 the text is only shifted, so its key is the sounding one. With the capo the
        // same shift is applied and the capo's frets are taken off as well.
        const std::string sounding = song::ShapesText(c.text, c.shift, 0);
        const std::string shapes = song::ShapesText(c.text, c.shift, c.capo);
        EXPECT_EQ(chordsOf(shapes), c.shapes) << c.text << " capo " << c.capo;
        EXPECT_EQ(song::KeyOf(sounding), c.sounds) << c.text;
        EXPECT_EQ(song::KeyOf(shapes), c.shapesKey) << c.text << " capo " << c.capo;
    }
}

TEST(Capo, LyricsAndColumnsStayUnderTheShapes)
{
    // F#m is one byte longer than Am, so the blanks after it drop from six to five and A keeps C's
    // column 8. Lyric lines pass through unchanged.
    EXPECT_EQ(song::ShapesText("Am      C\r\nЖили-были\r\n", 0, 3), "F#m     A\r\nЖили-были\r\n");
    // A text with no chords has no key and gives an empty string.
    EXPECT_EQ(song::KeyOf("Просто слова\r\n"), "");
}

TEST(Capo, TheEasiestCapoHasTheFewestBarreShapesAndTheLowerFretOnATie)
{
    struct Case {
        const char* text;
        int shift;
        int capo;
    };
    const Case cases[] = {
        {"Bb Gm Eb F\r\n", 0, 3}, // G Em C D
        {"G C D Em\r\n", 0, 0},
        {"F#m D A E\r\n", 0, 2},  // Em C G D
        {"G C D Em\r\n", 1, 1},   // moved up a semitone, the capo takes it back
        {"C7b9 C\r\n", 0, 0},     // a chord without a shape is hard at every fret
        {"F Bb C Dm Gm A7 C7\r\n", 0, 5}, // C F G Am Dm E7 G7: F the only barre
        {"Bm G D A Em F#\r\n", 0, 2},      // Am F C G Dm E ties with capo 7's Em C G D Am B: the lower fret
    };
    // The chosen capo has the fewest barre shapes, and a tie goes to the lower fret. A shift is
    // taken back by a capo of the same size.
    for (const Case& c : cases)
        EXPECT_EQ(song::EasiestCapo(c.text, c.shift), c.capo) << c.text;
    // F and Bm are barres and C7b9 has no shape, which makes three; C adds nothing. CountShapes
    // below splits these same three into barre and shapeless.
    EXPECT_EQ(song::HardShapes("F Bm C7b9 C\r\n"), 3);
}

TEST(Capo, TheChoiceCountsBarreChordsThenChordsWithoutAShape)
{
    // ShapeCounts holds the barre count first, then the count of chords without a shape.
    EXPECT_EQ(song::CountShapes(song::Analyse("F Bm C7b9 C\r\n")), (song::ShapeCounts{2, 1}));
    const song::AnalysedSong s = song::Analyse("F Bb Gm C7b9 Eb\r\n");
    const song::CapoChoice choice = song::EasiestCapo(s, 0);
    EXPECT_EQ(choice.capo, 3); // D G Em A7b9 C
    EXPECT_EQ(choice.shapes, (song::ShapeCounts{0, 1}));
    // Every capo from 0 to kMaxChosenCapo either has more barres than the choice, or as many
    // barres at the same or a higher fret.
    for (int capo = 0; capo <= song::kMaxChosenCapo; ++capo) {
        // ShapesSong gives a song whose analysis is counted directly, without reading its text
        // again.
        const song::ShapeCounts c = song::CountShapes(song::ShapesSong(s, 0, capo).Analysed());
        EXPECT_TRUE(c.barre > choice.shapes.barre || (c.barre == choice.shapes.barre && capo >= choice.capo)) << capo;
    }
}

TEST(Capo, TheViewSaysWhenTheCapoItHasIsTheEasiest)
{
    const song::AnalysedSong easy = song::Analyse("G C D Em\r\n");
    EXPECT_EQ(song::EasiestCapoNote(song::EasiestCapo(easy, 0)), "Каподастр не нужен");
    const song::AnalysedSong hard = song::Analyse("F Bb Gm C\r\n"); // a barre at every fret
    const song::CapoChoice choice = song::EasiestCapo(hard, 0);
    EXPECT_EQ(song::EasiestCapoNote(choice), "Проще всего: каподастр " + std::to_string(choice.capo));
    // A capo 0 choice that still has a barre names fret 0, instead of giving the note for no capo.
    EXPECT_EQ(song::EasiestCapoNote(song::CapoChoice{0, {1, 0}}), "Проще всего: каподастр 0");
}

TEST(Capo, AMovedSongIsAnalysedAsAReadingOfItsTextWouldBe)
{
    const char* const texts[] = {
        "Am      C\r\nЖили-были\r\nВступление: Am Dm E7\r\n[G]Ля-[D7]ля\r\nПрипев:\r\n",
        "Hm G D F#7\r\nHm Em F#7 Hm\r\n",
        "Dm B C Dm\nDm B C A7\n",
    };
    for (const char* text : texts) {
        const song::AnalysedSong original = song::Analyse(text);
        for (int shift : {-5, -1, 1, 2, 6}) {
            // AnalyseCount must not change across Moved, so a move reuses the analysis it is given
            // and does not read the text again.
            const unsigned long before = song::AnalyseCount();
            const song::HeldSong moved = song::Moved(original, shift);
            EXPECT_EQ(song::AnalyseCount(), before) << "a move reads no text again";
            EXPECT_EQ(moved.Text(), song::Transpose(original, shift));
            // Reading the moved text afresh must give the same lines, kinds, label ends, chord
            // columns, notation and key as the moved analysis. This lets the moved analysis stand
            // in for a new reading.
            const song::AnalysedSong read = song::Analyse(moved.Text());
            ASSERT_EQ(moved.Analysed().lines.size(), read.lines.size());
            EXPECT_EQ(moved.Analysed().hNotation, read.hNotation);
            for (size_t i = 0; i < read.lines.size(); ++i) {
                const song::SongLine& a = moved.Analysed().lines[i];
                const song::SongLine& b = read.lines[i];
                EXPECT_EQ(a.body, b.body);
                EXPECT_EQ(a.kind, b.kind) << b.body;
                EXPECT_EQ(a.labelEnd, b.labelEnd) << b.body;
                std::vector<std::string> ca, cb;
                for (const chords::Token& t : a.Chords())
                    ca.push_back(std::to_string(t.column) + t.text);
                for (const chords::Token& t : b.Chords())
                    cb.push_back(std::to_string(t.column) + t.text);
                EXPECT_EQ(ca, cb) << b.body;
            }
            EXPECT_EQ(song::KeyOf(moved.Analysed()), song::KeyOf(moved.Text()));
        }
    }
    // The held text outlives copies of the song it was moved from.
    song::HeldSong kept;
    {
        const std::string text = "Am C\r\n";
        kept = song::Moved(song::Analyse(text), 2);
    }
    const song::HeldSong copy = kept;
    EXPECT_EQ(song::DistinctChords(copy.Analysed()), (std::vector<std::string>{"Bm", "D"}));
}

} // namespace
