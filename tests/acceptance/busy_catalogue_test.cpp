// A start over a catalogue that the command line's import holds says so instead of ending silently.
#include "app/start.h"

#include "common/process_wait.h"
#include "common/scripted_prompts.h"
#include "store/catalogue_lock.h"

#include <gtest/gtest.h>

namespace {

TEST(BusyCatalogue, AStartWhileAnImportHoldsTheCatalogueSaysSoInAWarning)
{
    const struct {
        store::Holder holder;
        const char* message; // empty: the running program is woken instead, without a word
    } cases[] = {
        {store::Holder::Import, "Каталог сейчас занят: в него идёт импорт песен из командной строки "
                                "(strumbook-cli import). Дождитесь его конца и запустите Strumbook снова."},
        {store::Holder::Program, ""},
    };
    for (const auto& c : cases) {
        TempDir catalogue;
        test::RuntimeDir runtime;
        store::CatalogueLock held(catalogue.dir(), c.holder);
        ASSERT_TRUE(held.Held());
        app::Start start(catalogue.dir(), runtime.path());
        EXPECT_FALSE(start.First());
        EXPECT_EQ(start.BusyText(), c.message);
        if (*c.message == '\0')
            continue;
        ScriptedPrompts prompts;
        EXPECT_EQ(start.TellBusy(0, nullptr, &prompts), 1);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Warning);
        EXPECT_EQ(prompts.messages[0].text.toStdString(), c.message);
    }
}

} // namespace
