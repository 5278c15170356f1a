#pragma once
// The update builder: picks songs of the catalogue and writes them into an update file.

#include "store/dataset.h"

#include "ui/maintenance/window_parts.h"

#include <QDialog>

class QToolButton;
class TGauge;
class TXPEdit;
class TXPGroupBox;

namespace store {
struct Catalogue;
}

namespace ui {

class MainList;
class Prompts;
class TListBox;

class TForm7 : public TUnlinkedCatalogueDialog {
    Q_OBJECT
public:
    // Created once over the main window, whose songs table it reads.
    TForm7(store::Catalogue& catalogue, Prompts& prompts, MainList& list, QWidget* parent = nullptr);
    ~TForm7() override;

    // The update table: at rest (closed, no fields, no file) between writes.
    store::TClientDataSet ClientDataSet1;

    TXPGroupBox* XPGroupBox1 = nullptr;
    TXPEdit* XPEdit1 = nullptr;          // the update file's name; lasts to the next opening
    QToolButton* SpeedButton1 = nullptr; // choose the file
    TXPGroupBox* XPGroupBox2 = nullptr;
    TListBox* ListBox1 = nullptr;        // the catalogue list, filled by the opener
    QToolButton* SpeedButton5 = nullptr; // add all
    QToolButton* SpeedButton2 = nullptr; // add to the update
    TXPGroupBox* XPGroupBox3 = nullptr;
    TListBox* ListBox2 = nullptr;        // the update list; lasts to the next opening
    QToolButton* SpeedButton3 = nullptr; // remove from the update
    QToolButton* SpeedButton6 = nullptr; // cancel all
    QToolButton* SpeedButton4 = nullptr; // write the changes to the file
    TGauge* Gauge1 = nullptr;            // entries written
    TGauge* Gauge2 = nullptr;            // search of the songs table

    // Choosing the file: its name with ".xml" goes into the edit, nothing else happens.
    void SpeedButton1Click();
    // Moving the selected entry from the catalogue list to the update list, and back.
    void ListBox1DblClick();
    void SpeedButton2Click();
    void ListBox2DblClick();
    void SpeedButton3Click();
    // Add all: the update list becomes the catalogue list's entries, the catalogue list empty.
    void SpeedButton5Click();
    // Cancel all: the catalogue list becomes the update list's entries, the update list empty.
    void SpeedButton6Click();
    // Writing the update list into the file, then closing.
    void SpeedButton4Click();
    // Links the tables again on the group of the main list; runs once on every way of closing.
    void FormClose() override;

};

} // namespace ui
