/*
 * Saving a renamed group. The typed name comes through the base dialog's code-page check, and then
 * the catalogue edit is asked to rename Group to it. A refusal shows a warning and puts focus back
 * in the edit, so the dialog stays open. Success hands the result to the main window and closes
 * the dialog.
 */
#include "ui/dialogs/rename_group_dialog.h"

#include "controls/xpedit.h"
#include "edit/catalogue_edit.h"
#include "ui/common/prompts.h"
#include "ui/main/main_window.h"

namespace ui {

TRenameGroupForm::TRenameGroupForm(TForm1& form1, QWidget* parent) : TForm4(form1, parent)
{
    setObjectName(QStringLiteral("FormRenameGroup"));
    setWindowTitle(QStringLiteral("Переименовать группу"));
}

void TRenameGroupForm::save()
{
    const std::optional<std::string> name = typedName();
    if (!name)
        return;
    const edit::RenameResult result = edit::RenameGroup(form1_.catalogue(), Group, *name);
    if (result.refusal != edit::Refusal::None) {
        // The kind of refusal picks the warning: empty name, bad characters, or otherwise a name
        // already in use.
        form1_.prompts().Warning(this, result.refusal == edit::Refusal::EmptyName ? QStringLiteral("Введите название группы!")
                                       : result.refusal == edit::Refusal::BadCharacters
                                           ? QStringLiteral("В названии группы есть недопустимые знаки.")
                                           : QStringLiteral("Такое название Группы уже существует!"));
        XPEdit1->setFocus();
        return;
    }
    form1_.GroupRenamed(result);
    accept();
}

} // namespace ui
