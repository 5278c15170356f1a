/*
 * Checks that converting the memo between code pages makes one document change and keeps its
 * lines. Also checks that the window's conversion commands store the result at once, carrying any
 * pending edit and ending new-song mode.
 */
#include "text_fixture.h"

#include "song/codepage.h"
#include "ui/text/code_page.h"
#include "ui/text/memo_lines.h"

#include <QSignalSpy>
#include <QTextDocument>


TEST(TextConversion, TheMemoChangesInOneBulkUpdateLineForLine)
{
    QPlainTextEdit memo;
    memo.setPlainText(U("Am Привет, мир!\n\n«Ёлка» — 2\nя\n"));
    // Counting contentsChange shows the whole conversion arrives as a single edit, not one edit
    // per line.
    QSignalSpy changes(memo.document(), &QTextDocument::contentsChange);
    ui::ConvertMemo(memo, &song::WindowsToDos);
    EXPECT_EQ(changes.count(), 1);
    // Four lines plus the empty block after the final break make five blocks.
    EXPECT_EQ(memo.document()->blockCount(), 5);
    EXPECT_EQ(ui::FromQ(ui::MemoText(memo)), song::WindowsToDos(cp("Am Привет, мир!\r\n\r\n«Ёлка» — 2\r\nя\r\n")));
    ui::ConvertMemo(memo, &song::DosToWindows);
    // « is 0xAB, Ё is 0xA8, — is 0x97: all three come back as letters; » (0xBB) stays.
    EXPECT_EQ(ui::MemoText(memo), U("Am Привет, мир!\r\n\r\nлилка» Ч 2\r\nя\r\n"));
}

using TextWindowConvert = TextWindowFixture;

TEST_F(TextWindowConvert, AConversionStoresAtOnceTogetherWithThePendingEdit)
{
    start({{"Кино", "Звезда", "", "", "1989", "Am Небо\r\n"}});
    openStored("Звезда", [&] {
        trigger("WindowsDOS1");
        EXPECT_TRUE(form2->Memo1->isReadOnly());
        EXPECT_EQ(stored("Звезда"), song::WindowsToDos(cp("Am Небо\r\n")));

        trigger("N1");
        type(U("Dm "));
        // Converting back while editing keeps the typed prefix, stores it and returns the memo to
        // read-only.
        trigger("DOSWindows1");
        EXPECT_TRUE(form2->Memo1->isReadOnly());
        EXPECT_TRUE(form2->N1->isEnabled());
        EXPECT_EQ(memoText(), U("Dm Am Небо\n"));
        form2->close();
    });
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(stored("Звезда"), cp("Dm Am Небо\r\n"));
}

TEST_F(TextWindowConvert, AConversionOfANewSongStoresItOnce)
{
    start({});
    openNew("ТРАВА", [&] {
        type(U("Ом"));
        trigger("WindowsDOS1");
        EXPECT_FALSE(form2->NewSongMode);
        form2->close();
    });
    EXPECT_EQ(stored("ТРАВА"), song::WindowsToDos(cp("Ом\r\n")));
    // One stored record, not two.
    EXPECT_EQ(form1->SongCount(), 1);
}
