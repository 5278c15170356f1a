// The main window's commands that open the other windows.
#include "ui/main/main_window.h"

#include "ui/common/cp1251.h"
#include "ui/common/list_box.h"
#include "ui/play/play_window.h"
#include "ui/stage/phone_pages.h"
#include "ui/text/db_memo.h"
#include "ui/text/text_window.h"

#include "ui/main/about_window.h"

namespace ui {

// Points the memo at the record's "text" field, loads the stored text, then notes the song
// (current group, given title) as opened in Sets before the modal dialog runs, so the note is made
// however the dialog closes.
void TForm1::OpenSongTextFor(const QString& title)
{
    if (!Form2)
        return;
    Form2->setWindowTitle(title);
    Form2->DBMemo1->SetDataField("text");
    Form2->LoadStoredText();
    Sets().Opened({CurrentGroup, FromQ(title)});
    Form2->exec();
}

void TForm1::NPlayClick()
{
    // A real group means the list shows songs, not groups; with no selection there is no title to
    // play.
    if (!NPlay->isEnabled() || CurrentGroup == kNoGroup || ListBox1->ItemIndex() < 0)
        return;
    ShowPlayView(ListBox1->Item(ListBox1->ItemIndex()));
}

void TForm1::ShowPlayView(const QString& title, const std::optional<std::string>& text, std::optional<int> shift)
{
    // The play view gets every title in the list besides the chosen one, with the optional text
    // and shift passed on unchanged.
    playForm()->ShowSong(ListBox1->Items(), title, text, shift);
}

void TForm1::PlaySet(const std::vector<store::SetSong>& songs, size_t at)
{
    playForm()->PlaySet(songs, at);
}

TPlayForm* TForm1::playForm()
{
    // The play window is made on first use and kept afterwards, so its two connections are made
    // once only.
    if (!FormPlay) {
        FormPlay = new TPlayForm(*catalogue_, prompts_, *this, this);
        // The playing view leads the phones that follow.
        connect(FormPlay, &TPlayForm::Placed, Phones,
                [this](const std::string& group, const std::string& title, int shift, int capo, double place) {
                    Phones->Played(stage::Leader{group, title, shift, capo, place});
                });
        connect(FormPlay, &TPlayForm::Closed, Phones, &PhonePages::Stopped);
    }
    return FormPlay;
}

void TForm1::NPhonesClick()
{
    if (!NPhones->isEnabled())
        return;
    // The phones dialog is built anew on each call, over the same Phones object.
    TPhonesForm form(*Phones, this);
    form.exec();
}

bool TForm1::SongLevel() const { return N2->isEnabled(); }

void TForm1::SongAdded(const std::string& title)
{
    // The whole list is refilled, since the new title's sorted place is not known here.
    SongListRefill(ClientDataSet1, ClientDataSet2, ListBox1, CurrentGroup);
    // Back on the new song, so a second Apply in the text window changes it.
    TitleSearch(ToQ(title));
    SetSongCount(SongCount() + 1);
}

void TForm1::N10Click()
{
    if (N10->isEnabled() && Form5)
        Form5->exec();
}


} // namespace ui
