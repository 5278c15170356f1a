/*
 * Asks for a new group name and adds it to the main window's groups dataset. The save button runs
 * save through RunShowingEngineErrors. save takes the name from typedName and refuses one already
 * present. Otherwise it inserts and posts the record, calls GroupListRefill and accepts the
 * dialog. An engine error on the way cancels a pending insert before the error box appears.
 */
#include "ui/dialogs/new_group_dialog.h"

#include "controls/xpbutton.h"
#include "controls/xpedit.h"
#include "store/dataset.h"
#include "ui/common/code_page_question.h"
#include "ui/common/cp1251.h"
#include "ui/common/fonts.h"
#include "ui/common/menu_command.h"
#include "ui/common/prompts.h"
#include "ui/dialogs/upper_case.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

namespace ui {

TForm4::TForm4(TForm1& form1, QWidget* parent) : QDialog(parent), form1_(form1)
{
    setObjectName(QStringLiteral("Form4"));
    buildWindow();
}

TForm4::~TForm4() = default;

void TForm4::buildWindow()
{
    setWindowTitle(QStringLiteral("Новая группа"));
    // Single border with the close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(375, 92);
    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));

    XPEdit1 = new TXPEdit(this);
    XPEdit1->setObjectName(QStringLiteral("XPEdit1"));
    XPEdit1->setGeometry(31, 18, 313, 19);
    XPEdit1->setMaxLength(50);
    XPEdit1->setOnKeyPress(&UpperTypedChar);

    XPButton1 = new TXPButton(QStringLiteral("Сохранить"), this);
    XPButton1->setObjectName(QStringLiteral("XPButton1"));
    XPButton1->setGeometry(108, 52, 73, 25);
    XPButton2 = new TXPButton(QStringLiteral("Отмена"), this);
    XPButton2->setObjectName(QStringLiteral("XPButton2"));
    XPButton2->setGeometry(194, 52, 73, 25);

    connect(XPButton1, &TXPButton::clicked, this, [this] { XPButton1Click(); });
    connect(XPButton2, &TXPButton::clicked, this, [this] { XPButton2Click(); });
    setTabOrder(XPEdit1, XPButton1);
    setTabOrder(XPButton1, XPButton2);
}

void TForm4::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, and they skip CentreOnFirstShow and the focus
    // and text reset in FormShow.
    if (event->spontaneous())
        return;
    CentreOnFirstShow(this, shownOnce_);
    FormShow();
}

void TForm4::keyPressEvent(QKeyEvent* event)
{
    // Esc does only what the focused control does with it; the window closes in its own ways.
    if (event->matches(QKeySequence::Cancel)) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm4::FormShow()
{
    XPEdit1->setFocus();
    // Text left from an earlier showing is passed through UpperQ again on each show.
    XPEdit1->setText(UpperQ(XPEdit1->text()));
}

void TForm4::XPButton1Click()
{
    RunShowingEngineErrors(form1_.prompts(), this, [this] { save(); }, [this] {
        store::TClientDataSet& groups = form1_.ClientDataSet1;
        // Runs only after a throw; if it came after Insert, cancelling drops the unfinished record
        // so the dataset does not stay in insert state.
        if (groups.State() == store::DataSetState::Insert)
            groups.Cancel();
    });
}

std::optional<std::string> TForm4::typedName()
{
    const std::optional<std::vector<std::string>> fitted = FitForStoring(form1_.prompts(), this, {XPEdit1->text()});
    // FitForStoring gives nothing when the text cannot be stored, so focus returns to the edit and
    // save stops.
    if (!fitted) {
        XPEdit1->setFocus();
        return std::nullopt;
    }
    // The fitted text is written back into the edit, so the returned name is exactly what the edit
    // now shows.
    XPEdit1->setText(UpperQ(ToQ(fitted->front())));
    return FromQ(XPEdit1->text());
}

void TForm4::save()
{
    store::TClientDataSet& groups = form1_.ClientDataSet1;
    const std::optional<std::string> typed = typedName();
    if (!typed)
        return;
    const std::string& name = *typed;
    const int field = groups.FieldByName("Groop").Index();
    bool taken = false;
    // Every record's Groop value is compared with that exact string; the scan leaves the dataset's
    // cursor at its end.
    for (groups.First(); !groups.Eof(); groups.Next()) {
        if (groups.Fields(field).AsString() != name)
            continue;
        taken = true;
        form1_.prompts().Warning(this, QStringLiteral("Такое название Группы уже существует!"));
    }
    if (taken) {
        XPEdit1->setFocus();
        return;
    }
    // Insert, set and Post run in that order, and the list is refilled from the dataset afterwards
    // so it shows the new group.
    groups.Insert();
    groups.Fields(field).SetAsString(name);
    groups.Post();
    form1_.GroupListRefill(groups, form1_.ListBox1);
    accept();
}

void TForm4::XPButton2Click()
{
    reject();
}

} // namespace ui
