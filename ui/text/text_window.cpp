/*
 * TForm2 is a modal dialog over the catalogue's songs table: buildWindow makes its menus, tool
 * bar, memo and status bar, and each menu item runs its handler through guarded, so an engine
 * error is shown in a box. The memo is read-only in view state and writable in edit state, both
 * set by setEditState. apply fits the memo to code page 1251, writes its lines through DBMemo1 and
 * posts the record, while cancel reloads the stored text or drops an unposted new song. done runs
 * FormClose first, which may ask whether to save and can keep the window open. The transposition
 * state in chords_ is reset by forgetShift whenever the memo again shows what is stored.
 */
#include "ui/text/text_window.h"

#include "song/codepage.h"
#include "song/record.h"
#include "store/catalogue.h"
#include "store/datapacket.h"
#include "ui/common/code_page_question.h"
#include "ui/common/cp1251.h"
#include "ui/common/fonts.h"
#include "ui/common/main_list.h"
#include "ui/common/menu_command.h"
#include "ui/common/pictures.h"
#include "ui/common/prompts.h"
#include "ui/common/save_file.h"
#include "ui/common/status_bar.h"
#include "ui/sets/set_commands.h"
#include "ui/text/code_page.h"
#include "ui/text/db_memo.h"
#include "ui/text/memo_lines.h"
#include "ui/text/printout.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScreen>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

namespace {

const QString kSaveQuestion = QStringLiteral("Сохранить Изменения?");
const QString kPrintError = QStringLiteral("Ошибка печати текста.");
// Bounds in points for the font size steps of N14Click and N15Click.
constexpr int kMinSize = 4;
constexpr int kMaxSize = 36;

// The windows lay fonts out at 96 dots per inch, whatever the screen says.
int pixelsForPoints(int points) { return qRound(points * 96.0 / 72.0); }

// The name with its extension (after the last dot of the file name) replaced by ".txt".
QString withTxtExtension(const QString& name)
{
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Only a dot after the last slash starts an extension: "dir/song.doc" becomes "dir/song.txt",
    // "a.b/song" becomes "a.b/song.txt", and "song.txt" stays as it is.
    const QString stem = dot > slash ? name.left(dot) : name;
    return stem + QStringLiteral(".txt");
}

} // namespace

QString SongFileStem(const std::string& group, const QString& title)
{
    // Group and title are joined in code page 1251 before song::FileStem makes a file name of
    // them.
    return ToQ(song::FileStem(group + '-' + FromQ(title)));
}

TForm2::TForm2(store::Catalogue& catalogue, Prompts& prompts, MainList& list, QWidget* parent)
    : QDialog(parent), catalogue_(catalogue), prompts_(prompts), list_(list)
{
    setObjectName(QStringLiteral("Form2"));
    // setEditState uses the actions and tool buttons that buildWindow makes, so it must come
    // after; the window starts in view state.
    buildWindow();
    setEditState(false);
}

TForm2::~TForm2() = default;

Prompts& TForm2::prompts() const { return prompts_; }

