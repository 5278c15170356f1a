// The song text window's chords menu: what a transposition shows, stores, saves and prints.

#include "text_fixture.h"

#include "ui/text/code_page.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>

namespace {

// The chord spacing is checked after moves: G#m is one character longer than Am, so one space
// fewer keeps the second chord in its column.
const char* kSong = "Am        C\r\nЖили-были\r\n";
// U+2212, the minus sign the shift panel uses for a shift down.
const QString kMinus(QChar(0x2212));

class TextChords : public TextWindowFixture {
public:
    // Prompts used instead of the fixture's own by startWithPdf.
    PdfPrompts pdf;

    // The fixture's start, with prompts that print to a file.
    void startWithPdf(const std::vector<SongRow>& songs)
    {
        startWith(pdf, songs);
        // Set after startWith, and prints go to this path.
        pdf.pdfPath = QString::fromStdString(dir.file("out.pdf"));
    }

    // The keys, pressed while the memo has the focus.
    void up(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(form2->Memo1, Qt::Key_Up, Qt::ControlModifier);
    }
    void down(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(form2->Memo1, Qt::Key_Down, Qt::ControlModifier);
    }
    void original() { QTest::keyClick(form2->Memo1, Qt::Key_0, Qt::ControlModifier); }
    // Panel 3, the fourth, shows the shift and is empty when there is none.
    QString shiftPanel() const { return form2->StatusBar1->Panel(3)->text(); }
};

// Keeps only the text of each printed line.
QStringList printedTexts(const std::vector<ui::PrintedLine>& drawn)
{
    QStringList out;
    for (const ui::PrintedLine& l : drawn)
        out << l.text;
    return out;
}

} // namespace

TEST_F(TextChords, ThirdMenuWithItsKeysAndAFourthStatusPanel)
{
    start({});
    ui::TForm2& w = *form2;
    QStringList menus;
    for (QAction* a : w.MainMenu1->actions())
        menus << a->text();
    ASSERT_GE(menus.size(), 3);
    EXPECT_EQ(menus.mid(0, 3), QStringList({U("Деиствие"), U("Шрифт"), U("Аккорды")}));

    QStringList items;
    // Each entry is object name, text and shortcut joined by colons, so a separator yields "::".
    for (QAction* a : w.MainMenu1->actions()[2]->menu()->actions())
        items << a->objectName() + ":" + a->text() + ":" + a->shortcut().toString(QKeySequence::PortableText);
    EXPECT_EQ(items, QStringList({U("ChordsUp1:Выше на полтона:Ctrl+Up"), U("ChordsDown1:Ниже на полтона:Ctrl+Down"),
                                  U("ChordsOriginal1:Исходная тональность:Ctrl+0"), "::",
                                  U("ChordsPlay1:Исполнение:F5")}));

    ASSERT_EQ(w.StatusBar1->PanelCount(), 4);
    EXPECT_EQ(w.StatusBar1->Panel(2)->text(), "");
    EXPECT_EQ(w.StatusBar1->Panel(3)->text(), "");
    // The panels' positions are compared only after the window has been shown.
    w.show();
    EXPECT_GT(w.StatusBar1->Panel(3)->x(), w.StatusBar1->Panel(2)->x());
    w.hide();
}

