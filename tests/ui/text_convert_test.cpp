#include "text_fixture.h"

#include "ui/text/code_page.h"
#include "ui/text/memo_lines.h"

#include <QSignalSpy>
#include <QTextDocument>

#include <iconv.h>

namespace {

std::string allBytes(int from, int to)
{
    std::string s;
    for (int b = from; b <= to; ++b)
        s += static_cast<char>(b);
    return s;
}

// The system's own code page tables, as an outside reference for the letters.
std::string iconvert(const char* to, const char* from, const std::string& in)
{
    iconv_t cd = iconv_open(to, from);
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::string src = in;
    std::string out(in.size() * 4, '\0');
    char* inp = src.data();
    char* outp = out.data();
    size_t inLeft = src.size(), outLeft = out.size();
    iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

TEST(TextConversion, LettersMoveBetweenTheCodePagesAndNothingElseChanges)
{
    const std::string letters = allBytes(0xC0, 0xFF); // А to я in 1251
    EXPECT_EQ(ui::WindowsToDos(letters), iconvert("CP866", "CP1251", letters));
    EXPECT_EQ(ui::DosToWindows(ui::WindowsToDos(letters)), letters);

    const std::string ascii = allBytes(0x00, 0x7F);
    EXPECT_EQ(ui::WindowsToDos(ascii), ascii);
    EXPECT_EQ(ui::DosToWindows(ascii), ascii);

    // ё and Ё are in neither range; the 0x80-0xAF bytes (Ё, «, —) become А to п on the way back.
    const std::string high = allBytes(0x80, 0xBF);
    EXPECT_EQ(ui::WindowsToDos(high), high);
    EXPECT_EQ(ui::DosToWindows(ui::WindowsToDos(high)), allBytes(0xC0, 0xEF) + allBytes(0xB0, 0xBF));
    EXPECT_EQ(ui::DosToWindows(cp("ё")), cp("ё"));

    // Blind to the text's code page: DOS to Windows on a Windows text, Windows to DOS twice.
    EXPECT_EQ(ui::DosToWindows(cp("абвгдежзийклмноп")), cp("рстуфхцчшщъыьэюя"));
    EXPECT_EQ(ui::WindowsToDos(ui::WindowsToDos(cp("р"))), std::string("\xA0"));
    EXPECT_EQ(ui::DosToWindows(allBytes(0xB0, 0xDF) + "\xF0\xF1"), allBytes(0xB0, 0xDF) + "\xF0\xF1");
}

TEST(TextConversion, TheMemoChangesInOneBulkUpdateLineForLine)
{
    QPlainTextEdit memo;
    memo.setPlainText(U("Am Привет, мир!\n\n«Ёлка» — 2\nя\n"));
    QSignalSpy changes(memo.document(), &QTextDocument::contentsChange);
    ui::ConvertMemo(memo, &ui::WindowsToDos);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(memo.document()->blockCount(), 5);
    EXPECT_EQ(ui::FromQ(ui::MemoText(memo)), ui::WindowsToDos(cp("Am Привет, мир!\r\n\r\n«Ёлка» — 2\r\nя\r\n")));
    ui::ConvertMemo(memo, &ui::DosToWindows);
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
        EXPECT_EQ(stored("Звезда"), ui::WindowsToDos(cp("Am Небо\r\n")));

        trigger("N1");
        type(U("Dm "));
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
    EXPECT_EQ(stored("ТРАВА"), ui::WindowsToDos(cp("Ом\r\n")));
    EXPECT_EQ(form1->SongCount(), 1);
}