void TForm2::buildWindow()
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    layout->setMenuBar(MainMenu1);

    auto item = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key,
                       const QIcon& icon, void (TForm2::*handler)()) {
        QAction* a = MakeMenuItem(menu, name, caption, key, icon);
        // The handler runs inside guarded, so an engine error it throws is shown in a box and the
        // triggered slot returns normally.
        connect(a, &QAction::triggered, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
        return a;
    };
    auto separator = [](QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(QString::fromLatin1(name)); };

    QMenu* action = MainMenu1->addMenu(QStringLiteral("Деиствие"));
    action->setObjectName(QStringLiteral("N5"));
    N6 = item(action, "N6", QStringLiteral("Сохранить Как... (.txt)"), QKeySequence(Qt::CTRL | Qt::Key_S),
              Pictures::icon(Pictures::Tool::Save), &TForm2::N6Click);
    N7 = item(action, "N7", QStringLiteral("Печать"), QKeySequence(Qt::CTRL | Qt::Key_P),
              Pictures::icon(Pictures::Tool::Print), &TForm2::N7Click);
    separator(action, "N17");
    N9 = item(action, "N9", QStringLiteral("Перенос по словам"), {}, {}, &TForm2::N9Click);
    N9->setCheckable(true);
    N12 = action->addMenu(QStringLiteral("Кодировка"));
    N12->setObjectName(QStringLiteral("N12"));
    N12->menuAction()->setObjectName(QStringLiteral("N12"));
    WindowsDOS1 = item(N12, "WindowsDOS1", QStringLiteral("Windows->DOS"), {}, {}, &TForm2::WindowsDOS1Click);
    DOSWindows1 = item(N12, "DOSWindows1", QStringLiteral("DOS->Windows"), {}, {}, &TForm2::DOSWindows1Click);
    separator(action, "N10");
    N1 = item(action, "N1", QStringLiteral("Править"), QKeySequence(Qt::CTRL | Qt::Key_E),
              Pictures::icon(Pictures::Tool::Edit), &TForm2::N1Click);
    N2 = item(action, "N2", QStringLiteral("Применить"), {}, Pictures::icon(Pictures::Tool::Apply), &TForm2::N2Click);
    N3 = item(action, "N3", QStringLiteral("Отмена"), {}, Pictures::icon(Pictures::Tool::Cancel), &TForm2::N3Click);
    separator(action, "N13");
    N4 = item(action, "N4", QStringLiteral("Закрыть"), QKeySequence(Qt::Key_Escape),
              Pictures::icon(Pictures::Tool::Close), &TForm2::N4Click);
    separator(action, "N18");
    Export1 = item(action, "Export1", QStringLiteral("Экспорт..."), {}, {}, &TForm2::Export1Click);
    // The song a set receives is the main list's listed group plus the window title, read when the
    // item runs, not when the menu is built.
    AddSongToSetItems(prompts_, catalogue_.Sets(), action, this, [this] { return store::SetSong{list_.ListedGroup(), FromQ(windowTitle())}; });

    QMenu* font = MainMenu1->addMenu(QStringLiteral("Шрифт"));
    font->setObjectName(QStringLiteral("N8"));
    N11 = item(font, "N11", QStringLiteral("Настройка"), {}, Pictures::icon(Pictures::Tool::FontSettings),
               &TForm2::N11Click);
    separator(font, "N16");
    N14 = item(font, "N14", QStringLiteral("Увеличить на \"1\""), {}, Pictures::icon(Pictures::Tool::FontLarger),
               &TForm2::N14Click);
    N15 = item(font, "N15", QStringLiteral("Уменьшить на \"1\""), {}, Pictures::icon(Pictures::Tool::FontSmaller),
               &TForm2::N15Click);
    buildChordsMenu();

    // Tool bar: flat 39 x 38 buttons, each running its menu item while the item is enabled.
    ToolBar1 = new QFrame(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(2, 2, 2, 2);
    bar->setSpacing(0);
    auto toolSeparator = [this, bar](const char* name) {
        auto* s = new QFrame(ToolBar1);
        s->setObjectName(QString::fromLatin1(name));
        s->setFrameShape(QFrame::VLine);
        s->setFrameShadow(QFrame::Sunken);
        s->setFixedSize(8, 38);
        bar->addWidget(s);
    };
    auto tool = [this, bar](const char* name, const QString& hint, Pictures::Tool picture, QAction* menuItem) {
        QToolButton* b = MakeMenuToolButton(ToolBar1, name, hint, Pictures::icon(picture), menuItem);
        bar->addWidget(b);
        return b;
    };
    toolSeparator("ToolButton1");
    ToolButton2 = tool("ToolButton2", QStringLiteral("Править"), Pictures::Tool::Edit, N1);
    ToolButton3 = tool("ToolButton3", QStringLiteral("Применить"), Pictures::Tool::Apply, N2);
    ToolButton4 = tool("ToolButton4", QStringLiteral("Отмена"), Pictures::Tool::Cancel, N3);
    toolSeparator("ToolButton5");
    ToolButton7 = tool("ToolButton7", QStringLiteral("Печать"), Pictures::Tool::Print, N7);
    toolSeparator("ToolButton8");
    ToolButton6 = tool("ToolButton6", QStringLiteral("Закрыть"), Pictures::Tool::Close, N4);
    bar->addStretch(1);
    layout->addWidget(ToolBar1);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // The memo starts unwrapped with both scroll bars shown; N9Click switches wrapping and the
    // horizontal bar together.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The filter lets eventFilter see the memo's keys first: the chords shortcuts, Shift+Enter,
    // and the + and - font keys.
    Memo1->installEventFilter(this);
    layout->addWidget(Memo1, 1);

    DBMemo1 = new TDBMemo(catalogue_.DataSource2, this);

    StatusBar1 = new TStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->AddPanel(60, Qt::AlignRight, false, QStringLiteral("Шрифт:"));
    StatusBar1->AddPanel(50, Qt::AlignHCenter, true);
    StatusBar1->AddPanel(50, Qt::AlignLeft, true);
    buildChordsPanel();
    layout->addWidget(StatusBar1);

    QFont memoFont = pixelFont(QStringLiteral("Courier New"), 13);
    memoFont.setStyleHint(QFont::TypeWriter);
    memoFont.setFixedPitch(true);
    // pixelFont gives a 13-pixel font, and setPointSize replaces that size with 10 points.
    // setMemoFont then shows it at pixelsForPoints(10), which is 10 × 96 / 72 = 13.33, rounded to
    // 13 pixels.
    memoFont.setPointSize(10);
    setMemoFont(memoFont);

    // Client area 647 x 438 below the menu bar.
    resize(647, 438 + MainMenu1->sizeHint().height());
}

bool TForm2::guarded(const std::function<void()>& handler)
{
    return RunShowingEngineErrors(prompts(), this, handler);
}

bool TForm2::EditState() const { return !Memo1->isReadOnly(); }

void TForm2::setEditState(bool edit)
{
    // Leaving edit state resets the interaction flags to selection only, so the read-only memo can
    // still be selected with the mouse and keyboard.
    Memo1->setReadOnly(!edit);
    if (!edit)
        Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    N1->setEnabled(!edit);
    N2->setEnabled(edit);
    // N3 stays enabled but is visible only in edit state; FormShow reads that visibility to set
    // NewSongMode.
    N3->setEnabled(true);
    N3->setVisible(edit);
    ToolButton2->setVisible(!edit);
    ToolButton3->setVisible(edit);
    ToolButton4->setVisible(edit);
}

void TForm2::setMemoFont(const QFont& font)
{
    QFont f = font;
    int points = f.pointSize();
    // A font from the dialog may carry a pixel size and no point size. The points then come from
    // pointSizeF, or from the pixels at 96 per inch (16 px gives 12 pt), and are never below 1.
    if (points <= 0)
        points = f.pointSizeF() > 0 ? qRound(f.pointSizeF()) : qRound(f.pixelSize() * 72.0 / 96.0);
    f.setPointSize(qMax(1, points));
    // memoFont_ keeps the point size for printing, the font dialog and the size steps; the memo
    // itself is given the pixel size that pixelsForPoints makes of it.
    memoFont_ = f;
    QFont shown = f;
    shown.setPixelSize(pixelsForPoints(f.pointSize()));
    Memo1->setFont(shown);
    StatusBar1->Panel(1)->setText(QString::number(f.pointSize()));
}

void TForm2::LoadStoredText()
{
    // The memo now shows the stored key, so any transposition state is dropped.
    PutLines(*Memo1, SplitLines(DBMemo1->Text()));
    forgetShift();
}

void TForm2::PrepareNewSong(const QString& title, const std::string& text)
{
    // The memo is bound to the text field of the inserted record; apply is the only place that
    // posts the record.
    DBMemo1->SetDataField("text");
    setEditState(true);
    Memo1->clear();
    if (!text.empty())
        PutLines(*Memo1, SplitLines(text));
    forgetShift();
    setWindowTitle(title);
}

int TForm2::ShowNewSong(const QString& title, const std::string& text)
{
    PrepareNewSong(title, text);
    return exec();
}

void TForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised window is restored;
    // only a show requested by the program centres the window and runs FormShow.
    if (event->spontaneous())
        return;
    CentreOnFirstShow(this, shownOnce_);
    FormShow();
}

