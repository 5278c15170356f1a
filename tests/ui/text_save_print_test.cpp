/*
 * Drives Save As and Print of the song text window through scripted prompts. Saving must write the
 * memo as shown, in code page 1251, to a name forced to end in .txt. A failed save is reported and
 * leaves any older file whole. Printing goes through PdfPrompts, so each print lands in a PDF
 * file. The drawn lines are read back from LastPrintout, and the pages are counted in the file.
 */
#include "text_fixture.h"

#include "ui/text/memo_lines.h"
#include "ui/text/print_channel.h"
#include "ui/text/printout.h"

#include <QFile>
#include <QPrinter>
#include <QTextBlock>
#include <QTextLayout>

#include <filesystem>

#include <signal.h>
#include <sys/resource.h>

namespace {

// Counts page objects in the PDF bytes. Every "/Type /Page" match counts except those continuing
// into "/Type /Pages", the page-tree node, which find also matches because it shares the prefix.
int pdfPages(const std::string& pdf)
{
    int pages = 0;
    for (size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
        if (pdf.compare(at, 12, "/Type /Pages") != 0)
            ++pages;
    return pages;
}

// The drawn lines' texts in drawing order, for comparing with whole expected printouts.
QStringList texts(const std::vector<ui::PrintedLine>& drawn)
{
    QStringList out;
    for (const ui::PrintedLine& l : drawn)
        out << l.text;
    return out;
}

} // namespace

using TextSave = TextWindowFixture;

TEST_F(TextSave, SaveAsWritesTheMemoAsShownInCodePage1251)
{
    start({{"Кино", "Звезда", "", "", "1989", "Am  C\r\nНебо ё\r\n"}});
    struct Case { const char* typed; const char* file; };
    // Maps the typed name to the file written. Any other last suffix is swapped for .txt, and a
    // dot in a folder name is not taken as a suffix.
    const Case cases[] = {
        {"out", "out.txt"},
        {"out.doc", "out.txt"},
        {"out.txt", "out.txt"},
        {"my.song.text", "my.song.txt"},
        {"sub.d/песня", "sub.d/песня.txt"},
    };
    std::filesystem::create_directories(dir.dir() + "sub.d");
    openStored("Звезда", [&] {
        for (const Case& c : cases) {
            // Each save consumes one queued dialog answer.
            prompts.fileAnswers.push_back(QString::fromStdString(dir.dir()) + U(c.typed));
            trigger("N6");
            EXPECT_EQ(TempDir::read(dir.file(c.file)), cp("Am  C\r\nНебо ё\r\n")) << c.typed;
        }
        ASSERT_EQ(prompts.fileDialogs.size(), std::size(cases));
        EXPECT_EQ(prompts.fileDialogs[0].fileName, U("Кино-Звезда.txt"));
        EXPECT_EQ(prompts.fileDialogs[0].filter, U("Текстовые файлы|*.txt"));
        EXPECT_EQ(prompts.fileDialogs[0].initialDir, QString::fromStdString(appDir));

        // Unapplied edits, saved as shown: no final line break added; the old file replaced.
        QTest::keyClick(form2->Memo1, Qt::Key_E, Qt::ControlModifier);
        QTest::keyClick(form2->Memo1, Qt::Key_End, Qt::ControlModifier);
        type(U("«Кода»\tнет"));
        prompts.fileAnswers.push_back(QString::fromStdString(dir.file("out")));
        QTest::keyClick(form2->Memo1, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(TempDir::read(dir.file("out.txt")), cp("Am  C\r\nНебо ё\r\n«Кода»\tнет"));

        // Cancelled dialog, empty name: nothing written.
        prompts.fileAnswers.push_back(std::nullopt);
        prompts.fileAnswers.push_back(QString());
        trigger("N6");
        trigger("N6");
        EXPECT_TRUE(prompts.messages.empty());
        EXPECT_EQ(form2->Memo1->isReadOnly(), false);
        // Cancelling the edit leaves the stored text as it was, which is checked after closing.
        trigger("N3");
        form2->close();
    });
    EXPECT_EQ(stored("Звезда"), cp("Am  C\r\nНебо ё\r\n"));
}

TEST_F(TextSave, ASlashInTheTitleIsNoFolderInTheProposedName)
{
    start({{"Кино", "День/Ночь", "", "", "1989", "Am\r\n"}});
    openStored("День/Ночь", [&] {
        prompts.fileAnswers.push_back(std::nullopt);
        trigger("N6");
        form2->close();
    });
    ASSERT_EQ(prompts.fileDialogs.size(), 1u);
    // The slash in the title becomes an underscore, so the proposed name stays a single file.
    EXPECT_EQ(prompts.fileDialogs[0].fileName, U("Кино-День_Ночь.txt"));
}

TEST_F(TextSave, AnUnwritableNameIsReportedAndTheWindowStaysAsItWas)
{
    start({{"Кино", "Звезда", "", "", "1989", "Am\r\n"}});
    openStored("Звезда", [&] {
        trigger("N1");
        type("Dm ");
        // The folder "missing" does not exist, so the write fails; the error names the path with
        // .txt added.
        prompts.fileAnswers.push_back(QString::fromStdString(dir.file("missing/song")));
        trigger("N6");
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Error);
        EXPECT_TRUE(prompts.messages[0].text.contains(QString::fromStdString(dir.file("missing/song.txt"))))
            << prompts.messages[0].text.toStdString();
        EXPECT_FALSE(form2->Memo1->isReadOnly());
        EXPECT_EQ(memoText(), "Dm Am\n");
        EXPECT_TRUE(form2->isVisible());
        trigger("N3");
        form2->close();
    });
    // The failed save must not have created the folder.
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

TEST_F(TextSave, AWriteThatFailsMidwayLeavesTheOldFileWhole)
{
    std::string text;
    // 200 lines of 11 bytes give 2200 bytes, far over the 100-byte limit set below.
    for (int i = 0; i < 200; ++i)
        text += "Am C Dm G\r\n";
    start({{"Кино", "Звезда", "", "", "1989", text}});
    const std::string old = cp("старый текст\r\n");
    TempDir::write(dir.file("song.txt"), old);
    openStored("Звезда", [&] {
        // Files may grow to 100 bytes only: the write runs out of room part of the way through.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // SIGXFSZ is ignored so that passing the size limit makes the write fail with an error
        // instead of ending the test process.
        const auto previous = signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        small.rlim_cur = 100;
        setrlimit(RLIMIT_FSIZE, &small);
        prompts.fileAnswers.push_back(QString::fromStdString(dir.file("song")));
        trigger("N6");
        // The limit and the signal handler are restored before closing, so later writes in the
        // test run are not limited.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);
        form2->close();
    });
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(prompts.messages[0].text, U("Не удалось записать файл \"%1\".").arg(QString::fromStdString(dir.file("song.txt"))));
    EXPECT_EQ(TempDir::read(dir.file("song.txt")), old);
    // No half-written copy is left beside it either.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.dir()))
        ++files;
    EXPECT_EQ(files, 2) << "song.txt and the catalogue folder";
}

// Prints into pdfFile: PdfPrompts reads pdfPath only when printing, so setting it after startWith
// is enough.
class TextPrint : public TextWindowFixture {
protected:
    PdfPrompts pdf;
    std::string pdfFile;

    void startPrinting(const std::vector<SongRow>& songs)
    {
        startWith(pdf, songs);
        pdfFile = dir.file("out.pdf");
        pdf.pdfPath = QString::fromStdString(pdfFile);
    }
};

TEST_F(TextPrint, HeaderSixPointsLargerThenTheLinesAsTheMemoShowsThem)
{
    // The first song keeps a double space, an empty line and no final break. The second has an
    // empty text and is printed further down.
    startPrinting({{"Кино", "Звезда", "", "", "1989", "Am  C\r\n\r\nНебо"}, {"Кино", "Пусто", "", "", "", ""}});
    openStored("Звезда", [&] {
        pdf.printAnswers.push_back(true);
        QTest::keyClick(form2->Memo1, Qt::Key_P, Qt::ControlModifier);
        form2->close();
    });
    EXPECT_TRUE(pdf.messages.empty());
    EXPECT_EQ(pdf.docNames, QStringList({U("Кино-Звезда")}));
    const std::vector<ui::PrintedLine>& drawn = form2->LastPrintout();
    EXPECT_EQ(texts(drawn), QStringList({U("Группа/Исполнитель: Кино"), U("Название песни: Звезда"), " ", "Am  C", "",
                                         U("Небо")}));
    ASSERT_EQ(drawn.size(), 6u);
    for (size_t i = 0; i < drawn.size(); ++i) {
        // Header lines are drawn at the memo's size plus six, 10 + 6 = 16; the song lines use the
        // memo's 10.
        EXPECT_EQ(drawn[i].font.pointSize(), i < 3 ? 16 : 10) << i;
        EXPECT_EQ(drawn[i].font.family(), form2->MemoFont().family());
        EXPECT_EQ(drawn[i].page, 1);
    }
    const std::string file = TempDir::read(pdfFile);
    EXPECT_EQ(file.substr(0, 5), "%PDF-");
    // Six short lines fit on one page, so exactly one page object is expected.
    EXPECT_EQ(pdfPages(file), 1);

    // An empty text: the header and the space line only.
    std::filesystem::remove(pdfFile);
    openStored("Пусто", [&] {
        pdf.printAnswers.push_back(true);
        // The print tool button prints just as the menu item does.
        click("ToolButton7");
        form2->close();
    });
    EXPECT_EQ(texts(form2->LastPrintout()), QStringList({U("Группа/Исполнитель: Кино"), U("Название песни: Пусто"), " "}));
    EXPECT_TRUE(std::filesystem::exists(pdfFile));
}

TEST_F(TextPrint, WrappedLinesPrintAsShownLongLinesContinueAndPagesFollow)
{
    QString words;
    // Numbered words are added until the text reaches 200 characters, long enough to wrap in the
    // memo.
    for (int i = 0; words.size() < 200; ++i)
        words += U("слово%1 ").arg(i);
    words = words.trimmed();
    const QString unbroken(300, QLatin1Char('x'));
    std::string many;
    for (int i = 0; i < 150; ++i)
        many += "line " + std::to_string(i) + "\r\n";
    startPrinting({{"Кино", "Длинная", "", "", "", words.toStdString() + "\r\n" + unbroken.toStdString() + "\r\n"},
                   {"Кино", "Много", "", "", "", many}});
    QStringList shownPieces;
    openStored("Длинная", [&] {
        trigger("N9");
        // Processing events lets the memo lay out the wrapped block before its line pieces are
        // read.
        QApplication::processEvents();
        const QTextBlock first = form2->Memo1->document()->firstBlock();
        for (int i = 0; i < first.layout()->lineCount(); ++i)
            shownPieces << words.mid(first.layout()->lineAt(i).textStart(), first.layout()->lineAt(i).textLength());
        pdf.printAnswers.push_back(true);
        // Printing happens while wrap is on; the second N9 switches it off again.
        trigger("N7");
        trigger("N9");
        form2->close();
    });
    ASSERT_GT(shownPieces.size(), 1);
    EXPECT_EQ(shownPieces.join(QString()), words);
    // The first three printed lines are the header and are dropped here.
    const QStringList printed = texts(form2->LastPrintout()).mid(3);
    ASSERT_GE(printed.size(), shownPieces.size());
    EXPECT_EQ(printed.mid(0, shownPieces.size()), shownPieces);
    // The unbroken line is wider than the paper: it continues on the following printed lines.
    const QStringList rest = printed.mid(shownPieces.size());
    EXPECT_GT(rest.size(), 1);
    EXPECT_EQ(rest.join(QString()), unbroken);

    std::filesystem::remove(pdfFile);
    openStored("Много", [&] {
        pdf.printAnswers.push_back(true);
        trigger("N7");
        form2->close();
    });
    const std::vector<ui::PrintedLine>& drawn = form2->LastPrintout();
    // 150 song lines plus 3 header lines give 153 drawn lines, more than one page holds.
    ASSERT_EQ(drawn.size(), 153u);
    EXPECT_EQ(drawn.back().text, "line 149");
    EXPECT_GT(drawn.back().page, 1);
    for (size_t i = 1; i < drawn.size(); ++i)
        EXPECT_LE(drawn[i - 1].page, drawn[i].page);
    // The last line's page number must equal the count of page objects in the PDF.
    EXPECT_EQ(pdfPages(TempDir::read(pdfFile)), drawn.back().page);
}

TEST_F(TextPrint, CancelledDialogPrintsNothingAndAnOutputErrorIsReported)
{
    startPrinting({{"Кино", "Звезда", "", "", "", "Am\r\n"}});
    openStored("Звезда", [&] {
        // A false answer stands for a cancelled print dialog.
        pdf.printAnswers.push_back(false);
        trigger("N7");
        EXPECT_FALSE(std::filesystem::exists(pdfFile));
        EXPECT_TRUE(pdf.messages.empty());

        // Output into a missing folder makes printing fail after the dialog was accepted.
        pdf.pdfPath = QString::fromStdString(dir.file("missing/out.pdf"));
        pdf.printAnswers.push_back(true);
        trigger("N7");
        ASSERT_EQ(pdf.messages.size(), 1u);
        EXPECT_EQ(pdf.messages[0].text, U("Ошибка печати текста."));
        EXPECT_EQ(pdf.messages[0].kind, ui::MessageKind::Error);
        EXPECT_TRUE(form2->isVisible());
        EXPECT_EQ(memoText(), "Am\n");
        form2->close();
    });
}

TEST(TextPrintout, EmptyGroupAndTitleStillPrintTheLabels)
{
    TempDir dir;
    // PrintOut is called directly on a channel, without the text window, with an empty group and
    // title.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.file("p.pdf")));
    ui::PrintChannel channel(printer);
    QFont font(U("Courier New"));
    font.setPointSize(12);
    ASSERT_TRUE(ui::PrintOut(channel, {U("a")}, font, {}, {}));
    EXPECT_EQ(texts(channel.Drawn()), QStringList({U("Группа/Исполнитель: "), U("Название песни: "), " ", "a"}));
    // For a 12-point font the header is 12 + 6 = 18 points.
    EXPECT_EQ(channel.Drawn().front().font.pointSize(), 18);
    // PrintOut closes the channel when it is done.
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_EQ(TempDir::read(dir.file("p.pdf")).substr(0, 5), "%PDF-");
}
