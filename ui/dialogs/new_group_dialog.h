#pragma once
// The new group dialog: the name of a group to add to the catalogue.

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class TXPButton;
class TXPEdit;

namespace ui {

class TForm1;

class TForm4 : public QDialog {
    Q_OBJECT
public:
    // Created once over the main window, whose groups table and list it changes.
    explicit TForm4(TForm1& form1, QWidget* parent = nullptr);
    ~TForm4() override;

    // The group name.
    TXPEdit* XPEdit1 = nullptr;
    // "Сохранить" and "Отмена".
    TXPButton* XPButton1 = nullptr;
    TXPButton* XPButton2 = nullptr;

    // Handlers, run by the window's events and buttons; each stops at an engine error.
    void FormShow();
    void XPButton1Click();
    void XPButton2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // "Сохранить" past the engine's guard: checks the name and stores it.
    virtual void save();
    // The edit's name in 1251, upper-cased, once its characters fit the code page (the user may
    // be asked); nothing when the user goes back to editing.
    std::optional<std::string> typedName();

    TForm1& form1_;

private:
    void buildWindow();

    bool shownOnce_ = false;
};

} // namespace ui