void TForm2::FormShow()
{
    NewSongMode = N3->isVisible();
    Memo1->setFocus();
    StatusBar1->Panel(1)->setText(QString::number(FontSize()));
}

void TForm2::done(int result)
{
    // closing_ stops re-entry: FormClose may call cancel, and cancel calls close() for a new song
    // only while closing_ is false.
    if (!closing_) {
        closing_ = true;
        stayOpen_ = false;
        const bool ok = guarded([this] { FormClose(); });
        closing_ = false;
        // stayOpen_ is set when the user chose to save and apply returned false; an engine error
        // inside FormClose keeps the window open as well.
        if (!ok || stayOpen_)
            return; // the window stays open in the state it was in
        showUntransposed(); // closing forgets the shift
    }
    QDialog::done(result);
}

void TForm2::FormClose()
{
    // Nothing can have changed in view state, so the window closes without a question.
    if (!EditState())
        return;
    // The memo in stored form (CR LF breaks, code page 1251) is compared with the field's text.
    // When they are equal there is nothing to save, and cancel returns to view state, dropping an
    // unposted new song.
    if (FromQ(MemoText(*Memo1)) == DBMemo1->Text()) {
        cancel();
        return;
    }
    // Yes stores the memo; No throws the edits away through cancel.
    if (prompts().Confirm(this, kSaveQuestion))
        stayOpen_ = !apply();
    else
        cancel();
}