TEST_F(TextChords, ViewStateShowsTheShiftSavesAndPrintsItAndStoresNothing)
{
    startWithPdf({{"Кино", "Звезда", "", "", "1989", kSong}});
    openStored("Звезда", [&] {
        // Two semitones up: Am becomes Bm and C becomes D.
        up(2);
        EXPECT_EQ(memoText(), U("Bm        D\nЖили-были\n"));
        EXPECT_EQ(shiftPanel(), U("Тон: +2"));
        EXPECT_TRUE(form2->Memo1->isReadOnly());

        // Given without an extension; the save adds ".txt" and writes CRLF line ends in the
        // catalogue code page.
        pdf.fileAnswers.push_back(QString::fromStdString(dir.file("song")));
        trigger("N6");
        EXPECT_EQ(TempDir::read(dir.file("song.txt")), cp("Bm        D\r\nЖили-были\r\n"));
        pdf.printAnswers.push_back(true);
        trigger("N7");
        // The first three printed lines come before the song's own lines and are skipped.
        EXPECT_EQ(printedTexts(form2->LastPrintout()).mid(3), QStringList({"Bm        D", U("Жили-были")}));

        // Always the original moved by the total shift, never a move of a move.
        down(3);
        EXPECT_EQ(memoText(), U("G#m       B\nЖили-были\n"));
        EXPECT_EQ(shiftPanel(), U("Тон: ") + kMinus + "1");
        original();
        EXPECT_EQ(memoText(), U("Am        C\nЖили-были\n"));
        EXPECT_EQ(shiftPanel(), "");
        // Eleven up and then one more makes twelve, a whole octave, which shows the original with
        // no shift.
        up(11);
        EXPECT_EQ(shiftPanel(), U("Тон: +11"));
        up();
        EXPECT_EQ(memoText(), U("Am        C\nЖили-были\n"));
        EXPECT_EQ(shiftPanel(), "");

        form2->ChordsDown1->trigger();
        EXPECT_EQ(memoText(), U("G#m       B\nЖили-были\n"));
        form2->close();
    });
    EXPECT_TRUE(pdf.messages.empty()) << pdf.texts().join("|").toStdString();
    // The saving, printing and moves in view state left the stored text unchanged.
    EXPECT_EQ(stored("Звезда"), cp(kSong));

    // Closing forgot the shift.
    openStored("Звезда", [&] {
        EXPECT_EQ(memoText(), U("Am        C\nЖили-были\n"));
        EXPECT_EQ(shiftPanel(), "");
        form2->close();
    });
}

