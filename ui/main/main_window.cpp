/*
 * Builds the main window and moves its single list between two levels: every group, while
 * CurrentGroup is kNoGroup, and one group's song titles. A double click or Enter enters a group or
 * opens a song's text, and Back, Escape or Backspace return to the groups. setSongLevel keeps the
 * menu items and tool buttons in step with the level. The tables are read through their cursors
 * (First, Next, Eof), so a refill or a search leaves a cursor on a record that later reads of the
 * song panel depend on. Construction loads the catalogue at once or defers it; destruction
 * detaches the change listener first.
 */
#include "ui/main/main_window.h"
#include "ui/stage/phone_pages.h"

#include "controls/xplabel.h"
#include "ui/common/cp1251.h"
#include "ui/common/fonts.h"
#include "ui/common/list_box.h"
#include "ui/common/menu_command.h"
#include "ui/common/pictures.h"
#include "ui/common/prompts.h"
#include "ui/common/status_bar.h"
#include "ui/exchange/exchange_commands.h"
#include "ui/main/about_window.h"

#include "edit/catalogue_edit.h"
#include "store/catalogue_start.h"
#include "store/journal.h"

#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

namespace {

// The placeholder each song value shows while no song is selected.
const QString kNoValue = QStringLiteral("----");
const QColor kPaleGreen(0xE6, 0xF5, 0xE1);

// The central area: the photograph stretched below the tool bar, the drawing at the lower right.
class Backdrop : public QWidget {
public:
    // The pictures are fetched once; `top` is the tool bar's height, so the photograph starts
    // below it.
    Backdrop(QWidget* parent, int top) : QWidget(parent), top_(top)
    {
        photo_ = Pictures::photograph();
        drawing_ = Pictures::drawing();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // The part of the widget below the tool bar.
        const QRect below(0, top_, width(), height() - top_);
        // Stretched once per size, not on every repaint: long loops repaint this window often.
        if (!photo_.isNull() && stretched_.size() != below.size())
            stretched_ = QPixmap::fromImage(photo_.scaled(below.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        if (!stretched_.isNull())
            p.drawPixmap(below.topLeft(), stretched_);
        else
            p.fillRect(below, palette().window());
        if (!drawing_.isNull())
            p.drawPixmap(width() - drawing_.width() - 4, height() - drawing_.height() - 21, drawing_);
    }

private:
    int top_;
    QImage photo_;
    // The photograph scaled to the last drawn size; a size change is what triggers rescaling.
    QPixmap stretched_;
    QPixmap drawing_;
};

} // namespace

// Loads the catalogue at once.
TForm1::TForm1(Prompts& prompts, const std::string& appDir, QWidget* parent)
    : TForm1(prompts, appDir, Load::Now, parent)
{
}

TForm1::TForm1(Prompts& prompts, const std::string& appDir, Load load, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts)
{
    setObjectName(QStringLiteral("Form1"));
    // Every change to the songs table is forwarded to songsChanged; the destructor removes this
    // listener before anything else.
    ClientDataSet2.SetChangeListener([this] { songsChanged(); });
    // The directory is set before FormCreate opens the catalogue from it.
    catalogue_->AppDir = appDir;
    buildWindow();
    if (load == Load::Now)
        FormCreate();
    else
        CurrentGroup = kNoGroup;
}

TForm1::~TForm1()
{
    ClientDataSet2.SetChangeListener({}); // the window goes before its tables
    waitForLoading();
    searchIndex_->Stop(); // the tables go before the search window, which shares the index
}

void TForm1::buildWindow()
{
    setWindowTitle(kMainCaption);
    setWindowIcon(Pictures::windowIcon());
    // Fixed single border with a minimise button and no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    // Menu bar.
    QMenu* menu1 = menuBar()->addMenu(QStringLiteral("Действие"));
    menu1->setObjectName(QStringLiteral("N1"));
    // Every menu handler runs through guarded, so an engine error shows in a box instead of
    // escaping the event loop.
    auto item = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                       const QIcon& icon, void (TForm1::*handler)()) {
        QAction* a = MakeMenuItem(menu, name, caption, key, icon);
        connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
        return a;
    };
    N2 = item(menu1, "N2", QStringLiteral("Назад"), QKeySequence(Qt::Key_Escape), Pictures::icon(Pictures::Tool::Back),
              &TForm1::N2Click);
    menu1->addSeparator()->setObjectName(QStringLiteral("N3"));
    N4 = item(menu1, "N4", QStringLiteral("Новая Запись"), QKeySequence(Qt::CTRL | Qt::Key_N),
              Pictures::icon(Pictures::Tool::Add), &TForm1::N4Click);
    N5 = item(menu1, "N5", QStringLiteral("Править"), QKeySequence(Qt::CTRL | Qt::Key_E),
              Pictures::icon(Pictures::Tool::Edit), &TForm1::N5Click);
    N6 = item(menu1, "N6", QStringLiteral("Удалить"), QKeySequence(Qt::CTRL | Qt::Key_D),
              Pictures::icon(Pictures::Tool::Delete), &TForm1::N6Click);
    NFind = item(menu1, "NFind", QStringLiteral("Найти..."), QKeySequence(Qt::CTRL | Qt::Key_F), {}, &TForm1::NFindClick);
    menu1->addSeparator()->setObjectName(QStringLiteral("N7"));
    N14 = item(menu1, "N14", QStringLiteral("Реиндексация базы"), {}, {}, &TForm1::N14Click);
    menu1->addSeparator()->setObjectName(QStringLiteral("N15"));
    N8 = item(menu1, "N8", QStringLiteral("Выход"), QKeySequence(Qt::CTRL | Qt::Key_Q),
              Pictures::icon(Pictures::Tool::Exit), &TForm1::N8Click);
    menu1->addSeparator();
    NPlay = item(menu1, "NPlay", QStringLiteral("Исполнение"), QKeySequence(Qt::Key_F5), {}, &TForm1::NPlayClick);
    addGroupItems(menu1);
    AddMainSetItems(*this, menu1);
    menu1->addSeparator();
    NPhones = item(menu1, "NPhones", QStringLiteral("Песни на телефонах..."), QKeySequence(Qt::Key_F8), {},
                   &TForm1::NPhonesClick);
    Phones = new PhonePages(*catalogue_, prompts_, this);
    NPasteSong = item(menu1, "NPasteSong", QStringLiteral("Вставить песню"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V),
                      {}, &TForm1::NPasteSongClick);
    QMenu* menu11 = menuBar()->addMenu(QStringLiteral("Обновление"));
    menu11->setObjectName(QStringLiteral("N11"));
    N12 = item(menu11, "N12", QStringLiteral("Установить обновление из файла"), {}, {}, &TForm1::N12Click);
    N13 = item(menu11, "N13", QStringLiteral("Создать обновление"), {}, {}, &TForm1::N13Click);
    // Given N2 so the export items follow Back's enabled state, which is on only at the song
    // level.
    AddExchangeItems(*catalogue_, prompts_, *this, menu11, N2);
    QMenu* menu9 = menuBar()->addMenu(QStringLiteral("Справка"));
    menu9->setObjectName(QStringLiteral("N9"));
    N10 = item(menu9, "N10", QStringLiteral("О Программе"), QKeySequence(Qt::Key_F1),
               Pictures::icon(Pictures::Tool::About), &TForm1::N10Click);
    // The window starts at the group level, so the song-level items start disabled.
    N2->setEnabled(false);
    N5->setEnabled(false);
    N6->setEnabled(false);
    NPlay->setEnabled(false);
    NPasteSong->setEnabled(false);

