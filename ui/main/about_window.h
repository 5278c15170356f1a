#pragma once
// The about window: program name, version and contact lines over the photograph.

#include <QDialog>

class QLabel;
class TXPButton;

namespace ui {

inline const QString kContactLine = QStringLiteral("E-Mail: strumbook@mail.example.org");
inline const QString kForumLine = QStringLiteral("Форум:  forum.strumbook.example.org");

class TForm5 : public QDialog {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);

    TXPButton* XPButton1 = nullptr;
    void XPButton1Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

} // namespace ui