TEST_F(TextChords, InEditStateATranspositionIsAnEditOfTheMemo)
{
    struct Case {
        const char* name;
        bool movedInView;                          // moved before entering edit state
        std::function<void(TextChords&)> finish;
        std::optional<ui::Answer> question;        // the close question's answer, or no question
        const char* expected;
    };
    // One semitone up, written with flats: Am becomes Bbm and C becomes Db.
    const char* moved = "Bbm       Db\r\nЖили-были\r\n";
    // A close with the memo back at the original text asks nothing, as in the last case.
    const Case cases[] = {
        {"applied", false, [](TextChords& t) { t.trigger("N2"); t.form2->close(); }, std::nullopt, moved},
        {"cancelled", false, [](TextChords& t) { t.trigger("N3"); t.form2->close(); }, std::nullopt, kSong},
        {"closed, OK", false, [](TextChords& t) { t.form2->close(); }, ui::Answer::Ok, moved},
        {"closed, Cancel", false, [](TextChords& t) { t.form2->close(); }, ui::Answer::Cancel, kSong},
        {"moved in view, then edited and closed, OK", true, [](TextChords& t) { t.form2->close(); }, ui::Answer::Ok,
         moved},
        {"moved back before closing", false, [](TextChords& t) { t.down(); t.form2->close(); }, std::nullopt, kSong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start({{"Кино", "Звезда", "", "", "1989", kSong}}, c.name);
        if (c.question)
            prompts.answers.push_back(*c.question);
        openStored("Звезда", [&] {
            // A shift made in view state carries into edit state, so both ways end at +1.
            if (c.movedInView)
                up();
            QTest::keyClick(form2->Memo1, Qt::Key_E, Qt::ControlModifier);
            ASSERT_FALSE(form2->Memo1->isReadOnly());
            if (!c.movedInView)
                up();
            EXPECT_EQ(memoText(), U("Bbm       Db\nЖили-были\n"));
            EXPECT_EQ(shiftPanel(), U("Тон: +1"));
            c.finish(*this);
        });
        // One message is expected exactly when the case expects a close question.
        EXPECT_EQ(prompts.messages.size(), c.question ? 1u : 0u);
        EXPECT_EQ(stored("Звезда"), cp(c.expected));
        // Stored or dropped, the window shows no shift any more.
        EXPECT_EQ(shiftPanel(), "");
    }
}

TEST_F(TextChords, TypedTextIsKeptAndCharactersOutsideTheCodePageSurvive)
{
    start({{"Кино", "Звезда", "", "", "1989", kSong}});
    openStored("Звезда", [&] {
        trigger("N1");
        // The typed chord goes in front of the first line, and the note in front of the second.
        type("Em ");
        QTest::keyClick(form2->Memo1, Qt::Key_Down);
        QTest::keyClick(form2->Memo1, Qt::Key_Home);
        type(U("♪ "));
        up();
        // Typed chords move with the rest (Em becomes Fm), while the note character is kept.
        EXPECT_EQ(memoText(), U("Fm Bbm       Db\n♪ Жили-были\n"));
        // Typing after a move starts from what is shown.
        QTest::keyClick(form2->Memo1, Qt::Key_End, Qt::ControlModifier);
        // The G is typed at the end after the move, so one step down makes it F#, while the rest
        // returns to the original and the panel shows no shift.
        type("G");
        down();
        EXPECT_EQ(memoText(), U("Em Am        C\n♪ Жили-были\nF#"));
        EXPECT_EQ(shiftPanel(), "");
        // One undo step takes the move back.
        QTest::keyClick(form2->Memo1, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(memoText(), U("Fm Bbm       Db\n♪ Жили-были\nG"));
        trigger("N3");
        form2->close();
    });
    EXPECT_EQ(stored("Звезда"), cp(kSong));
}

TEST_F(TextChords, MovesAppliedOneAfterAnotherAddUpAndPastedSharpsAreChords)
{
    start({{"Кино", "Звезда", "", "", "1989", "Hm   G    D    A\r\nЖили-были\r\n"},
           {"Кино", "Знак", "", "", "1989", "Жили-были\r\n"}});
    // Up a semitone, applied, twice: the song keeps writing H, and B there is B flat.
    for (const char* expected : {"Cm   Ab   Eb   B\r\nЖили-были\r\n", "C#m  A    E    H\r\nЖили-были\r\n"}) {
        openStored("Звезда", [&] {
            trigger("N1");
            up();
            trigger("N2");
            form2->close();
        });
        EXPECT_EQ(stored("Звезда"), cp(expected));
    }

    // Pasted ♯ signs are stored as '#' and read as chords: moved up, F#m becomes Gm and C#7
    // becomes D7 on both pasted lines.
    QApplication::clipboard()->setText(U("F♯m  C♯7\n"));
    openStored("Знак", [&] {
        trigger("N1");
        form2->Memo1->paste();
        trigger("N2");
        form2->close();
    });
    EXPECT_EQ(stored("Знак"), cp("F#m  C#7\r\nЖили-были\r\n"));
    openStored("Знак", [&] {
        trigger("N1");
        QTest::keyClick(form2->Memo1, Qt::Key_Home, Qt::ControlModifier);
        form2->Memo1->paste();
        up();
        EXPECT_EQ(memoText(), U("Gm   D7\nGm   D7\nЖили-были\n"));
        trigger("N3");
        form2->close();
    });
}

TEST_F(TextChords, AConversionInViewStateStoresTheTextUnmoved)
{
    start({{"Кино", "Звезда", "", "", "1989", "Am  C\r\nНебо\r\n"}});
    openStored("Звезда", [&] {
        up();
        // The conversion in view state stores the converted original with its chords unmoved and
        // clears the shift.
        trigger("WindowsDOS1");
        EXPECT_EQ(shiftPanel(), "");
        form2->close();
    });
    // Only the text line goes through the conversion, and the chord line is stored as it was.
    EXPECT_EQ(stored("Звезда"), "Am  C\r\n" + song::WindowsToDos(cp("Небо")) + "\r\n");
}
