#pragma once
// The reindex window: rewrites the three catalogue files from the records the tables hold.

#include <QDialog>

class QLabel;
class TGauge;
class TXPButton;

namespace store {
struct Catalogue;
}

namespace ui {

class MainList;
class Prompts;

class TForm8 : public QDialog {
    Q_OBJECT
public:
    // Created once over the main window, whose tables and CurrentGroup it uses.
    TForm8(store::Catalogue& catalogue, Prompts& prompts, MainList& list, QWidget* parent = nullptr);
    ~TForm8() override;

    QLabel* Label1 = nullptr;       // the explanation
    QLabel* Label2 = nullptr;       // "Прогресс", then the pass that ran last
    TGauge* Gauge1 = nullptr;       // records copied in the running pass
    TXPButton* XPButton1 = nullptr; // Продолжить
    TXPButton* XPButton2 = nullptr; // Отмена

    // Rebuilding the three files, then closing; an engine error leaves the window open.
    void XPButton1Click();
    // Closes the window.
    void XPButton2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    store::Catalogue& catalogue_;
    Prompts& prompts_;
    MainList& list_;
};

} // namespace ui
