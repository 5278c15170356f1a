// The main window's sets items: the sets window, and adding the selected song to a set.
#include "ui/main/main_window.h"

#include "ui/common/cp1251.h"
#include "ui/common/list_box.h"
#include "ui/common/menu_command.h"
#include "ui/common/prompts.h"
#include "ui/sets/set_commands.h"
#include "ui/sets/sets_window.h"

#include <QAction>
#include <QMenu>

namespace ui {

// The sets window is looked up among form1's children by the object name "FormSets". A new one is
// parented to form1, which owns it, and later calls reuse it only if its object name is
// "FormSets".
TSetsForm& SetsWindow(TForm1& form1)
{
    if (auto* w = form1.findChild<TSetsForm*>(QStringLiteral("FormSets")))
        return *w;
    return *new TSetsForm(form1.catalogue(), form1.prompts(), form1, &form1);
}

void AddMainSetItems(TForm1& form1, QMenu* menu)
{
    menu->addSeparator();
    QAction* sets = MakeMenuItem(menu, "NSets", QStringLiteral("Сборники..."), QKeySequence(Qt::Key_F7), {});
    QObject::connect(sets, &QAction::triggered, &form1, [&form1] {
        // Engine errors raised while the sets are shown go to the prompts rather than out of the
        // slot.
        RunShowingEngineErrors(form1.prompts(), &form1, [&form1] { SetsWindow(form1).ShowSets(); });
    });
    // The provider gives an empty SetSong unless a song is selected at song level.
    AddSongToSetItems(form1.prompts(), form1.Sets(), menu, &form1, [&form1]() -> store::SetSong {
        const int index = form1.ListBox1->ItemIndex();
        if (form1.CurrentGroup == kNoGroup || !form1.N2->isEnabled() || index < 0)
            return {};
        return {form1.CurrentGroup, FromQ(form1.ListBox1->Item(index))};
    }, "NToSet", "NFavourite");
    // Adding works on a song, as Back's level has them.
    for (const char* name : {"NToSet", "NFavourite"}) {
        // The two actions just made are found by the object names passed above.
        QAction* a = form1.findChild<QAction*>(QString::fromLatin1(name));
        a->setEnabled(form1.N2->isEnabled());
        // Each action follows N2's enabled state from then on; the connection ends when the action
        // is destroyed.
        QObject::connect(form1.N2, &QAction::changed, a, [a, &form1] { a->setEnabled(form1.N2->isEnabled()); });
    }
}

} // namespace ui