    // Client area 570 x 460: tool bar, list, song panel, status bar over the photograph.
    const int toolBarHeight = 42;
    auto* central = new Backdrop(this, toolBarHeight);
    central->setObjectName(QStringLiteral("Backdrop"));
    // The central area is fixed at 570 by 460; every child below is placed in pixels within it.
    central->setFixedSize(570, 460);
    setCentralWidget(central);

    ToolBar1 = new QToolBar(central);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setGeometry(0, 0, 570, toolBarHeight);
    ToolBar1->setIconSize(QSize(32, 32));
    ToolBar1->setMovable(false);
    ToolBar1->setAutoFillBackground(true);
    auto tool = [this](const char* name, const QString& hint, Pictures::Tool picture, QAction* menuItem) {
        return MakeMenuToolButton(ToolBar1, name, hint, Pictures::icon(picture), menuItem);
    };
    ToolBar1->addSeparator();
    ToolButton2 = tool("ToolButton2", QStringLiteral("Добавить запись"), Pictures::Tool::Add, N4);
    ToolBar1->addWidget(ToolButton2);
    ToolButton3 = tool("ToolButton3", QStringLiteral("Редактировать"), Pictures::Tool::Edit, N5);
    // addWidget returns the button's action; hiding it keeps Edit and Delete off the tool bar
    // until setSongLevel shows them.
    ToolBar1->addWidget(ToolButton3)->setVisible(false);
    ToolButton4 = tool("ToolButton4", QStringLiteral("Удалить"), Pictures::Tool::Delete, N6);
    ToolBar1->addWidget(ToolButton4)->setVisible(false);
    ToolBar1->addSeparator();
    ToolButton6 = tool("ToolButton6", QStringLiteral("Выход"), Pictures::Tool::Exit, N8);
    ToolBar1->addWidget(ToolButton6);
    ToolBar1->addSeparator();
    ToolButton8 = tool("ToolButton8", QStringLiteral("Назад"), Pictures::Tool::Back, N2);
    ToolBar1->addWidget(ToolButton8);
    // Off like N2 at the group level.
    ToolButton8->setEnabled(false);

