// The main window's catalogue maintenance commands: install update, create update, reindex.
#include "ui/main/main_window.h"

#include "controls/gauge.h"
#include "controls/xpedit.h"
#include "maintenance/update_builder.h"
#include "maintenance/update_file.h"
#include "ui/common/cp1251.h"
#include "ui/common/list_box.h"
#include "ui/maintenance/reindex_window.h"
#include "ui/maintenance/update_builder_window.h"
#include "ui/maintenance/update_installer_window.h"
#include "ui/maintenance/window_parts.h"

#include <QLabel>

namespace ui {

namespace {

// Lifts the link; after a failed write the tables are linked and opened again before the error shows.
void unlink(TForm1& form1)
{
    try {
        form1.UnlinkTables();
    } catch (const store::EngineError&) {
        try {
            RestoreLink(form1.catalogue(), form1.CurrentGroup);
        } catch (const store::EngineError&) {
        }
        throw;
    }
}

} // namespace

void TForm1::N12Click()
{
    if (!N12->isEnabled() || !Form6)
        return;
    // While the installer is open the songs and albums tables hold every record.
    unlink(*this);
    Form6->XPEdit1->clear();
    Form6->Label1->setText(ToQ(maint::ProgressLabelText()));
    Form6->Gauge1->setProgress(0);
    Form6->Gauge2->setProgress(0);
    Form6->exec();
}

void TForm1::N13Click()
{
    if (!N13->isEnabled() || !Form7)
        return;
    unlink(*this);
    ClientDataSet2.First();
    TListBox* list = Form7->ListBox1;
    list->Clear();
    list->BeginUpdate();
    for (const std::string& entry : maint::SongEntries(ClientDataSet2))
        list->Add(ToQ(entry));
    list->EndUpdate();
    Form7->Gauge1->setProgress(0);
    Form7->Gauge2->setProgress(0);
    Form7->exec();
}

void TForm1::N14Click()
{
    if (N14->isEnabled() && Form8)
        Form8->exec();
}

} // namespace ui
