// Changes that cannot be made safe from a crash are said: one box with the reason, and a mark
// beside the status bar's panels until the journal works again.

#include "ui/main/main_window.h"

#include "common/catalogue_fixture.h"
#include "common/scripted_prompts.h"
#include "common/temp_dir.h"
#include "store/journal.h"
#include "ui/common/status_bar.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>

#include <filesystem>

namespace fs = std::filesystem;

TEST(Durability, AChangeThatCannotBeMadeSafeIsSaidOnceAndMarkedUntilItIs)
{
    TempDir dir;
    const std::string journal = dir.file(store::kJournalFile);
    fs::create_directory(journal); // nothing can be made at the journal's name
    ScriptedPrompts prompts;
    ui::TForm1 w(prompts, dir.dir());
    w.show();
    QCoreApplication::processEvents();
    QLabel* mark = w.StatusBar1->findChild<QLabel*>(QStringLiteral("DurabilityMark"));
    ASSERT_TRUE(mark);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Warning);
    EXPECT_EQ(prompts.messages[0].text.toStdString(),
              "Изменения не защищены от сбоя: не удалось создать журнал изменений «" + journal
                  + "»: на его месте папка.");
    EXPECT_TRUE(mark->isVisible());
    EXPECT_EQ(mark->text(), QStringLiteral("Изменения не защищены от сбоя"));
    EXPECT_EQ(w.StatusBar1->PanelCount(), 4); // the mark is no panel of its own
    w.StatusBar1->grab().save(QString::fromStdString(dir.file("status.png")));

    // Still not safe: no second box.
    w.Sets().AddFavourite({cp("КИНО"), cp("ЗВЕЗДА")});
    QCoreApplication::processEvents();
    EXPECT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(mark->isVisible());

    // The folder goes: the next change makes the journal, with the change before it in it.
    fs::remove(journal);
    w.Sets().AddFavourite({cp("КИНО"), cp("КУКУШКА")});
    QCoreApplication::processEvents();
    EXPECT_FALSE(mark->isVisible());
    EXPECT_TRUE(fs::is_regular_file(journal));
    EXPECT_EQ(prompts.messages.size(), 1u);
    w.FormDestroy();
}
