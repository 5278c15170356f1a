// A start that cannot go on says why: a catalogue the command line's import holds, a catalogue
// folder that cannot be made.
#include "app/start.h"

#include "common/process_wait.h"
#include "common/scripted_prompts.h"
#include "store/catalogue_lock.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

TEST(BusyCatalogue, AStartWhileAnImportHoldsTheCatalogueSaysSoInAWarning)
{
    // The expected text holds this test's own process id, because the lock below is taken by this
    // process.
    const std::string rename = "Каталог сейчас занят: в него пишет команда strumbook-cli group rename (процесс "
                               + std::to_string(::getpid()) + "). Дождитесь её конца и запустите Strumbook снова.";
    const struct {
        store::Holder holder;
        const char* command;
        std::string message; // empty: the running program is woken instead, without a word
    } cases[] = {
        {store::Holder::Import, "strumbook-cli import",
         "Каталог сейчас занят: в него идёт импорт песен из командной строки "
         "(strumbook-cli import). Дождитесь его конца и запустите Strumbook снова."},
        {store::Holder::Import, "strumbook-cli group rename", rename},
        {store::Holder::Program, "", ""},
    };
    // Each case gets a fresh catalogue and runtime folder, so no lock carries over from the one
    // before.
    for (const auto& c : cases) {
        TempDir catalogue;
        test::RuntimeDir runtime;
        // The lock stays held while Start tries the same catalogue, so First() must fail.
        store::CatalogueLock held(catalogue.dir(), c.holder, c.command);
        ASSERT_TRUE(held.Held());
        app::Start start(catalogue.dir(), runtime.path());
        EXPECT_FALSE(start.First());
        EXPECT_EQ(start.BusyText(), c.message);
        // The case held by the running program has no text, so TellBusy is not checked for it.
        if (c.message.empty())
            continue;
        ScriptedPrompts prompts;
        // TellBusy returns 1, and exactly one warning must carry BusyText's words.
        EXPECT_EQ(start.TellBusy(0, nullptr, &prompts), 1);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Warning);
        EXPECT_EQ(prompts.messages[0].text.toStdString(), c.message);
    }
}

} // namespace

namespace {

TEST(CannotStart, AProblemWithTheCatalogueFolderIsShownInAnErrorBox)
{
    ScriptedPrompts prompts;
    // The reason is shown after a fixed opening as one error message, and the call returns 1.
    EXPECT_EQ(app::TellCannotStart("не удалось создать папку каталога «/home/ann/Strumbook»: нет прав на запись.", 0,
                                   nullptr, &prompts),
              1);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(prompts.messages[0].text.toStdString(),
              "Strumbook не может начать работу: не удалось создать папку каталога «/home/ann/Strumbook»: "
              "нет прав на запись.");
}

} // namespace