void TForm2::N1Click() { setEditState(true); }

void TForm2::N2Click() { apply(); }

bool TForm2::fitMemoToCodePage()
{
    // FitForStoring returns the lines in 1251 with look-alikes put in for missing characters, or
    // nothing when the user goes back to editing.
    const QStringList lines = MemoLines(*Memo1);
    const std::optional<std::vector<std::string>> fitted = FitForStoring(prompts(), this, lines);
    if (!fitted) {
        Memo1->setFocus();
        return false;
    }
    // Only the lines that change are rewritten, so the memo keeps its lines and its place.
    QTextBlock block = Memo1->document()->begin();
    // Lines and blocks are walked in step from the first block, and the walk stops when either
    // runs out.
    for (size_t i = 0; i < fitted->size() && block.isValid(); ++i, block = block.next()) {
        const QString line = ToQ((*fitted)[i]);
        if (line == lines[static_cast<qsizetype>(i)])
            continue;
        // The cursor selects from the block's start to its end, so insertText replaces the block's
        // text and leaves its separator in place.
        QTextCursor c(block);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.insertText(line);
    }
    return true;
}

bool TForm2::apply()
{
    store::TClientDataSet& songs = catalogue_.ClientDataSet2;
    if (!fitMemoToCodePage())
        return false;
    // A new song's record is still inserted and unposted, so it is posted without Edit. The title
    // given to the main list is read from the record before Post.
    if (NewSongMode) {
        DBMemo1->SetLines(MemoLines(*Memo1));
        const std::string title = songs.FieldByName("Soong").AsString();
        songs.Post();
        list_.SongAdded(title);
        setEditState(false);
        NewSongMode = false;
        forgetShift(); // what is shown is now what is stored
        return true;
    }
    // The stored song's record is put in edit mode first. An engine error while writing or posting
    // cancels those edits on the dataset and goes on to guarded, leaving the window in edit state.
    songs.Edit();
    try {
        DBMemo1->SetLines(MemoLines(*Memo1));
        songs.Post();
    } catch (const store::EngineError&) {
        songs.Cancel();
        throw;
    }
    setEditState(false);
    forgetShift(); // what is shown is now what is stored
    return true;
}

void TForm2::N3Click() { cancel(); }

void TForm2::cancel()
{
    setEditState(false);
    // A new song has no stored text to go back to: the inserted record is cancelled and the window
    // closes, unless done is already closing it.
    if (NewSongMode) {
        catalogue_.ClientDataSet2.Cancel();
        NewSongMode = false;
        if (!closing_)
            close();
        return;
    }
    // A stored song gets its stored text back in the memo, which also drops any transposition.
    LoadStoredText();
}

void TForm2::N4Click() { close(); }

void TForm2::N6Click()
{
    FileDialogSettings settings;
    settings.filter = QStringLiteral("Текстовые файлы|*.txt");
    settings.initialDir = QString::fromStdString(catalogue_.AppDir);
    // The proposed file sits in the application's folder, named by group and title plus
    // song::kTextExtension.
    settings.fileName = SongFileStem(list_.ListedGroup(), windowTitle()) + QString::fromUtf8(song::kTextExtension);
    const std::optional<QString> chosen = prompts().SaveFile(this, settings);
    // A cancelled dialog or an empty name writes nothing.
    if (!chosen || chosen->isEmpty())
        return;
    // Whatever extension the user typed is replaced by .txt.
    const QString path = withTxtExtension(*chosen);
    // Written beside the target and renamed over it, so a failed write leaves the old file whole.
    WriteShowingFailure(prompts(), this,
                        [&] { store::WriteFileAtomically(path.toStdString(), FromQ(MemoText(*Memo1))); });
}

