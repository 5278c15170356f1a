// The main window's commands that mend groups as a whole and move songs between them.
#include "ui/main/main_window.h"

#include "controls/xpedit.h"
#include "edit/catalogue_edit.h"
#include "ui/common/cp1251.h"
#include "ui/common/list_box.h"
#include "ui/common/menu_command.h"
#include "ui/common/prompts.h"
#include "ui/dialogs/rename_group_dialog.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace ui {

namespace {

// The warning every group-level command gives when no group is selected in the list.
const QString kChooseGroup = QStringLiteral("Выберите группу!");

// Every group but `except`, as the group level lists them.
QStringList otherGroups(store::TClientDataSet& groups, const std::string& except)
{
    QStringList names;
    // The field index is looked up once, and each record is compared by its raw string before it
    // is converted for the list.
    const int field = groups.FieldByName("Groop").Index();
    for (groups.First(); !groups.Eof(); groups.Next())
        if (groups.Fields(field).AsString() != except)
            names << ToQ(groups.Fields(field).AsString());
    // Walking the groups table moves its cursor; it is left on the first record, so a caller that
    // needs the current group locates it again.
    groups.First();
    std::sort(names.begin(), names.end(), &TListBox::Less);
    return names;
}

} // namespace

void TForm1::addGroupItems(QMenu* menu)
{
    menu->addSeparator()->setObjectName(QStringLiteral("NGroupSeparator"));
    auto item = [this, menu](const char* name, const QString& caption, const QKeySequence& key, void (TForm1::*handler)()) {
        QAction* a = MakeMenuItem(menu, name, caption, key, {});
        connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
        return a;
    };
    NRenameGroup = item("NRenameGroup", QStringLiteral("Переименовать группу..."), QKeySequence(Qt::Key_F2),
                        &TForm1::NRenameGroupClick);
    NDeleteGroup = item("NDeleteGroup", QStringLiteral("Удалить группу..."), QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                        &TForm1::NDeleteGroupClick);
    NMergeGroups = item("NMergeGroups", QStringLiteral("Объединить группы..."), {}, &TForm1::NMergeGroupsClick);
    NMoveSong = item("NMoveSong", QStringLiteral("Перенести в группу..."), {}, &TForm1::NMoveSongClick);
    // Off at first, because the window starts at the group level; setSongLevel turns it on and off
    // from then on.
    NMoveSong->setEnabled(false);
}

void TForm1::showGroupSelected(const std::string& group)
{
    GroupListRefill(ClientDataSet1, ListBox1);
    // Selects the group by its shown text; indexOf gives -1 when the name is not in the list.
    ListBox1->SetItemIndex(ListBox1->Items().indexOf(ToQ(group)));
}

void TForm1::GroupRenamed(const edit::RenameResult& result)
{
    showGroupSelected(result.to);
}

std::optional<QString> TForm1::commandGroup(const QAction* item)
{
    // Returns nothing, silently, when the item is disabled or the list shows a group's songs, so
    // F2 or Shift+Del at the song level does nothing.
    if (!item->isEnabled() || CurrentGroup != kNoGroup)
        return std::nullopt;
    const int index = ListBox1->ItemIndex();
    if (index < 0) {
        prompts().Warning(this, kChooseGroup);
        return std::nullopt;
    }
    return ListBox1->Item(index);
}

void TForm1::NRenameGroupClick()
{
    const std::optional<QString> name = commandGroup(NRenameGroup);
    if (!name)
        return;
    // The dialog is made once and reused; the group's name and its edit text are set again before
    // each exec.
    if (!FormRenameGroup)
        FormRenameGroup = new TRenameGroupForm(*this, this);
    FormRenameGroup->Group = FromQ(*name);
    FormRenameGroup->XPEdit1->setText(*name);
    FormRenameGroup->exec();
}

void TForm1::NDeleteGroupClick()
{
    const std::optional<QString> chosen = commandGroup(NDeleteGroup);
    if (!chosen)
        return;
    const QString& name = *chosen;
    // The sizes are counted before deleting so the question can name them, e.g. 12 songs and 2
    // albums give "…и её песни (12) и альбомы (2)?".
    const edit::GroupSize size = edit::CountGroup(*catalogue_, FromQ(name));
    const QString question = QStringLiteral("Удалить группу «%1» и её песни (%2) и альбомы (%3)?")
                                 .arg(name)
                                 .arg(size.songs)
                                 .arg(size.albums);
    // Choose returns the index of the button pressed; only 0, "Да", goes on.
    if (prompts().Choose(this, MessageKind::Confirmation, question, {QStringLiteral("Да"), QStringLiteral("Нет")}) != 0)
        return;
    const edit::DeleteResult result = edit::DeleteGroup(*catalogue_, FromQ(name));
    GroupListRefill(ClientDataSet1, ListBox1);
    // The count is adjusted without a recount, e.g. 120 less 12 deleted titles shows 108.
    SetSongCount(SongCount() - static_cast<int>(result.titles.size()));
}

void TForm1::NMergeGroupsClick()
{
    const std::optional<QString> chosen = commandGroup(NMergeGroups);
    if (!chosen)
        return;
    const QString& name = *chosen;
    const QStringList targets = otherGroups(ClientDataSet1, FromQ(name));
    // With no other group there is nothing to merge into, so no prompt is shown.
    if (targets.isEmpty())
        return;
    const std::optional<QString> into =
        prompts().ChooseItem(this, QStringLiteral("Объединить группы"),
                             QStringLiteral("Перенести песни и альбомы группы «%1» в группу:").arg(name), targets);
    if (!into)
        return;
    const edit::MergeResult result = edit::MergeGroups(*catalogue_, FromQ(name), FromQ(*into));
    // A refused merge leaves the list and the count as they were, with no message here.
    if (result.refusal != edit::Refusal::None)
        return;
    showGroupSelected(result.into);
    // The count falls by the number of entries in result.dropped.
    SetSongCount(SongCount() - static_cast<int>(result.dropped.size()));
}

void TForm1::NMoveSongClick()
{
    // Works only at the song level, where the list holds titles.
    if (!NMoveSong->isEnabled() || CurrentGroup == kNoGroup)
        return;
    const int index = ListBox1->ItemIndex();
    if (index < 0) {
        prompts().Warning(this, QStringLiteral("Выберите песню!"));
        return;
    }
    const QString title = ListBox1->Item(index);
    const QStringList targets = otherGroups(ClientDataSet1, CurrentGroup);
    // otherGroups left the groups table on its first record, so the current group is located again
    // before the move.
    LocateGroup(CurrentGroup);
    if (targets.isEmpty())
        return;
    const std::optional<QString> into = prompts().ChooseItem(
        this, QStringLiteral("Перенести в группу"), QStringLiteral("Перенести песню «%1» в группу:").arg(title), targets);
    if (!into)
        return;
    const edit::MoveResult result = edit::MoveSong(*catalogue_, CurrentGroup, FromQ(title), FromQ(*into));
    // Only a taken title gets a message; any other refusal returns silently.
    if (result.refusal == edit::Refusal::TitleTaken)
        prompts().Warning(this, QStringLiteral("Такое название песни уже существует!"));
    if (result.refusal != edit::Refusal::None)
        return;
    // The moved title has left this group, so the titles are refilled and the panel, which may
    // have shown it, is cleared.
    SongListRefill(ClientDataSet1, ClientDataSet2, ListBox1, CurrentGroup);
    ClearSongInfo();
}

} // namespace ui
