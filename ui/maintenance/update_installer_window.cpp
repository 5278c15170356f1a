/*
 * Lets the user pick an update file and install its contents into the catalogue. SpeedButton1Click
 * hands the chosen path to maint::ChooseUpdateFile over ClientDataSet1, and the outcome decides
 * whether the edit gets the name and whether the label and Gauge1's range change. XPButton1Click
 * passes the edit's name to maint::InstallUpdate with both gauges and the label, then refreshes
 * the main list's song count and level, shows a report and closes. Any close runs FormClose via
 * the base class's done(), which relinks the tables and returns ClientDataSet1 to rest even if
 * relinking throws.
 */
#include "ui/maintenance/update_installer_window.h"

#include "controls/gauge.h"
#include "controls/xpbutton.h"
#include "controls/xpedit.h"
#include "controls/xpgroupbox.h"
#include "maintenance/update_file.h"
#include "maintenance/update_installer.h"
#include "store/catalogue.h"
#include "ui/common/cp1251.h"
#include "ui/common/main_list.h"
#include "ui/common/prompts.h"
#include "ui/maintenance/window_parts.h"

#include <QGuiApplication>
#include <QApplication>
#include <QLabel>
#include <QToolButton>

namespace ui {

TForm6::TForm6(store::Catalogue& catalogue, Prompts& prompts, MainList& list, QWidget* parent)
    : TUnlinkedCatalogueDialog(catalogue, prompts, list, parent)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Установка обновления из файла"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(552, 207);
    SetDialogFont(this);

    XPGroupBox1 = new TXPGroupBox(this);
    XPGroupBox1->setObjectName(QStringLiteral("XPGroupBox1"));
    XPGroupBox1->setGeometry(8, 0, 537, 201);
    XPGroupBox1->setFont(font()); // the box would otherwise keep the application font
    XPGroupBox1->setBorderColor(Qt::black);

    XPEdit1 = new TXPEdit(XPGroupBox1);
    XPEdit1->setObjectName(QStringLiteral("XPEdit1"));
    XPEdit1->setGeometry(8, 24, 481, 19);
    XPEdit1->setReadOnly(true);

    // An empty hint means this button gets no tooltip.
    SpeedButton1 = PictureButton(XPGroupBox1, "SpeedButton1", Pictures::Button::FolderArrow, QString(), 496, 16);
    // Through Guarded so that file recognition errors show in a box.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { Guarded(this, prompts_, [this] { SpeedButton1Click(); }); });

    // The label starts with the text maint supplies for progress, until a file sets its record
    // count.
    Label1 = new QLabel(ToQ(maint::ProgressLabelText()), XPGroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 64);
    Label1->resize(521, 16);

    Gauge1 = GreenGauge(XPGroupBox1, "Gauge1", 8, 80, 521, 25);
    Gauge2 = GreenGauge(XPGroupBox1, "Gauge2", 8, 112, 521, 25);

    XPButton1 = new TXPButton(QStringLiteral("Установить"), XPGroupBox1);
    XPButton1->setObjectName(QStringLiteral("XPButton1"));
    XPButton1->move(176, 160);
    connect(XPButton1, &TXPButton::clicked, this, [this] { Guarded(this, prompts_, [this] { XPButton1Click(); }); });

    XPButton2 = new TXPButton(QStringLiteral("Отмена"), XPGroupBox1);
    XPButton2->setObjectName(QStringLiteral("XPButton2"));
    XPButton2->move(280, 160);
    // Cancel only rejects, so it is not guarded.
    connect(XPButton2, &TXPButton::clicked, this, &TForm6::XPButton2Click);
}

TForm6::~TForm6() = default;

void TForm6::SpeedButton1Click()
{
    // A cancelled dialog leaves the edit, the label and the gauge unchanged.
    const std::optional<QString> chosen = prompts_.OpenFile(this, UpdateFileDialog(catalogue_.AppDir));
    if (!chosen)
        return;
    maint::UpdateFileChoice choice;
    try {
        // On an engine error the edit is cleared so no name from an earlier choice stays
        // installable, then Guarded shows the error.
        choice = maint::ChooseUpdateFile(ClientDataSet1, ToFileName(*chosen));
    } catch (const store::EngineError&) {
        XPEdit1->clear();
        throw;
    }
    using Outcome = maint::UpdateFileChoice::Outcome;
    // A missing file returns before anything is cleared, so the previous choice stays in place.
    if (choice.outcome == Outcome::Missing)
        return;
    // Every other outcome drops the previous name first.
    XPEdit1->clear();
    if (choice.outcome == Outcome::NotUpdateFile) {
        // Built here so a name outside code page 1251 still shows as the user typed it.
        prompts_.Warning(this, FromFileName(choice.fileName) + ToQ(maint::NotUpdateFileText()));
        return;
    }
    // Only an accepted file fills the edit; any other outcome past the refusal still sets the
    // label and range but leaves the edit empty.
    if (choice.outcome == Outcome::Accepted)
        XPEdit1->setText(FromFileName(choice.fileName));
    Label1->setText(ToQ(choice.label));
    // This range is read back through Gauge1->MaxValue() for the install report.
    Gauge1->setMaxValue(choice.records);
}

void TForm6::XPButton1Click()
{
    // An empty edit is how InstallUpdate gets no file; the warning below does not stop the count
    // update, report and close that follow.
    const maint::InstallResult result = maint::InstallUpdate(catalogue_, ClientDataSet1, ToFileName(XPEdit1->text()),
                                                             WindowProgress(this, list_.ListWindow(), Gauge1, Gauge2, Label1));
    if (result.noFile)
        prompts_.Warning(this, ToQ(maint::NoFileChosenText()));
    // The songs table holds every song while the link is lifted.
    list_.SetSongCount(catalogue_.ClientDataSet2.RecordCount());
    // The main list is put back at the group level after the install.
    list_.ShowGroupLevel();
    // The report receives Gauge1's maximum as the record total.
    prompts_.Information(this, ToQ(maint::InstallReport(result, Gauge1->MaxValue())));
    // accept() goes through the base class's done(), which runs FormClose.
    accept();
}

void TForm6::XPButton2Click() { reject(); }

void TForm6::FormClose()
{
    // The update table goes back to rest even when linking fails.
    struct Rest {
        store::TClientDataSet& t;
        // The destructor runs during stack unwinding too, so the reset happens even when
        // RestoreLink throws.
        ~Rest() { maint::ResetUpdateTable(t); }
    } rest{ClientDataSet1};
    // An error here propagates to the Guarded call in done() after the reset above.
    RestoreLink(catalogue_, list_.ListedGroup());
}

} // namespace ui
