#pragma once
// The update installer: chooses an update file and adds its songs, groups and albums to the catalogue.

#include "store/dataset.h"

#include "ui/maintenance/window_parts.h"

#include <QDialog>

class QLabel;
class QToolButton;
class TGauge;
class TXPButton;
class TXPEdit;
class TXPGroupBox;

namespace store {
struct Catalogue;
}

namespace ui {

class MainList;
class Prompts;

class TForm6 : public TUnlinkedCatalogueDialog {
    Q_OBJECT
public:
    // Created once over the main window, whose tables, CurrentGroup, list and count it uses.
    TForm6(store::Catalogue& catalogue, Prompts& prompts, MainList& list, QWidget* parent = nullptr);
    ~TForm6() override;

    // The update table: holds the chosen file, closed and unbound otherwise.
    store::TClientDataSet ClientDataSet1;

    TXPGroupBox* XPGroupBox1 = nullptr;
    TXPEdit* XPEdit1 = nullptr;          // the accepted file's name
    QToolButton* SpeedButton1 = nullptr; // choose the file
    QLabel* Label1 = nullptr;            // "Прогресс" or the file's record count
    TGauge* Gauge1 = nullptr;            // update records handled
    TGauge* Gauge2 = nullptr;            // the catalogue table being searched
    TXPButton* XPButton1 = nullptr;      // Установить
    TXPButton* XPButton2 = nullptr;      // Отмена

    // Choosing the file: open dialog, recognition, record count or refusal.
    void SpeedButton1Click();
    // Installing, then the report, the main window at the group level, and closing.
    void XPButton1Click();
    // Closes the window.
    void XPButton2Click();
    // Links the tables again on the group of the main list; runs once on every way of closing.
    void FormClose() override;

};

} // namespace ui
