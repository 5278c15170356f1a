/*
 * Builds and runs the song details dialog. In new-song mode it inserts a record into the main
 * window's songs table and hands it to the text window; in edit mode it rewrites the record found
 * by OldSongTitle. The album box with its Add and Del buttons also edits the albums table, and
 * picking an album copies that album's year into the year field. Each button handler runs through
 * guarded, so an engine error is shown and any songs or albums record left in insert or edit state
 * is cancelled. Texts are fitted to code page 1251 and cut to the field width before they are
 * compared or stored.
 */
#include "ui/dialogs/song_details_dialog.h"

#include "controls/xpbutton.h"
#include "controls/xpedit.h"
#include "controls/xpgroupbox.h"
#include "song/record.h"
#include "store/dataset.h"
#include "ui/common/code_page_question.h"
#include "ui/common/cp1251.h"
#include "ui/common/fonts.h"
#include "ui/common/list_box.h"
#include "ui/common/menu_command.h"
#include "ui/common/prompts.h"
#include "ui/dialogs/sorted_combo_box.h"
#include "ui/dialogs/upper_case.h"
#include "ui/main/main_window.h"
#include "ui/text/text_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>

namespace ui {

namespace {

// Width of the Alboom and Style fields: longer texts are compared and stored cut to it.
constexpr int kFieldWidth = song::kNameWidth;

// Counts bytes of the 1251 text, not characters. A text of kFieldWidth + 5 bytes keeps only its
// first kFieldWidth bytes, so comparisons match the cut value that was stored.
std::string cut(std::string text)
{
    if (text.size() > static_cast<size_t>(kFieldWidth))
        text.resize(kFieldWidth);
    return text;
}

} // namespace

TForm3::TForm3(TForm1& form1, QWidget* parent) : QDialog(parent), form1_(form1)
{
    setObjectName(QStringLiteral("Form3"));
    buildWindow();
}

TForm3::~TForm3() = default;

void TForm3::buildWindow()
{
    setWindowTitle(QStringLiteral("Данные"));
    // Single border with the close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(433, 210);
    setFont(pixelFont(QStringLiteral("MS Sans Serif"), 11));

    // The group box starts in new-song mode. proceed treats any caption other than kNewSongMode as
    // an edit, so opening the dialog for an edit means changing this caption.
    XPGroupBox1 = new TXPGroupBox(kNewSongMode, this);
    XPGroupBox1->setObjectName(QStringLiteral("XPGroupBox1"));
    XPGroupBox1->setGeometry(8, 8, 417, 193);
    XPGroupBox1->setBorderColor(Qt::black);
    XPGroupBox1->setFont(font());

    auto label = [this](const char* name, const QString& text, int x, int y) {
        auto* l = new QLabel(text, XPGroupBox1);
        l->setObjectName(QString::fromLatin1(name));
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    auto button = [this](const char* name, const QString& caption, const QRect& r) {
        auto* b = new TXPButton(caption, XPGroupBox1);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(r);
        return b;
    };

    XPEdit1 = new TXPEdit(XPGroupBox1);
    XPEdit1->setObjectName(QStringLiteral("XPEdit1"));
    XPEdit1->setGeometry(10, 28, 281, 19);
    // The title can be no longer than the stored record's title field.
    XPEdit1->setMaxLength(song::kTitleField.width);
    // Each typed key goes through UpperTypedChar, so small letters become capitals while typing;
    // preset or pasted text is upper-cased later, in FormShow and proceed.
    XPEdit1->setOnKeyPress(&UpperTypedChar);
    Label1 = label("Label1", QStringLiteral("*** Название песни"), 297, 31);

    Label2 = label("Label2", QStringLiteral("Из альбома:"), 10, 58);
    ComboBox2 = new TSortedComboBox(XPGroupBox1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setGeometry(10, 74, 281, 21);
    ComboBox2->lineEdit()->setMaxLength(kFieldWidth);
    // The box starts on the unknown album, which the Add and Del buttons and the album step of
    // proceed all skip.
    ComboBox2->setEditText(kUnknownAlbum);
    // TSortedComboBox emits activated both for a pick from the list and for an Up or Down step, so
    // either one fills in that album's year.
    connect(ComboBox2, &QComboBox::activated, this, [this] { ComboBox2Click(); });
    XPButton3 = button("XPButton3", QStringLiteral("Add"), QRect(297, 74, 33, 21));
    XPButton4 = button("XPButton4", QStringLiteral("Del"), QRect(336, 74, 73, 21));

    Label3 = label("Label3", QStringLiteral("Стиль"), 10, 104);
    auto* styles = new TSortedComboBox(XPGroupBox1);
    ComboBox1 = styles;
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(10, 120, 201, 21);
    ComboBox1->lineEdit()->setMaxLength(kFieldWidth);
    // The styles are only suggestions: the box stays editable, so any style up to kFieldWidth can
    // be typed.
    ComboBox1->addItems({QStringLiteral("Армейские"), QStringLiteral("Афганские"), QStringLiteral("Бардовская песня"),
                         QStringLiteral("Джаз"), QStringLiteral("Классика"), QStringLiteral("Металл"),
                         QStringLiteral("Панк Рок"), QStringLiteral("Попса"), QStringLiteral("Рок"),
                         QStringLiteral("РЭП")});
    ComboBox1->setEditText(QString::fromUtf8(song::kUnknownStyleUtf8));

    Label4 = label("Label4", QStringLiteral("Год"), 226, 104);
    XPEdit4 = new TXPEdit(XPGroupBox1);
    XPEdit4->setObjectName(QStringLiteral("XPEdit4"));
    XPEdit4->setGeometry(226, 121, 49, 19);
    XPEdit4->setMaxLength(song::kYearWidth);
    XPEdit4->setText(QString::fromUtf8(song::kUnknownYear));

    XPButton1 = button("XPButton1", QStringLiteral("Продолжить"), QRect(248, 156, 73, 25));
    XPButton2 = button("XPButton2", QStringLiteral("Отмена"), QRect(329, 156, 73, 25));

    connect(XPButton1, &TXPButton::clicked, this, [this] { XPButton1Click(); });
    connect(XPButton2, &TXPButton::clicked, this, [this] { XPButton2Click(); });
    connect(XPButton3, &TXPButton::clicked, this, [this] { XPButton3Click(); });
    connect(XPButton4, &TXPButton::clicked, this, [this] { XPButton4Click(); });

    setTabOrder(XPEdit1, ComboBox2);
    setTabOrder(ComboBox2, XPButton3);
    setTabOrder(XPButton3, XPButton4);
    setTabOrder(XPButton4, ComboBox1);
    setTabOrder(ComboBox1, XPEdit4);
    setTabOrder(XPEdit4, XPButton1);
    setTabOrder(XPButton1, XPButton2);
}

void TForm3::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Show events that come from the window system are skipped, so FormShow's reset runs only when
    // the program itself shows the dialog.
    if (event->spontaneous())
        return;
    CentreOnFirstShow(this, shownOnce_);
    FormShow();
}

void TForm3::keyPressEvent(QKeyEvent* event)
{
    // Esc does only what the focused control does with it; the window closes in its own ways.
    if (event->matches(QKeySequence::Cancel)) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm3::FormShow()
{
    // A title preset by the main window gets the same upper-casing that typed keys get.
    XPEdit1->setText(UpperQ(XPEdit1->text()));
    XPEdit1->setFocus();
}

void TForm3::guarded(const std::function<void()>& handler)
{
    // The second lambda runs when the handler fails. It cancels a pending insert or edit on both
    // tables, so a half-filled record is not posted later.
    RunShowingEngineErrors(form1_.prompts(), this, handler, [this] {
        // A record left half-made by the failed step is dropped, so the tables stay usable.
        for (store::TClientDataSet* t : {&form1_.ClientDataSet2, &form1_.ClientDataSet3}) {
            const store::DataSetState s = t->State();
            if (s == store::DataSetState::Insert || s == store::DataSetState::Edit)
                t->Cancel();
        }
    });
}

std::string TForm3::albumText() const
{
    // The album as it would be stored: box text converted to 1251 and cut to the field width.
    return cut(FromQ(ComboBox2->currentText()));
}

std::string TForm3::styleText() const
{
    return cut(FromQ(ComboBox1->currentText()));
}

bool TForm3::titleTaken(const std::string& title)
{
    store::TClientDataSet& songs = form1_.ClientDataSet2;
    // The field index is looked up once; the loop then reads that field on every row while moving
    // the cursor.
    const int field = songs.FieldByName("Soong").Index();
    bool taken = false;
    // The loop does not stop at the first match: it warns once per matching row and always leaves
    // the cursor at Eof, which is why callers call First afterwards.
    for (songs.First(); !songs.Eof(); songs.Next()) {
        if (songs.Fields(field).AsString() != title)
            continue;
        taken = true;
        form1_.prompts().Warning(this, QStringLiteral("Такое название песни уже существует!"));
    }
    return taken;
}

void TForm3::XPButton1Click()
{
    guarded([this] { proceed(); });
}

void TForm3::proceed()
{
    store::TClientDataSet& songs = form1_.ClientDataSet2;
    store::TClientDataSet& albums = form1_.ClientDataSet3;
    Prompts& prompts = form1_.prompts();

    // Nothing is stored, the album step included, until every character fits the code page.
    const std::optional<std::vector<std::string>> fitted = FitForStoring(
        prompts, this, {XPEdit1->text(), ComboBox2->currentText(), ComboBox1->currentText(), XPEdit4->text()});
    if (!fitted) {
        XPEdit1->setFocus();
        return;
    }
    // Only fields whose fitted text differs are rewritten, so the dialog shows exactly what will
    // be stored.
    if (const QString t = ToQ((*fitted)[0]); t != XPEdit1->text())
        XPEdit1->setText(t);
    if (const QString t = ToQ((*fitted)[1]); t != ComboBox2->currentText())
        ComboBox2->setEditText(t);
    if (const QString t = ToQ((*fitted)[2]); t != ComboBox1->currentText())
        ComboBox1->setEditText(t);
    if (const QString t = ToQ((*fitted)[3]); t != XPEdit4->text())
        XPEdit4->setText(t);

    // The title is upper-cased again after fitting, because fitting may have replaced characters
    // of a pasted title.
    XPEdit1->setText(UpperQ(XPEdit1->text()));
    const std::string album = albumText();
    const std::string year = FromQ(XPEdit4->text());

    // Album step. Every album row with this name takes the typed year: an album stored with 1990,
    // typed as 1991, is edited to 1991. With no such row the user is asked whether to add the
    // album. Refusing still lets the song keep this album name.
    if (ToQ(album) != kUnknownAlbum) {
        const int name = albums.FieldByName("Alboom").Index();
        const int yearField = albums.FieldByName("Year").Index();
        bool found = false;
        for (albums.First(); !albums.Eof(); albums.Next()) {
            if (albums.Fields(name).AsString() != album)
                continue;
            found = true;
            if (albums.Fields(yearField).AsString() != year) {
                albums.Edit();
                albums.Fields(yearField).SetAsString(year);
                albums.Post();
            }
        }
        if (!found
            && prompts.Confirm(this, QStringLiteral("Альбома ") + ComboBox2->currentText() + QStringLiteral(" Нет в списке! Добавить?"))) {
            albums.Insert();
            albums.FieldByName("Alboom").SetAsString(album);
            albums.FieldByName("Year").SetAsString(year);
            albums.Post();
            ComboBox2->addItem(ToQ(album));
        }
    }

    const std::string title = FromQ(XPEdit1->text());
    // The title check comes after the album step, so an empty title still leaves any album change
    // made above.
    if (title.empty()) {
        prompts.Warning(this, QStringLiteral("Введите название песни!"));
        return;
    }
    const std::string style = styleText();

    if (XPGroupBox1->Caption() == kNewSongMode) {
        // A duplicate title stops the save with the dialog open. titleTaken left the cursor at
        // Eof, so it is moved back to the first row.
        if (titleTaken(title)) {
            songs.First();
            XPEdit1->setFocus();
            return;
        }
        if (!form1_.Form2)
            return; // no window to take the text, so no record that would stay pending
        // The new record is filled and left pending; ShowNewSong receives the title as shown and
        // PastedText for the text window.
        songs.Insert();
        songs.FieldByName("Soong").SetAsString(title);
        songs.FieldByName("Alboom").SetAsString(album);
        songs.FieldByName("Style").SetAsString(style);
        songs.FieldByName("Year").SetAsString(year);
        form1_.Form2->ShowNewSong(XPEdit1->text(), PastedText);
        // The text window posts or drops the record; never leave it pending behind us.
        if (songs.State() == store::DataSetState::Insert)
            songs.Cancel();
        accept();
        return;
    }

    // A title left unchanged skips the duplicate check, so a song never clashes with itself. On a
    // clash the old title is restored in the edit.
    if (title != OldSongTitle && titleTaken(title)) {
        XPEdit1->setText(ToQ(OldSongTitle));
        songs.First();
        XPEdit1->setFocus();
        return;
    }
    const int field = songs.FieldByName("Soong").Index();
    // The first row whose title equals OldSongTitle is the one rewritten.
    songs.First();
    while (!songs.Eof() && songs.Fields(field).AsString() != OldSongTitle)
        songs.Next();
    // A song gone meanwhile is not recreated: nothing is written, the list shows what is there.
    if (!songs.Eof()) {
        songs.Edit();
        songs.FieldByName("Soong").SetAsString(title);
        songs.FieldByName("Alboom").SetAsString(album);
        songs.FieldByName("Style").SetAsString(style);
        songs.FieldByName("Year").SetAsString(year);
        songs.Post();
        // The play and sets data are renamed under the current group only when the record was
        // actually written.
        form1_.Play().RenameSong(form1_.CurrentGroup, OldSongTitle, title);
        form1_.Sets().RenameSong(form1_.CurrentGroup, OldSongTitle, title);
    }
    // The song list is refilled and the song info cleared whether or not a record was found, so
    // the list matches the table.
    form1_.SongListRefill(form1_.ClientDataSet1, songs, form1_.ListBox1, form1_.CurrentGroup);
    form1_.ClearSongInfo();
    accept();
}

void TForm3::XPButton2Click()
{
    reject();
}

void TForm3::XPButton3Click()
{
    guarded([this] { addAlbum(); });
}

void TForm3::addAlbum()
{
    const std::string album = albumText();
    // The unknown album is never added to the list.
    if (ToQ(album) == kUnknownAlbum)
        return;
    store::TClientDataSet& albums = form1_.ClientDataSet3;
    const int name = albums.FieldByName("Alboom").Index();
    // The duplicate check compares the cut 1251 bytes exactly, so names differing only in letter
    // case count as different albums.
    for (albums.First(); !albums.Eof(); albums.Next()) {
        if (albums.Fields(name).AsString() == album) {
            form1_.prompts().Warning(this, QStringLiteral("Альбом ") + ComboBox2->currentText() + QStringLiteral(" уже существует!"));
            return;
        }
    }
    // Unlike the album step in proceed, this insert also sets Groop to the current group.
    albums.Insert();
    albums.FieldByName("Groop").SetAsString(form1_.CurrentGroup);
    albums.FieldByName("Alboom").SetAsString(album);
    albums.FieldByName("Year").SetAsString(FromQ(XPEdit4->text()));
    albums.Post();
    ComboBox2->addItem(ToQ(album));
    // The text read back here is still the typed one, because TSortedComboBox restores the edit
    // text after an item is added.
    form1_.prompts().Warning(this, QStringLiteral("Альбом ") + ComboBox2->currentText() + QStringLiteral(" Добавлен в список"));
}

void TForm3::XPButton4Click()
{
    guarded([this] { deleteAlbum(); });
}

void TForm3::deleteAlbum()
{
    // The shown text is saved first, because clear() below empties the box.
    const QString shown = ComboBox2->currentText();
    const std::string album = albumText();
    if (ToQ(album) == kUnknownAlbum)
        return;
    store::TClientDataSet& albums = form1_.ClientDataSet3;
    const int name = albums.FieldByName("Alboom").Index();
    albums.First();
    // Only the first row with this name is deleted; a missing album changes nothing and shows no
    // message.
    while (!albums.Eof() && albums.Fields(name).AsString() != album)
        albums.Next();
    if (albums.Eof())
        return;
    albums.Delete();
    // Refilling the list would change the box's text; it stays as the user left it.
    ComboBox2->clear();
    // The list is rebuilt from every row left in the albums table.
    for (albums.First(); !albums.Eof(); albums.Next())
        ComboBox2->addItem(ToQ(albums.Fields(name).AsString()));
    ComboBox2->setEditText(shown);
    form1_.prompts().Warning(this, QStringLiteral("Альбом ") + shown + QStringLiteral(" Удалён из списка"));
}

void TForm3::ComboBox2Click()
{
    guarded([this] {
        const std::string album = albumText();
        store::TClientDataSet& albums = form1_.ClientDataSet3;
        const int name = albums.FieldByName("Alboom").Index();
        const int year = albums.FieldByName("Year").Index();
        // The loop does not stop at a match, so the last matching row's year wins; with no match
        // the year field is left unchanged.
        for (albums.First(); !albums.Eof(); albums.Next())
            if (albums.Fields(name).AsString() == album)
                XPEdit4->setText(ToQ(albums.Fields(year).AsString()));
    });
}

} // namespace ui
