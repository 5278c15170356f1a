/*
 * Drives the new-group dialog (form4), opened by the main window's N4 action, and checks the group
 * list, the prompts and the groups file written at finish. Each test queues its dialog actions
 * with whileShown before triggering N4, then reads the results once the command returns. The cases
 * cover upper-casing of typed and pasted names, and refusal of a taken name or a second empty name
 * with one warning each. They also cover cancelling.
 */
#include "dialogs_fixture.h"

using NewGroupDialog = DialogsFixture;

namespace {
const char* const kTaken = "Такое название Группы уже существует!";
} // namespace

TEST_F(NewGroupDialog, NamesAreStoredInCapitalsWithЁKeptAndListedAtOnce)
{
    struct Case {
        const char* name;
        const char* typed;    // typed key by key
        const char* pasted;   // put into the edit in one piece, as a paste does
        const char* onScreen; // what the edit shows before "Сохранить"
        const char* stored;
    };
    // Typed keys are upper-cased except ё, so ёлки-palki 2 shows as ёЛКИ-PALKI 2. A paste keeps
    // мирАж until saving makes it МИРАЖ, and ёЖ is not taken by ЁЖ.
    const Case cases[] = {
        {"typed lower case", "ёлки-palki 2", nullptr, "ёЛКИ-PALKI 2", "ёЛКИ-PALKI 2"},
        {"pasted keeps its case until saved", nullptr, "мирАж", "мирАж", "МИРАЖ"},
        {"ё against an existing Ё", "ёЖ", nullptr, "ёЖ", "ёЖ"},
        {"empty name, none yet", "", nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start({"ЁЖ", "КИНО"}, {}, {}, c.name);
        whileShown(form4.get(), [&] {
            EXPECT_TRUE(form4->XPEdit1->hasFocus());
            EXPECT_EQ(form4->XPEdit1->text(), "");
            if (c.typed)
                type(form4->XPEdit1, U(c.typed));
            if (c.pasted)
                form4->XPEdit1->insert(U(c.pasted));
            EXPECT_EQ(form4->XPEdit1->text(), U(c.onScreen));
            click(form4->XPButton1);
        });
        form1->N4->trigger();
        EXPECT_TRUE(prompts.messages.empty()) << prompts.texts().join("|").toStdString();
        EXPECT_TRUE(form1->ListBox1->Items().contains(U(c.stored)));
        // The two starting groups plus the new one.
        EXPECT_EQ(form1->ListBox1->Count(), 3);
        EXPECT_EQ(form1->CurrentGroup, "no");
        finish();
        EXPECT_EQ(groupsFile(), (std::vector<std::string>{"ЁЖ", "КИНО", c.stored}));
    }
}

TEST_F(NewGroupDialog, TakenNameIsRefusedAndKeptAndCancelThenStoresNothing)
{
    start({"КИНО", ""}, {}, {});
    const QStringList before = form1->ListBox1->Items();
    // This stale text is cleared when the dialog is shown: the edit ends up holding only the typed
    // КИНО.
    form4->XPEdit1->setText(U("old text"));
    whileShown(form4.get(), [&] {
        type(form4->XPEdit1, U("кино"));
        click(form4->XPButton1);
        EXPECT_TRUE(form4->isVisible());
        EXPECT_EQ(form4->XPEdit1->text(), U("КИНО"));
        EXPECT_TRUE(form4->XPEdit1->hasFocus());
        // An empty name is refused as soon as a group has one.
        retype(form4->XPEdit1, "");
        click(form4->XPButton1);
        EXPECT_TRUE(form4->isVisible());
        click(form4->XPButton2);
    });
    form1->N4->trigger();
    // One warning for the taken КИНО and one for the empty name, because the group list already
    // holds an empty one.
    ASSERT_EQ(prompts.messages.size(), 2u);
    for (const AskedMessage& m : prompts.messages) {
        EXPECT_EQ(m.text, U(kTaken));
        EXPECT_EQ(m.kind, ui::MessageKind::Warning);
        EXPECT_EQ(m.buttons, ui::MessageButtons::Ok);
    }
    EXPECT_EQ(form1->ListBox1->Items(), before);
    finish();
    EXPECT_EQ(groupsFile(), (std::vector<std::string>{"КИНО", ""}));
}

TEST_F(NewGroupDialog, ASecondEmptyNameIsRefused)
{
    start({"КИНО"}, {}, {});
    for (int round = 0; round < 2; ++round) {
        whileShown(form4.get(), [&] {
            click(form4->XPButton1);
            // In the first round the empty name is accepted and the dialog closes; only the second
            // round, which is refused, leaves it up to cancel.
            if (form4->isVisible())
                click(form4->XPButton2);
        });
        form1->N4->trigger();
    }
    EXPECT_EQ(prompts.texts(), QStringList({U(kTaken)}));
    EXPECT_EQ(form1->ListBox1->Count(), 2);
    finish();
    EXPECT_EQ(groupsFile(), (std::vector<std::string>{"КИНО", ""}));
}
