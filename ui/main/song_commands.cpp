// The main window's commands on songs and groups: new record, edit, delete.
#include "ui/main/main_window.h"

#include "controls/xpedit.h"
#include "controls/xpgroupbox.h"
#include "exchange/paste.h"
#include "song/codepage.h"
#include "song/record.h"
#include "ui/common/code_page_question.h"
#include "ui/common/cp1251.h"
#include "ui/common/list_box.h"
#include "ui/common/prompts.h"
#include "ui/dialogs/new_group_dialog.h"
#include "ui/dialogs/song_details_dialog.h"
#include "ui/dialogs/sorted_combo_box.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMimeData>

namespace ui {

// With no group entered the list holds groups, so the new-group dialog opens with its name
// cleared. Otherwise the song dialog opens in new-song mode, preset for the current group.
void TForm1::N4Click()
{
    if (!N4->isEnabled())
        return;
    if (CurrentGroup == kNoGroup) {
        if (!Form4)
            return;
        Form4->XPEdit1->clear();
        Form4->exec();
        return;
    }
    if (!Form3)
        return;
    Form3->setWindowTitle(ToQ(CurrentGroup));
    Form3->XPGroupBox1->setCaption(kNewSongMode);
    Form3->XPEdit1->setText(QStringLiteral("Новая песня"));
    Form3->ComboBox2->setEditText(kUnknownAlbum);
    QString style = QString::fromUtf8(song::kNewSongStyleUtf8);
    // The style comes from the group's first song record when the group has songs. For example, a
    // first record styled "Rock" presets "Rock"; an empty group gets the new-song default.
    if (ListBox1->Count() > 0 && !ClientDataSet2.IsEmpty()) {
        ClientDataSet2.First();
        style = ToQ(ClientDataSet2.FieldByName("Style").AsString());
    }
    Form3->ComboBox1->setEditText(style);
    Form3->XPEdit4->setText(QStringLiteral("2007"));
    Form3->exec();
}

void TForm1::NPasteSongClick()
{
    if (!NPasteSong->isEnabled() || !Form3)
        return;
    // A page's HTML when it lays the song out in <pre>; else the text as the user saw it.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    exchange::PastedSong pasted;
    // HTML is parsed when it contains "<pre" in any case, or when the clipboard has no plain text.
    // The second argument tells the parser which of the two it got.
    if (data && data->hasHtml() && (data->html().contains(QStringLiteral("<pre"), Qt::CaseInsensitive) || !data->hasText()))
        pasted = exchange::ParsePastedSong(data->html().toStdString(), true);
    else if (data && data->hasText())
        pasted = exchange::ParsePastedSong(data->text().toStdString(), false);
    // Nothing usable, whether an empty clipboard or only spaces, CR and LF, ends here with a
    // warning.
    if (pasted.text.find_first_not_of(" \r\n") == std::string::npos) {
        prompts().Warning(this, QStringLiteral("В буфере обмена нет текста песни."));
        return;
    }
    // When the parser reports lacking characters the user is asked about replacing them. A refusal
    // opens nothing.
    if (!pasted.lacking.empty() && !AskToReplace(prompts(), this, pasted.lacking, pasted.lookAlikes))
        return;
    Form3->setWindowTitle(ToQ(CurrentGroup));
    Form3->XPGroupBox1->setCaption(kNewSongMode);
    // A found title is shown upper-cased. Without one the default title is used.
    Form3->XPEdit1->setText(pasted.title.empty() ? QStringLiteral("Новая песня") : ToQ(song::UpperText(pasted.title)));
    Form3->ComboBox2->setEditText(kUnknownAlbum);
    Form3->ComboBox1->setEditText(ToQ(song::UnknownStyle()));
    Form3->XPEdit4->setText(ToQ(song::kUnknownYear));
    // The pasted text lives on the dialog only while it runs and is cleared afterwards, so a later
    // new song does not inherit it.
    Form3->PastedText = pasted.text;
    Form3->exec();
    Form3->PastedText.clear();
}

void TForm1::N5Click()
{
    // The fields below are read from ClientDataSet2's current record, once SearchSelectedTitle has
    // returned true.
    if (!N5->isEnabled() || !Form3 || !SearchSelectedTitle())
        return;
    store::TClientDataSet& songs = ClientDataSet2;
    const std::string title = songs.FieldByName("Soong").AsString();
    std::string album = songs.FieldByName("Alboom").AsString();
    std::string year = songs.FieldByName("Year").AsString();
    const std::string style = songs.FieldByName("Style").AsString();

    store::TClientDataSet& albums = ClientDataSet3;
    const int name = albums.FieldByName("Alboom").Index();
    albums.First();
    // The album is found by a linear scan for an exact name match. Eof after the loop means the
    // group lists no such album.
    while (!albums.Eof() && albums.Fields(name).AsString() != album)
        albums.Next();
    // The album's year where the group lists the album; else the song's own album and year.
    if (!albums.Eof()) {
        album = albums.Fields(name).AsString();
        year = albums.FieldByName("Year").AsString();
    }

    Form3->setWindowTitle(ToQ(CurrentGroup));
    Form3->XPGroupBox1->setCaption(kEditSongMode);
    Form3->XPEdit1->setText(ToQ(title));
    Form3->ComboBox2->setEditText(ToQ(album));
    Form3->ComboBox1->setEditText(ToQ(style));
    Form3->XPEdit4->setText(ToQ(year));
    // The title before editing is kept, so the dialog knows which record it changes.
    Form3->OldSongTitle = title;
    Form3->exec();
}

void TForm1::N6Click()
{
    if (!N6->isEnabled())
        return;
    // ClientDataSet2 is rewound even when no group is entered and nothing is deleted.
    ClientDataSet2.First();
    if (CurrentGroup == kNoGroup)
        return;
    const int index = ListBox1->ItemIndex();
    if (index < 0) {
        prompts().Warning(this, QStringLiteral("Выберите песню для удаления!"));
        return;
    }
    const QString title = ListBox1->Item(index);
    // A title the group's songs lack is never matched to another record.
    if (!TitleSearch(title))
        return;
    if (!prompts().Confirm(this, QStringLiteral("Удалить песню- [") + title + QStringLiteral("]")))
        return;
    // This deletes the current record, where TitleSearch left it. The play and sets data then drop
    // the same group and title.
    ClientDataSet2.Delete();
    Play().DropSong(CurrentGroup, FromQ(title));
    Sets().DropSong(CurrentGroup, FromQ(title));
    // Only that title leaves the list, unless the list is no longer as the last refill left it.
    if (!songListing_.Removed(ListBox1, CurrentGroup, title))
        SongListRefill(ClientDataSet1, ClientDataSet2, ListBox1, CurrentGroup);
    // The shown count drops by one only after a record was actually deleted.
    SetSongCount(SongCount() - 1);
}

} // namespace ui