    ListBox1 = new TListBox(central);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // 8 pixels below the tool bar (y = 50) and 385 high, ending at 435, above the status bar at
    // 441.
    ListBox1->setGeometry(8, toolBarHeight + 8, 329, 385);
    ListBox1->setFont(pixelFont(QStringLiteral("Century Gothic"), 16));
    QPalette listPalette = ListBox1->palette();
    listPalette.setColor(QPalette::Base, kPaleGreen);
    ListBox1->setPalette(listPalette);
    ListBox1->SetItemHeight(21);
    connect(ListBox1, &TListBox::Click, this, [this] { guarded([this] { ListBox1Click(); }); });
    connect(ListBox1, &TListBox::DblClick, this, [this] { guarded([this] { ListBox1DblClick(); }); });
    // The key's character code is passed on to ListBox1KeyPress.
    connect(ListBox1, &TListBox::KeyPress, this, [this](int c) { guarded([this, c] { ListBox1KeyPress(c); }); });

    GroupBox1 = new QGroupBox(QStringLiteral("Информация о песне"), central);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // To the right of the list: 8 + 329 + 8 = 345.
    GroupBox1->setGeometry(345, toolBarHeight + 8, 217, 225);
    GroupBox1->setFont(pixelFont(QStringLiteral("Century Gothic"), 13));
    GroupBox1->setAutoFillBackground(true);
    QPalette boxPalette = GroupBox1->palette();
    boxPalette.setColor(QPalette::Window, kPaleGreen);
    GroupBox1->setPalette(boxPalette);
    // Captions are navy on white at x = 8; values, from the next lambda, are maroon at x = 16 and
    // start as "----".
    auto caption = [this](const char* name, const QString& text, int top) {
        auto* l = new TXPLabel(text, GroupBox1);
        l->setObjectName(QString::fromLatin1(name));
        l->move(8, top);
        l->setForegroundColor(QColor(0, 0, 128));
        l->setBackgroundColor(Qt::white);
        return l;
    };
    auto value = [this](const char* name, int top) {
        auto* l = new TXPLabel(kNoValue, GroupBox1);
        l->setObjectName(QString::fromLatin1(name));
        l->move(16, top);
        l->setFont(pixelFont(QStringLiteral("MS Sans Serif"), 13));
        l->setForegroundColor(QColor(128, 0, 0));
        l->setBackgroundColor(Qt::white);
        return l;
    };
    caption("XPLabel1", QStringLiteral("Название Песни:"), 20);
    Label1 = new QLabel(kNoValue, GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Wraps within 201 by 65, leaving room for a long title on several lines.
    Label1->setGeometry(8, 38, 201, 65);
    Label1->setWordWrap(true);
    // A title is shown as typed, never read as markup ("<B>..." would vanish into bold).
    Label1->setTextFormat(Qt::PlainText);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    caption("XPLabel2", QStringLiteral("Из Альбома:"), 106);
    XPLabel6 = value("XPLabel6", 124);
    caption("XPLabel3", QStringLiteral("Стиль:"), 146);
    XPLabel7 = value("XPLabel7", 164);
    caption("XPLabel4", QStringLiteral("Год:"), 186);
    XPLabel8 = value("XPLabel8", 204);

    StatusBar1 = new TStatusBar(central);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // The last 19 pixels of the area, at y = 441.
    StatusBar1->setGeometry(0, 460 - 19, 570, 19);
    StatusBar1->setAutoFillBackground(true);
    // The system's status bar font: "В Базе:" fits its 45-pixel panel only in it.
    StatusBar1->setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));
    // The four panels span 45 + 60 + 50 + 50 = 205 pixels; panel 1 holds the song count that
    // SongCount reads back.
    StatusBar1->AddPanel(45, Qt::AlignRight, false, QStringLiteral("В Базе:"));
    StatusBar1->AddPanel(60, Qt::AlignHCenter, true, QStringLiteral("0"));
    StatusBar1->AddPanel(50, Qt::AlignLeft, false, QStringLiteral("песен."));
    StatusBar1->AddPanel(50, Qt::AlignLeft, true);
    // Not a panel (the bar keeps its four): the rest of the bar past them, as the durability mark; the
    // font is made smaller, if need be, until the hint fits.
    EmptyHint = new QLabel(StatusBar1);
    EmptyHint->setObjectName(QStringLiteral("EmptyHint"));
    EmptyHint->setGeometry(215, 0, 570 - 215 - 4, 19);
    QFont hintFont = StatusBar1->font();
    // Shrinks the font one pixel at a time, down to 8 at least, until the hint is no wider than
    // the label less 2 pixels.
    while (hintFont.pixelSize() > 8 &&
           QFontMetrics(hintFont).horizontalAdvance(kEmptyCatalogueHint) > EmptyHint->width() - 2)
        hintFont.setPixelSize(hintFont.pixelSize() - 1);
    EmptyHint->setFont(hintFont);
    // Not a panel: shown past them only while changes are not safe from a crash.
    durabilityMark_ = new QLabel(QStringLiteral("Изменения не защищены от сбоя"), StatusBar1);
    durabilityMark_->setObjectName(QStringLiteral("DurabilityMark"));
    durabilityMark_->setGeometry(215, 0, 570 - 215 - 4, 19);
    durabilityMark_->setStyleSheet(QStringLiteral("color: #a00000;"));
    // Opaque and above the first-start hint, which it covers while shown.
    durabilityMark_->setAutoFillBackground(true);
    // Hidden until showDurability finds changes unprotected.
    durabilityMark_->hide();

