/*
 * Builds an update file from catalogue entries that the user moves between two lists: ListBox1
 * holds the catalogue list and ListBox2 the entries chosen for the update. Every button and
 * double-click slot except the file writer's error path runs through Guarded, so an engine error
 * shows a box instead of escaping the slot. SpeedButton1 only puts the chosen name, with an .xml
 * extension, into the read-only edit. SpeedButton4 then hands that name, ListBox2's entries and
 * the songs table to maint::WriteUpdate, which fills ClientDataSet1 while a progress callback
 * trims ListBox2. Closing by any route runs FormClose through the base class, relinking the
 * catalogue tables on the main list's group.
 */
#include "ui/maintenance/update_builder_window.h"

#include "controls/gauge.h"
#include "controls/xpedit.h"
#include "controls/xpgroupbox.h"
#include "maintenance/update_builder.h"
#include "maintenance/update_file.h"
#include "store/catalogue.h"
#include "ui/common/cp1251.h"
#include "ui/common/fonts.h"
#include "ui/common/list_box.h"
#include "ui/common/main_list.h"
#include "ui/common/prompts.h"
#include "ui/maintenance/window_parts.h"

#include <QToolButton>

namespace ui {

namespace {

// Text colour shared by both lists.
const QColor kBoxText(0, 83, 208);

// The parent's font is copied onto the box explicitly, and every box gets a black border.
TXPGroupBox* box(QWidget* parent, const char* name, const QString& caption, int left, int top, int width, int height)
{
    auto* b = new TXPGroupBox(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(left, top, width, height);
    b->setFont(parent->font());
    b->setBorderColor(Qt::black);
    return b;
}

// Both lists get the same geometry inside their group boxes, no frame and fixed 20-pixel rows.
TListBox* list(QWidget* parent, const char* name)
{
    auto* l = new TListBox(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(8, 16, 553, 169);
    l->setFrameShape(QFrame::NoFrame);
    l->setFont(pixelFont(QStringLiteral("MS Sans Serif"), 16));
    QPalette p = l->palette();
    p.setColor(QPalette::Text, kBoxText);
    l->setPalette(p);
    l->SetItemHeight(20);
    return l;
}

// Moves the selected entry of `from` to its sorted place in `to`. Nothing is selected afterwards
// in either list, so the next move takes only an entry the user picks.
void moveSelected(TListBox* from, TListBox* to)
{
    // With an empty list or no selection there is nothing to move.
    const int index = from->ItemIndex();
    if (from->Count() == 0 || index < 0)
        return;
    // The entry is added before it is deleted, because `index` refers to `from` and stays valid
    // only until DeleteItem runs.
    to->Add(from->Item(index));
    from->DeleteItem(index);
    from->SetItemIndex(-1);
    to->SetItemIndex(-1);
}

// Replaces the entries of `to` by those of `from` and empties `from`.
void moveAll(TListBox* from, TListBox* to)
{
    // A copy of the entries is taken first because `from` is cleared at the end; whatever `to`
    // held beforehand is discarded by the Clear, not handed back to `from`.
    const QStringList entries = from->Items();
    to->Clear();
    // The adds are batched between BeginUpdate and EndUpdate, so the list redraws once, not once
    // per entry.
    to->BeginUpdate();
    for (const QString& e : entries)
        to->Add(e);
    to->EndUpdate();
    from->Clear();
}

} // namespace

TForm7::TForm7(store::Catalogue& catalogue, Prompts& prompts, MainList& mainList, QWidget* parent)
    : TUnlinkedCatalogueDialog(catalogue, prompts, mainList, parent)
{
    setObjectName(QStringLiteral("Form7"));
    setWindowTitle(QStringLiteral("Создание обновления"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFixedSize(625, 536);
    SetDialogFont(this);

    // Turns a member-function pointer into a slot that runs the handler inside Guarded, so each
    // connection below gets the same error handling.
    auto guarded = [this](void (TForm7::*handler)()) {
        return [this, handler] { Guarded(this, prompts_, [this, handler] { (this->*handler)(); }); };
    };

    XPGroupBox1 = box(this, "XPGroupBox1", QStringLiteral("Файл Обновления"), 8, 8, 609, 65);
    XPEdit1 = new TXPEdit(XPGroupBox1);
    XPEdit1->setObjectName(QStringLiteral("XPEdit1"));
    XPEdit1->setGeometry(8, 24, 553, 19);
    XPEdit1->setReadOnly(true);
    SpeedButton1 = PictureButton(XPGroupBox1, "SpeedButton1", Pictures::Button::FolderArrow,
                                 QStringLiteral("Создать/Открыть файл обновления"), 568, 16);
    connect(SpeedButton1, &QToolButton::clicked, this, guarded(&TForm7::SpeedButton1Click));

    XPGroupBox2 = box(this, "XPGroupBox2", QStringLiteral("Основная База"), 8, 80, 609, 193);
    ListBox1 = list(XPGroupBox2, "ListBox1");
    connect(ListBox1, &TListBox::DblClick, this, guarded(&TForm7::ListBox1DblClick));
    SpeedButton5 = PictureButton(XPGroupBox2, "SpeedButton5", Pictures::Button::ArrowCurveRight,
                                 QStringLiteral("Добавить всё"), 568, 120);
    connect(SpeedButton5, &QToolButton::clicked, this, guarded(&TForm7::SpeedButton5Click));
    SpeedButton2 = PictureButton(XPGroupBox2, "SpeedButton2", Pictures::Button::ArrowDown,
                                 QStringLiteral("Добавить в обновление"), 568, 152);
    connect(SpeedButton2, &QToolButton::clicked, this, guarded(&TForm7::SpeedButton2Click));

    XPGroupBox3 = box(this, "XPGroupBox3", QStringLiteral("База обновления"), 8, 280, 609, 249);
    ListBox2 = list(XPGroupBox3, "ListBox2");
    connect(ListBox2, &TListBox::DblClick, this, guarded(&TForm7::ListBox2DblClick));
    SpeedButton3 = PictureButton(XPGroupBox3, "SpeedButton3", Pictures::Button::ArrowUp,
                                 QStringLiteral("Удалить из обновления"), 568, 16);
    connect(SpeedButton3, &QToolButton::clicked, this, guarded(&TForm7::SpeedButton3Click));
    SpeedButton6 = PictureButton(XPGroupBox3, "SpeedButton6", Pictures::Button::ArrowCurveLeft,
                                 QStringLiteral("Отменить всё"), 568, 48);
    connect(SpeedButton6, &QToolButton::clicked, this, guarded(&TForm7::SpeedButton6Click));
    SpeedButton4 = PictureButton(XPGroupBox3, "SpeedButton4", Pictures::Button::CheckMark,
                                 QStringLiteral("Записать изменения в файл"), 568, 152);
    connect(SpeedButton4, &QToolButton::clicked, this, guarded(&TForm7::SpeedButton4Click));
    Gauge1 = GreenGauge(XPGroupBox3, "Gauge1", 8, 192, 593, 20);
    Gauge2 = GreenGauge(XPGroupBox3, "Gauge2", 8, 216, 593, 20);
}

TForm7::~TForm7() = default;

void TForm7::SpeedButton1Click()
{
    // A cancelled dialog yields no value and leaves the edit as it was.
    const std::optional<QString> chosen = prompts_.OpenFile(this, UpdateFileDialog(catalogue_.AppDir));
    if (chosen)
        XPEdit1->setText(FromFileName(maint::WithXmlExtension(ToFileName(*chosen))));
}

void TForm7::ListBox1DblClick() { moveSelected(ListBox1, ListBox2); }
void TForm7::SpeedButton2Click() { moveSelected(ListBox1, ListBox2); }
void TForm7::ListBox2DblClick() { moveSelected(ListBox2, ListBox1); }
void TForm7::SpeedButton3Click() { moveSelected(ListBox2, ListBox1); }
void TForm7::SpeedButton5Click() { moveAll(ListBox1, ListBox2); }
void TForm7::SpeedButton6Click() { moveAll(ListBox2, ListBox1); }

void TForm7::SpeedButton4Click()
{
    // Entries are converted with FromQ into the engine's narrow strings.
    std::vector<std::string> entries;
    const QStringList items = ListBox2->Items();
    entries.reserve(items.size());
    for (const QString& e : items)
        entries.push_back(FromQ(e));
    // The count is captured before writing, so the callback can tell how many entries remain.
    const int total = static_cast<int>(entries.size());

    maint::Progress progress = WindowProgress(this, list_.ListWindow(), Gauge1, Gauge2, nullptr);
    // Each handled entry leaves the update list at once, as the user watches.
    progress.setProgress = [this, total](int gauge, int value) {
        // This replaces WindowProgress's setProgress with one that also trims the list; both
        // gauges exist here, so the chosen one is never null.
        TGauge* g = gauge == 1 ? Gauge1 : Gauge2;
        g->setProgress(value);
        // Gauge 1's value is the number of entries handled, and the list is cut from the top down
        // to total − value entries; e.g. with total 10 and value 3, items are deleted from the
        // front until 7 remain, and the Count() > 0 test stops the loop on an empty list.
        if (gauge == 1 && value > 0)
            while (ListBox2->Count() > total - value && ListBox2->Count() > 0)
                ListBox2->DeleteItem(0);
    };

    // The default result is overwritten only if WriteUpdate returns normally.
    maint::WriteResult result;
    try {
        // ClientDataSet2 is the songs table searched for each entry, and ClientDataSet1 is the
        // update table being written.
        result = maint::WriteUpdate(catalogue_.ClientDataSet2, ClientDataSet1, ToFileName(XPEdit1->text()), entries,
                                    progress);
    } catch (const store::EngineError&) {
        // The update list keeps the entries that were not handled.
        ListBox2->Clear();
        // The list is refilled from the full `entries` copy made before the write, in that order.
        ListBox2->BeginUpdate();
        for (const std::string& e : entries)
            ListBox2->Add(ToQ(e));
        ListBox2->EndUpdate();
        // The rethrow lets Guarded show the error, and accept() is skipped, so the window stays
        // open.
        throw;
    }
    switch (result.kind) {
    // Without a file the window stays open, showing the warning, with ListBox2 as the callback
    // left it.
    case maint::WriteResult::Kind::NoFileChosen:
        prompts_.Warning(this, ToQ(result.message));
        return;
    // A new file closes silently.
    case maint::WriteResult::Kind::NewFile:
        break;
    // An existing file reports the message text from WriteUpdate before closing.
    case maint::WriteResult::Kind::ExistingFile:
        prompts_.Information(this, ToQ(result.message));
        break;
    }
    // The list is emptied so it starts empty at the next opening after a successful write.
    ListBox2->Clear();
    accept();
}

// RestoreLink may rethrow; done() runs this through Guarded, so the error is shown and the dialog
// still closes.
void TForm7::FormClose() { RestoreLink(catalogue_, list_.ListedGroup()); }

} // namespace ui
