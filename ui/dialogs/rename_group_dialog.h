#pragma once
// Renaming a group: the new group dialog's window with the name preset.

#include "ui/dialogs/new_group_dialog.h"

#include <string>

namespace ui {

class TRenameGroupForm : public TForm4 {
    Q_OBJECT
public:
    explicit TRenameGroupForm(TForm1& form1, QWidget* parent = nullptr);

    // The group to rename; set with the edit's text before the dialog is shown.
    std::string Group;

protected:
    void save() override;
};

} // namespace ui