    adjustSize();
    // The window is fixed at its laid-out size and cannot be resized.
    setFixedSize(sizeHint());
}

void TForm1::FormCreate()
{
    // The outcome of opening the catalogue is applied to the window.
    applyStart(store::OpenForStart(*catalogue_, edit::ReplayCommand));
}

void TForm1::FormDestroy()
{
    waitForLoading();
    if (searchIndexTimer_)
        searchIndexTimer_->stop(); // the tables are closing
    if (Phones)
        Phones->Close(); // it reads the tables
    // Errors while closing are shown with no parent window.
    RunShowingEngineErrors(prompts_, nullptr, [this] {
        CloseTables();
        catalogue_->EndJournal(); // a clean end: the files hold every change
    });
}

void TForm1::guarded(const std::function<void()>& handler)
{
    RunShowingEngineErrors(prompts_, this, handler);
}

void TForm1::setVisible(bool visible)
{
    // Only on the first showing: the modal about window runs first, then the window is centred on
    // the primary screen.
    if (visible && !shownOnce_) {
        shownOnce_ = true;
        // The about window greets the user before the main window is on the screen.
        if (Form5)
            Form5->exec();
        if (QScreen* s = QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - rect().center());
    }
    // Not before the catalogue is in: the list would stand empty. The load shows it.
    if (visible && loading_) {
        // The wait cursor is set only once, however often a show is asked for while loading; the
        // show is only recorded, and the window stays hidden.
        if (!showWhenLoaded_)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        showWhenLoaded_ = true;
        return;
    }
    // Hiding, and showing once loaded, pass straight through.
    QMainWindow::setVisible(visible);
}

