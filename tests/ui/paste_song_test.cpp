// "Вставить песню": a song copied from a web page or a message becomes a song of the current group,
// through the song details dialog and the text window, as a song typed in does.
#include "dialogs_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTimer>

using PasteSong = DialogsFixture;

namespace {

// One group and one song whose text is a single chord line; the pasted song should come after it.
const std::vector<std::string> kGroups{"КИНО"};
const std::vector<SongRow> kSongs{{"КИНО", "ЗВЕЗДА", "Звезда", "Рок", "1989", "Am\r\n"}};

} // namespace

TEST_F(PasteSong, TheItemComesLastWithAFreeKeyAndWorksInAGroup)
{
    start(kGroups, kSongs, {});
    // The last item of the menu named N1 is the paste command.
    const QList<QAction*> items = form1->menuBar()->findChild<QMenu*>(QStringLiteral("N1"))->actions();
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.back()->objectName(), "NPasteSong");
    EXPECT_EQ(items.back()->text(), U("Вставить песню"));
    EXPECT_EQ(items.back()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+V")));
    // Disabled with no group entered, enabled once one is: a pasted song needs a group to go into.
    EXPECT_FALSE(items.back()->isEnabled());
    enter("КИНО");
    EXPECT_TRUE(items.back()->isEnabled());
}

TEST_F(PasteSong, TheClipboardsSongGoesThroughTheDetailsDialogAndTheTextWindow)
{
    start(kGroups, kSongs, {});
    enter("КИНО");
    // The clipboard takes ownership of the QMimeData, so it is not deleted here. HTML and plain
    // text carry the same song: a tab between the chords and a non-breaking space in the lyric.
    auto* html = new QMimeData;
    html->setHtml(U("<html><body><h1>Кино - Группа крови</h1><pre><b>Am</b>\t<b>C</b>\nТёплое&nbsp;место</pre></body></html>"));
    html->setText(U("Кино - Группа крови\nAm\tC\nТёплое место\n"));
    QGuiApplication::clipboard()->setMimeData(html);
    QString details, memo;
    // The body is handed over before the trigger below opens the details dialog; it runs once that
    // dialog is shown.
    whileShown(form3.get(), [&] {
        details = form3->XPGroupBox1->Caption() + "|" + form3->XPEdit1->text() + "|" + form3->ComboBox2->currentText();
        // Queued before the dialog's OK is clicked, so it runs once the text window opens next: it
        // takes the text, triggers N2 and closes that window.
        QTimer::singleShot(0, form2.get(), [&] {
            memo = form2->Memo1->toPlainText();
            form2->findChild<QAction*>(QStringLiteral("N2"))->trigger();
            form2->close();
        });
        click(form3->XPButton1);
    });
    form1->findChild<QAction*>(QStringLiteral("NPasteSong"))->trigger();
    EXPECT_EQ(details, U("Данные о новой песне|ГРУППА КРОВИ|Неизвестный альбом"));
    // The tab became spaces up to column 8 ("Am" and six spaces), and the non-breaking space
    // became a plain one.
    EXPECT_EQ(memo, U("Am      C\nТёплое место\n"));
    EXPECT_TRUE(prompts.messages.empty());
    finish();
    // The new row comes last in the songs file: upper-case title, the default album, genre and
    // year, and the text with CRLF line ends.
    EXPECT_EQ(songsFile().back(), "КИНО|ГРУППА КРОВИ|Неизвестный альбом|Неизвестно|0000|Am      C\r\nТёплое место\r\n");
}

TEST_F(PasteSong, AnEmptyClipboardIsSaidAndCharactersTheCodePageLacksAreAskedAbout)
{
    start(kGroups, kSongs, {});
    enter("КИНО");
    // Spaces and a line break alone count as no song text at all.
    QGuiApplication::clipboard()->setText(QStringLiteral("  \n"));
    expectNoWindow();
    form1->findChild<QAction*>(QStringLiteral("NPasteSong"))->trigger();
    QApplication::processEvents(); // the check runs here, not in a later test
    // The only prompt is the empty-clipboard message; expectNoWindow checks that no dialog opened.
    EXPECT_EQ(prompts.texts(), QStringList{U("В буфере обмена нет текста песни.")});

    QGuiApplication::clipboard()->setText(U("Björk - Jóga\n\nAm\nEmotional\n"));
    // The second choice of the question means going back, so no dialog opens.
    prompts.choiceAnswers.push_back(1); // back: nothing opens
    expectNoWindow();
    form1->findChild<QAction*>(QStringLiteral("NPasteSong"))->trigger();
    QApplication::processEvents();
    ASSERT_EQ(prompts.messages.size(), 2u);
    // The question lists the characters the code page lacks and the letters that would take their
    // place.
    EXPECT_EQ(prompts.messages[1].text,
              U("Символы «ö, ó» нельзя сохранить в каталоге. Заменить их похожими (o, o) или вернуться к правке?"));
}
