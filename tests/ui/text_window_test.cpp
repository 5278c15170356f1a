/*
 * Checks the song text window's layout and its two states, view and edit, as seen through menus,
 * tool buttons, keys and the status bar. Covers how a stored song shows and resizes, and when
 * closing asks to save and what each answer stores. Also covers how apply and cancel treat stored
 * and new songs and the song count, plus word wrap, the font dialog and a failing table. Each case
 * shows the window modally over a catalogue built by the fixture.
 */
#include "text_fixture.h"

#include <QFontInfo>
#include <QMenu>
#include <QMenuBar>

using TextWindow = TextWindowFixture;

namespace {

// What a user sees of the two states at once.
std::string stateOf(const ui::TForm2& w)
{
    // Builds one string from the read-only flag, N1 and N2 enablement, N3 visibility and which of
    // tool buttons 2 to 4 are shown, so a state check is one comparison.
    std::string s;
    s += w.Memo1->isReadOnly() ? "readonly " : "writable ";
    s += w.N1->isEnabled() ? "N1+ " : "N1- ";
    s += w.N2->isEnabled() ? "N2+ " : "N2- ";
    s += w.N3->isVisible() ? "N3shown " : "N3hidden ";
    s += w.ToolButton2->isHidden() ? "" : "B2 ";
    s += w.ToolButton3->isHidden() ? "" : "B3 ";
    s += w.ToolButton4->isHidden() ? "" : "B4 ";
    return s;
}
// View state is a read-only memo, N1 enabled, N2 disabled, N3 hidden and only tool button 2 shown;
// kEdit is the reverse, with buttons 3 and 4.
const std::string kView = "readonly N1+ N2- N3hidden B2 ";
const std::string kEdit = "writable N1- N2+ N3shown B3 B4 ";

} // namespace