QStringList TForm1::SongInfo() const
{
    return {Label1->text(), XPLabel6->Caption(), XPLabel7->Caption(), XPLabel8->Caption()};
}

int TForm1::SongCount() const
{
    // toInt gives 0 if the panel's text is not a number.
    return StatusBar1->Panel(1)->text().toInt();
}

void TForm1::SetSongCount(int count)
{
    StatusBar1->Panel(1)->setText(QString::number(count));
}

void TForm1::ClearSongInfo()
{
    Label1->setText(kNoValue);
    XPLabel6->setCaption(kNoValue);
    XPLabel7->setCaption(kNoValue);
    XPLabel8->setCaption(kNoValue);
}

void TForm1::GroupListRefill(store::TClientDataSet& table, TListBox* list)
{
    table.First();
    songListing_.Leave();
    // Cleared, then filled between BeginUpdate and EndUpdate, with the table walked from its first
    // record and returned to it.
    list->Clear();
    list->BeginUpdate();
    const int field = table.FieldByName("Groop").Index();
    for (; !table.Eof(); table.Next())
        list->Add(ToQ(table.Fields(field).AsString()));
    table.First();
    list->EndUpdate();
    if (list == ListBox1)
        EmptyHint->setText(list->Count() == 0 ? kEmptyCatalogueHint : QString());
}

void TForm1::SongListRefill(store::TClientDataSet& groups, store::TClientDataSet& songs, TListBox* list,
                            const std::string& group)
{
    songs.First();
    groups.SetIndexName(store::kGroupIndex);
    groups.SetKey();
    groups.FieldByName("Groop").SetAsString(group);
    // Positions the groups table's cursor on the group's record through a key lookup on
    // kGroupIndex.
    groups.GotoKey();
    // Refilling the group the list shows moves only the titles that changed since.
    songListing_.Fill(songs, list, group);
}

bool TForm1::TitleSearch(const QString& title)
{
    store::TClientDataSet& songs = ClientDataSet2;
    const std::string wanted = FromQ(title);
    songs.First();
    // An empty songs table finds nothing.
    if (songs.IsEmpty())
        return false;
    const int field = songs.FieldByName("Soong").Index();
    // A linear scan that tests the current record before each Next; seeking C among A, B, C tests
    // A, then B, then matches C and leaves the cursor there.
    while (songs.Fields(field).AsString() != wanted) {
        songs.Next();
        if (songs.Eof())
            return false; // the list and the tables have come apart: stop at the group's end
    }
    return true;
}

