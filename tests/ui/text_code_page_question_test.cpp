// Applying a text with characters the catalogue's code page lacks.
#include "text_fixture.h"

using TextCodePage = TextWindowFixture;

TEST_F(TextCodePage, ApplyAsksOnceAboutLackingCharactersAndStoresOnlyWhatWasAgreed)
{
    struct Case {
        const char* name;
        const char* typed;
        std::optional<int> answer; // the question and its answer (0 Заменить, 1 Вернуться), or none
        const char* question;
        const char* stored;
        const char* shown; // the memo afterwards
        bool editing;      // still in edit state
    };
    // Signs with faithful forms in the code page are replaced without a question; each lacking
    // character is named once in the question, even when typed twice, and going back keeps the
    // typed text in the memo while storing nothing.
    const Case cases[] = {
        {"faithful forms need no question", "F♯ B♭ ‒ ", std::nullopt, nullptr, "F# Bb – Am\r\n", "F# Bb – Am\n", false},
        {"replace", "♪ é’ ♪ ", 0,
         "Символы «♪, é» нельзя сохранить в каталоге. Заменить их похожими (?, e) или вернуться к правке?",
         "? e’ ? Am\r\n", "? e’ ? Am\n", false},
        {"back to editing", "♪ ", 1,
         "Символы «♪» нельзя сохранить в каталоге. Заменить их похожими (?) или вернуться к правке?", "Am\r\n",
         "♪ Am\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The typed text goes in front of the stored "Am".
        start({{"Кино", "Звезда", "", "", "1989", "Am\r\n"}}, c.name);
        if (c.answer)
            prompts.choiceAnswers.push_back(*c.answer);
        openStored("Звезда", [&] {
            trigger("N1");
            type(U(c.typed));
            trigger("N2");
            EXPECT_EQ(memoText(), U(c.shown));
            // Apply stays enabled only while the window is still in edit state.
            EXPECT_EQ(form2->N2->isEnabled(), c.editing);
            if (c.editing)
                trigger("N3");
            form2->close();
        });
        if (c.question) {
            ASSERT_EQ(prompts.messages.size(), 1u);
            EXPECT_EQ(prompts.messages[0].text, U(c.question));
            EXPECT_EQ(prompts.messages[0].choices, (QStringList{U("Заменить"), U("Вернуться")}));
        } else {
            EXPECT_TRUE(prompts.messages.empty()) << prompts.texts().join("|").toStdString();
        }
        EXPECT_EQ(stored("Звезда"), cp(c.stored));
    }
}

TEST_F(TextCodePage, GoingBackToEditingWhileClosingKeepsTheWindowOpen)
{
    start({{"Кино", "Звезда", "", "", "1989", "Am\r\n"}});
    // The first close question is answered Ok, which leads to the code page question; answer 1
    // goes back to editing, so the window stays open, and the second close is answered Cancel.
    prompts.answers.push_back(ui::Answer::Ok);
    prompts.choiceAnswers.push_back(1);
    openStored("Звезда", [&] {
        trigger("N1");
        type(U("ö "));
        form2->close();
        EXPECT_TRUE(form2->isVisible());
        EXPECT_EQ(memoText(), U("ö Am\n"));
        prompts.answers.push_back(ui::Answer::Cancel);
        form2->close();
    });
    // The three texts are the first close question, the code page question and the second close
    // question.
    EXPECT_EQ(prompts.texts().size(), 3);
    // Nothing typed was stored.
    EXPECT_EQ(stored("Звезда"), cp("Am\r\n"));
}