TEST_F(TextWindow, LaidOutWithItsMenusToolBarAndStatusBar)
{
    start({});
    ui::TForm2& w = *form2;
    QStringList menus;
    for (QAction* a : w.MainMenu1->actions())
        menus << a->text();
    // Menus added later come after these.
    EXPECT_EQ(menus.mid(0, 2), QStringList({U("Деиствие"), U("Шрифт")}));

    struct Item { const char* name; const char* caption; QKeySequence key; bool picture; };
    // Each entry gives the action's object name, caption, shortcut (empty when it has none) and
    // whether it carries an icon.
    const Item items[] = {
        {"N6", "Сохранить Как... (.txt)", QKeySequence("Ctrl+S"), true},
        {"N7", "Печать", QKeySequence("Ctrl+P"), true},
        {"N9", "Перенос по словам", {}, false},
        {"WindowsDOS1", "Windows->DOS", {}, false},
        {"DOSWindows1", "DOS->Windows", {}, false},
        {"N1", "Править", QKeySequence("Ctrl+E"), true},
        {"N2", "Применить", {}, true},
        {"N3", "Отмена", {}, true},
        {"N4", "Закрыть", QKeySequence(Qt::Key_Escape), true},
        {"N11", "Настройка", {}, true},
        {"N14", "Увеличить на \"1\"", {}, true},
        {"N15", "Уменьшить на \"1\"", {}, true},
    };
    for (const Item& i : items) {
        auto* a = w.findChild<QAction*>(QString::fromLatin1(i.name));
        ASSERT_NE(a, nullptr) << i.name;
        EXPECT_EQ(a->text(), U(i.caption)) << i.name;
        EXPECT_EQ(a->shortcut(), i.key) << i.name;
        EXPECT_EQ(!a->icon().isNull(), i.picture) << i.name;
    }
    EXPECT_EQ(w.N12->title(), U("Кодировка"));
    EXPECT_FALSE(w.N9->isChecked());

    QStringList order;
    // Lists the widgets among the toolbar's children in order; tool buttons add their tooltip,
    // other widgets give only their name.
    for (QObject* o : w.ToolBar1->children())
        if (auto* b = qobject_cast<QWidget*>(o))
            order << b->objectName() + (qobject_cast<QToolButton*>(b) ? ":" + b->toolTip() : QString());
    EXPECT_EQ(order, QStringList({"ToolButton1", U("ToolButton2:Править"), U("ToolButton3:Применить"),
                                  U("ToolButton4:Отмена"), "ToolButton5", U("ToolButton7:Печать"), "ToolButton8",
                                  U("ToolButton6:Закрыть")}));
    EXPECT_EQ(w.ToolButton2->size(), QSize(39, 38));

    // Panels added later come after these three.
    ASSERT_GE(w.StatusBar1->PanelCount(), 3);
    EXPECT_EQ(w.StatusBar1->Panel(0)->text(), U("Шрифт:"));
    EXPECT_EQ(w.StatusBar1->Panel(0)->width(), 60);
    EXPECT_EQ(w.StatusBar1->Panel(1)->text(), "10");
    EXPECT_EQ(w.StatusBar1->Panel(2)->text(), "");

    // Fixed pitch is accepted whether the font requests it or the resolved font reports it.
    EXPECT_TRUE(w.Memo1->font().fixedPitch() || QFontInfo(w.Memo1->font()).fixedPitch());
    EXPECT_EQ(w.Memo1->font().pixelSize(), 13);
    EXPECT_EQ(w.FontSize(), 10);
    EXPECT_EQ(w.Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(w.Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // The menu bar's height is subtracted, so the check holds whatever height the menu bar gets.
    EXPECT_EQ(w.height() - w.MainMenu1->sizeHint().height(), 438);
    EXPECT_EQ(w.width(), 647);
    EXPECT_EQ(stateOf(w), kView);
}

TEST_F(TextWindow, StoredSongOpensReadOnlyLineForLineAndPlusMinusSizeTheFont)
{
    start({{"Кино", "Звезда", "", "", "1989", "Am  C\r\nНебо\r\n\r\nконец"}});
    openStored("Звезда", [&] {
        EXPECT_EQ(form2->windowTitle(), U("Звезда"));
        EXPECT_EQ(stateOf(*form2), kView);
        EXPECT_FALSE(form2->NewSongMode);
        // Each stored line followed by a line break, the last one too.
        EXPECT_EQ(memoText(), U("Am  C\nНебо\n\nконец\n"));
        // Focus goes to the memo on opening, so the keys below reach it.
        EXPECT_TRUE(form2->Memo1->hasFocus());

        // In view state a typed letter leaves the text unchanged, while + and - resize the font
        // instead.
        type("X");
        EXPECT_EQ(memoText(), U("Am  C\nНебо\n\nконец\n"));
        // Thirty + presses from size 10 stop at 36, so the size has an upper bound there.
        for (int i = 0; i < 30; ++i)
            type("+");
        EXPECT_EQ(sizePanel(), "36");
        EXPECT_EQ(form2->Memo1->font().pixelSize(), 48);
        // Forty - presses stop at 4, and N15 cannot go below it either, while N14 steps up by one.
        for (int i = 0; i < 40; ++i)
            type("-");
        EXPECT_EQ(sizePanel(), "4");
        trigger("N14");
        EXPECT_EQ(sizePanel(), "5");
        trigger("N15");
        EXPECT_EQ(sizePanel(), "4");
        trigger("N15");
        EXPECT_EQ(sizePanel(), "4");
        EXPECT_EQ(memoText(), U("Am  C\nНебо\n\nконец\n"));

        // In edit state the keys are text and the menu items do nothing.
        QTest::keyClick(form2->Memo1, Qt::Key_E, Qt::ControlModifier);
        ASSERT_EQ(stateOf(*form2), kEdit);
        // In edit state + and - are inserted as text at the cursor, and N14 changes no size.
        type("+-");
        trigger("N14");
        EXPECT_EQ(sizePanel(), "4");
        EXPECT_EQ(memoText(), U("+-Am  C\nНебо\n\nконец\n"));
        // N3 throws away the typed text and returns to view state.
        trigger("N3");
        EXPECT_EQ(stateOf(*form2), kView);
        EXPECT_EQ(memoText(), U("Am  C\nНебо\n\nконец\n"));
        form2->close();
    });
    EXPECT_TRUE(prompts.messages.empty());
    // Closing from view state stores nothing, so the stored text keeps its missing final break
    // even though the memo shows one.
    EXPECT_EQ(stored("Звезда"), cp("Am  C\r\nНебо\r\n\r\nконец"));
}

TEST_F(TextWindow, TheCloseQuestionForEveryWayOfClosing)
{
    // The two stored texts differ only in the final break, which the memo always shows.
    const char* withBreak = "Am\r\nНебо\r\n";
    const char* withoutBreak = "Am\r\nНебо";
    struct Case {
        const char* name;
        const char* storedText;
        const char* typed;                 // typed at the start in edit state
        std::function<void(TextWindow&)> closeIt;
        std::optional<ui::Answer> answer;  // the question and its answer, or no question
        const char* expected;
    };
    auto closeBox = [](TextWindow& t) { t.form2->close(); };
    auto menu = [](TextWindow& t) { t.trigger("N4"); };
    auto esc = [](TextWindow& t) { QTest::keyClick(t.form2->Memo1, Qt::Key_Escape); };
    auto button = [](TextWindow& t) { t.click("ToolButton6"); };
    // What ending the session does: every window is asked to close, the modal one first.
    auto everyWindow = [](TextWindow&) { QApplication::closeAllWindows(); };
    // Without a final break the memo differs from the stored text even untouched, so closing from
    // edit state asks, and OK stores the break. With the break and nothing typed, no question is
    // asked.
    const Case cases[] = {
        {"unchanged", withBreak, "", closeBox, std::nullopt, withBreak},
        {"unchanged, no final break", withoutBreak, "", closeBox, ui::Answer::Cancel, withoutBreak},
        {"unchanged, no final break, OK", withoutBreak, "", closeBox, ui::Answer::Ok, withBreak},
        {"changed, Cancel", withBreak, "G ", closeBox, ui::Answer::Cancel, withBreak},
        {"changed, OK, close box", withBreak, "G ", closeBox, ui::Answer::Ok, "G Am\r\nНебо\r\n"},
        {"changed, OK, menu", withBreak, "G ", menu, ui::Answer::Ok, "G Am\r\nНебо\r\n"},
        {"changed, OK, Esc", withBreak, "G ", esc, ui::Answer::Ok, "G Am\r\nНебо\r\n"},
        {"changed, OK, tool button", withBreak, "G ", button, ui::Answer::Ok, "G Am\r\nНебо\r\n"},
        {"changed, Cancel, Esc", withBreak, "G ", esc, ui::Answer::Cancel, withBreak},
        {"changed, OK, every window closed", withBreak, "G ", everyWindow, ui::Answer::Ok, "G Am\r\nНебо\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own catalogue subfolder named after it, so stored results do not
        // carry over.
        start({{"Кино", "Звезда", "", "", "1989", c.storedText}}, c.name);
        if (c.answer)
            prompts.answers.push_back(*c.answer);
        bool stateSeen = false;
        // Records whether the window was still visible when the question came, that is, whether it
        // was asked before the window hides.
        prompts.onMessage = [&](const AskedMessage&) { stateSeen = form2->isVisible(); };
        openStored("Звезда", [&] {
            trigger("N1");
            type(U(c.typed));
            c.closeIt(*this);
        });
        EXPECT_FALSE(form2->isVisible());
        // Whatever the answer, the window is back in view state after closing.
        EXPECT_EQ(stateOf(*form2), kView);
        if (c.answer) {
            ASSERT_EQ(prompts.messages.size(), 1u);
            EXPECT_EQ(prompts.messages[0].text, U("Сохранить Изменения?"));
            EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Confirmation);
            EXPECT_EQ(prompts.messages[0].buttons, ui::MessageButtons::OkCancel);
            EXPECT_TRUE(stateSeen);
        } else {
            EXPECT_TRUE(prompts.messages.empty()) << prompts.texts().join("|").toStdString();
        }
        EXPECT_EQ(stored("Звезда"), cp(c.expected));
    }
}

TEST_F(TextWindow, ApplyStoresTheMemoLinesAndTheFileGetsThemAtProgramEnd)
{
    start({{"Кино", "Звезда", "", "", "1989", "Am\r\n"}, {"Кино", "Кукушка", "", "", "1990", "Dm\r\n"}});
    openStored("Кукушка", [&] {
        click("ToolButton2");
        EXPECT_EQ(stateOf(*form2), kEdit);
        // Ctrl+End reaches the empty line after the stored final break, so the typed text becomes
        // new lines.
        QTest::keyClick(form2->Memo1, Qt::Key_End, Qt::ControlModifier);
        type(U("Ещё"));
        // Shift+Return inserts a break inside the block, and it is still stored as its own
        // CRLF-ended line.
        QTest::keyClick(form2->Memo1, Qt::Key_Return, Qt::ShiftModifier);
        type(U("«конец»"));
        click("ToolButton3");
        EXPECT_EQ(stateOf(*form2), kView);
        EXPECT_TRUE(prompts.messages.empty());
        form2->close();
    });
    EXPECT_EQ(stored("Кукушка"), cp("Dm\r\nЕщё\r\n«конец»\r\n"));
    // The other song's record is untouched by this apply.
    EXPECT_EQ(stored("Звезда"), cp("Am\r\n"));
    // FormDestroy writes the catalogue to Soong.xml; ReadRows gives each song's fields joined by
    // '|'.
    form1->FormDestroy();
    EXPECT_EQ(ReadRows(appDir + "Soong.xml"),
              (std::vector<std::string>{"Кино|Звезда|||1989|Am\r\n", "Кино|Кукушка|||1990|Dm\r\nЕщё\r\n«конец»\r\n"}));
}

TEST_F(TextWindow, NewSongClosedUntypedIsDroppedWithoutAQuestion)
{
    start({{"Кино", "Звезда", "", "", "1989", "Am\r\n"}});
    const int before = form1->SongCount();
    // openNew leaves an inserted, unposted record, and closing with an empty memo cancels it
    // without asking.
    openNew("ГРУППА КРОВИ", [&] {
        EXPECT_TRUE(form2->NewSongMode);
        EXPECT_EQ(stateOf(*form2), kEdit);
        EXPECT_EQ(form2->windowTitle(), U("ГРУППА КРОВИ"));
        EXPECT_EQ(memoText(), "");
        form2->close();
    });
    EXPECT_TRUE(prompts.messages.empty());
    // The insert was cancelled, so the table is back to browsing and the song count and list are
    // unchanged.
    EXPECT_EQ(form1->ClientDataSet2.State(), store::DataSetState::Browse);
    EXPECT_EQ(stored("ГРУППА КРОВИ"), "<none>");
    EXPECT_EQ(form1->SongCount(), before);
    EXPECT_EQ(form1->ListBox1->Items(), QStringList({U("Звезда")}));
}

TEST_F(TextWindow, NewSongAppliedIsListedAndCountedOnceThenChangedBySecondApply)
{
    start({{"Кино", "Звезда", "", "", "1989", "Am\r\n"}});
    // Starting from 7 makes the single increment show as 8.
    form1->SetSongCount(7);
    openNew("АЛЮМИНИЕВЫЕ ОГУРЦЫ", [&] {
        type(U("Em"));
        // The first apply posts the new record, lists it and counts it once, and NewSongMode ends.
        trigger("N2");
        EXPECT_EQ(stateOf(*form2), kView);
        EXPECT_FALSE(form2->NewSongMode);
        EXPECT_EQ(form1->ListBox1->Items(), QStringList({U("АЛЮМИНИЕВЫЕ ОГУРЦЫ"), U("Звезда")}));
        EXPECT_EQ(form1->SongCount(), 8);

        trigger("N1");
        QTest::keyClick(form2->Memo1, Qt::Key_End);
        type(U(" Am"));
        // A second apply edits the now-stored record and must not count it again.
        trigger("N2");
        EXPECT_EQ(form1->SongCount(), 8);
        // Cancel now treats it as a stored song: the window stays open.
        trigger("N1");
        trigger("N3");
        EXPECT_TRUE(form2->isVisible());
        form2->close();
    });
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(form1->SongCount(), 8);
    EXPECT_EQ(stored("АЛЮМИНИЕВЫЕ ОГУРЦЫ"), cp("Em Am\r\n"));
    form1->FormDestroy();
    // The new song's year is the 1990 set by openNew.
    EXPECT_EQ(ReadRows(appDir + "Soong.xml"),
              (std::vector<std::string>{"Кино|Звезда|||1989|Am\r\n", "Кино|АЛЮМИНИЕВЫЕ ОГУРЦЫ|||1990|Em Am\r\n"}));
}

TEST_F(TextWindow, NewSongResolvedOnClose)
{
    for (const ui::Answer answer : {ui::Answer::Ok, ui::Answer::Cancel}) {
        // Each answer gets its own subfolder, so the Cancel run also starts from an empty
        // catalogue.
        start({}, answer == ui::Answer::Ok ? "ok" : "cancel");
        prompts.answers.push_back(answer);
        openNew("ТРАВА", [&] {
            type(U("C G"));
            QTest::keyClick(form2->Memo1, Qt::Key_Escape);
        });
        EXPECT_EQ(prompts.texts(), QStringList({U("Сохранить Изменения?")}));
        const bool ok = answer == ui::Answer::Ok;
        // OK stores the typed text with a final CRLF added; Cancel drops the unposted record, so
        // neither the count nor the list grows.
        EXPECT_EQ(stored("ТРАВА"), ok ? cp("C G\r\n") : "<none>");
        EXPECT_EQ(form1->SongCount(), ok ? 1 : 0);
        EXPECT_EQ(form1->ListBox1->Count(), ok ? 1 : 0);
    }
}

TEST_F(TextWindow, CancelDropsTheNewSongAndClosesTheWindow)
{
    // N3 and ToolButton4 both cancel, and for a new song that closes the window without a
    // question.
    for (const char* way : {"N3", "ToolButton4"}) {
        SCOPED_TRACE(way);
        // The catalogue is built only once; the first run leaves it with no songs, which the
        // second run's count check relies on.
        if (!form1)
            start({});
        openNew("ТРАВА", [&] {
            type(U("C G"));
            if (way[0] == 'N')
                trigger(way);
            else
                click(way);
            EXPECT_FALSE(form2->isVisible());
        });
        EXPECT_TRUE(prompts.messages.empty());
        EXPECT_EQ(stored("ТРАВА"), "<none>");
        EXPECT_EQ(form1->ClientDataSet2.State(), store::DataSetState::Browse);
        EXPECT_EQ(form1->SongCount(), 0);
    }
}

TEST_F(TextWindow, WordWrapAndTheFontDialog)
{
    start({{"Кино", "Звезда", "", "", "1989", "Am\r\n"}});
    openStored("Звезда", [&] {
        // N9 toggles wrapping, and the horizontal scroll bar is shown only while wrapping is off.
        trigger("N9");
        EXPECT_TRUE(form2->N9->isChecked());
        EXPECT_EQ(form2->Memo1->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_EQ(form2->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        trigger("N9");
        EXPECT_FALSE(form2->N9->isChecked());
        EXPECT_EQ(form2->Memo1->lineWrapMode(), QPlainTextEdit::NoWrap);
        EXPECT_EQ(form2->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        QFont big(U("Courier New"));
        big.setPointSize(40);
        big.setBold(true);
        // The queued answers are a 40-point bold font, then a cancelled dialog.
        prompts.fontAnswers.push_back(big);
        prompts.fontAnswers.push_back(std::nullopt);
        trigger("N11");
        EXPECT_EQ(sizePanel(), "40");
        EXPECT_TRUE(form2->Memo1->font().bold());
        trigger("N11"); // cancelled: nothing changes
        EXPECT_EQ(sizePanel(), "40");
        // At 40, above the 36 that + stops at, + leaves the size alone while - still lowers it by
        // one.
        type("+");
        EXPECT_EQ(sizePanel(), "40");
        type("-");
        EXPECT_EQ(sizePanel(), "39");
        EXPECT_TRUE(form2->Memo1->font().bold());

        // Works in edit state too.
        QFont small = big;
        small.setPointSize(2);
        prompts.fontAnswers.push_back(small);
        // The font dialog also works in edit state, where + and - are text.
        trigger("N1");
        trigger("N11");
        EXPECT_EQ(sizePanel(), "2");
        trigger("N3");
        form2->close();
    });
    // Kept for the next showing.
    openStored("Звезда", [&] {
        EXPECT_EQ(sizePanel(), "2");
        form2->close();
    });
}

TEST_F(TextWindow, AnEngineErrorIsShownAndTheWindowStaysAsItWas)
{
    start({{"Кино", "Звезда", "", "", "1989", "Am\r\n"}});
    openStored("Звезда", [&] {
        trigger("N1");
        type("Dm ");
        form1->ClientDataSet2.Close(); // the table fails under the window
        // Apply then fails; the error is shown once, and the edit state and typed text are kept.
        trigger("N2");
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Error);
        EXPECT_FALSE(prompts.messages[0].text.isEmpty());
        EXPECT_EQ(stateOf(*form2), kEdit);
        EXPECT_EQ(memoText(), "Dm Am\n");
        // Cancelling after the failure brings no second message.
        trigger("N3");
        EXPECT_EQ(prompts.messages.size(), 1u);
        form2->close();
    });
}