bool TForm1::SearchSelectedTitle()
{
    const int index = ListBox1->ItemIndex();
    // A selection of -1 is never searched for.
    return index >= 0 && TitleSearch(ListBox1->Item(index));
}

void TForm1::setSongLevel(bool songLevel)
{
    N2->setEnabled(songLevel);
    N5->setEnabled(songLevel);
    N6->setEnabled(songLevel);
    NPlay->setEnabled(songLevel);
    // The tool bar's actions are scanned to find those that hold the Edit and Delete buttons,
    // since their actions were not kept.
    for (QAction* a : ToolBar1->actions()) {
        QWidget* w = ToolBar1->widgetForAction(a);
        if (w == ToolButton3 || w == ToolButton4) {
            a->setVisible(songLevel);
            w->setVisible(songLevel); // at once, not at the tool bar's next layout pass
        }
    }
    ToolButton8->setEnabled(songLevel);
    // The group commands are enabled exactly when the song-level ones are not.
    NRenameGroup->setEnabled(!songLevel);
    NDeleteGroup->setEnabled(!songLevel);
    NMergeGroups->setEnabled(!songLevel);
    NMoveSong->setEnabled(songLevel);
    NPasteSong->setEnabled(songLevel);
}

void TForm1::ListBox1Click()
{
    // Does nothing at the group level; the panel is filled from the record TitleSearch left the
    // songs cursor on.
    if (CurrentGroup == kNoGroup || !SearchSelectedTitle())
        return;
    store::TClientDataSet& s = ClientDataSet2;
    Label1->setText(ToQ(s.FieldByName("Soong").AsString()));
    XPLabel6->setCaption(ToQ(s.FieldByName("Alboom").AsString()));
    XPLabel7->setCaption(ToQ(s.FieldByName("Style").AsString()));
    XPLabel8->setCaption(ToQ(s.FieldByName("Year").AsString()));
}

void TForm1::ListBox1DblClick()
{
    const int index = ListBox1->ItemIndex();
    if (CurrentGroup == kNoGroup) {
        if (index < 0)
            return;
        CurrentGroup = FromQ(ListBox1->Item(index));
        SongListRefill(ClientDataSet1, ClientDataSet2, ListBox1, CurrentGroup);
        // The album choices are refilled from every record the albums table yields after the group
        // is entered.
        if (AlbumChoices) {
            store::TClientDataSet& albums = ClientDataSet3;
            albums.First();
            AlbumChoices->clear();
            for (; !albums.Eof(); albums.Next())
                AlbumChoices->addItem(ToQ(albums.FieldByName("Alboom").AsString()));
        }
        setSongLevel(true);
        return;
    }
    if (ListBox1->Count() == 0 || index < 0)
        return;
    const QString title = ListBox1->Item(index);
    ClientDataSet2.First();
    if (!TitleSearch(title))
        return;
    OpenSongTextFor(title);
}

void TForm1::ListBox1KeyPress(int character)
{
    switch (character) {
    // Enter acts as a double click, and Escape or Backspace as Back.
    case 13:
        if (ListBox1->ItemIndex() >= 0)
            ListBox1DblClick();
        break;
    case 27:
    case 8:
        // Back works only while N2 is enabled, that is, at the song level.
        if (N2->isEnabled())
            N2Click();
        break;
    default:
        break;
    }
}

void TForm1::N2Click()
{
    // Checked even when called through the item, since the shortcut and the tool button share it.
    if (!N2->isEnabled() || CurrentGroup == kNoGroup)
        return;
    ShowGroupLevel();
}

void TForm1::ShowGroupLevel()
{
    GroupListRefill(ClientDataSet1, ListBox1);
    // The groups are refilled first, then the level is reset, the song-level commands are turned
    // off and the panel is cleared.
    CurrentGroup = kNoGroup;
    setSongLevel(false);
    ClearSongInfo();
}

void TForm1::N8Click()
{
    close();
}

} // namespace ui