void TForm2::N7Click()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setCopyCount(1);
    // The job's name in the printer queue, and the name a PDF file is proposed under.
    printer.setDocName(SongFileStem(list_.ListedGroup(), windowTitle()));
    if (!prompts().Print(this, printer))
        return;
    PrintChannel channel(printer);
    // The printout takes the lines as the screen shows them, so with wrapping on each wrapped
    // piece starts its own printed line. It uses the point-sized memoFont_, not the memo's pixel
    // font.
    const bool ok = PrintOut(channel, ShownLines(*Memo1), memoFont_, ToQ(list_.ListedGroup()), windowTitle());
    // What was drawn is kept after a failure too, up to the piece where printing stopped.
    lastPrintout_ = channel.Drawn();
    if (!ok)
        prompts().Error(this, kPrintError);
}

void TForm2::N9Click()
{
    // wrap is the new state: it is true when the memo was unwrapped until now.
    const bool wrap = Memo1->lineWrapMode() == QPlainTextEdit::NoWrap;
    Memo1->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // With wrapping on, the horizontal bar has nothing to scroll, so it is hidden.
    Memo1->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    N9->setChecked(wrap);
}

void TForm2::convert(std::string (*conversion)(std::string_view))
{
    // A view-state transposition is only shown, never stored: convert the text as it is stored.
    if (!EditState())
        showUntransposed();
    // After ConvertMemo, N1Click enters edit state and N2Click applies, so a conversion is stored
    // at once; if apply returns false, the window stays in edit state.
    ConvertMemo(*Memo1, conversion);
    N1Click();
    N2Click();
}

void TForm2::WindowsDOS1Click() { convert(&song::WindowsToDos); }

void TForm2::DOSWindows1Click() { convert(&song::DosToWindows); }

void TForm2::N11Click()
{
    // A cancelled font dialog leaves the font as it was.
    if (const std::optional<QFont> chosen = prompts().Font(this, memoFont_))
        setMemoFont(*chosen);
}

void TForm2::N14Click()
{
    // Size steps work only in view state and stop at the bounds: at 36 points, N14Click does
    // nothing.
    if (EditState() || FontSize() >= kMaxSize)
        return;
    QFont f = memoFont_;
    f.setPointSize(FontSize() + 1);
    setMemoFont(f);
}

void TForm2::N15Click()
{
    // At 4 points, or in edit state, N15Click does nothing.
    if (EditState() || FontSize() <= kMinSize)
        return;
    QFont f = memoFont_;
    f.setPointSize(FontSize() - 1);
    setMemoFont(f);
}

bool TForm2::eventFilter(QObject* watched, QEvent* event)
{
    // The chords keys work while the memo has the focus, whatever the memo would make of them.
    if (watched == Memo1 && event->type() == QEvent::ShortcutOverride
        && isChordsShortcut(*static_cast<QKeyEvent*>(event))) {
        // Ignoring the ShortcutOverride while reporting it as handled keeps the memo from claiming
        // the key, so the window's shortcut fires, Ctrl+Up for one.
        event->ignore();
        return true;
    }
    if (watched == Memo1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A soft line break would be no line of the text: Shift+Enter breaks the line like Enter.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ShiftModifier)
            && EditState()) {
            QTextCursor c = Memo1->textCursor();
            // insertBlock makes a new block, which MemoLines and MemoText count as a line of its
            // own.
            c.insertBlock();
            Memo1->setTextCursor(c);
            return true;
        }
        const QString text = key->text();
        if (text == QLatin1String("+") || text == QLatin1String("-")) {
            // view is read before the handler runs. In edit state the size handlers return at
            // once, and the key is still typed as '+' or '-'.
            const bool view = !EditState();
            guarded([this, &text] { text == QLatin1String("+") ? N14Click() : N15Click(); });
            if (view)
                return true; // nothing is typed into a read-only memo
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ui
