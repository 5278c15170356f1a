// The main window's way into the search window, and back from it to the song found.
#include "ui/main/main_window.h"

#include "ui/common/cp1251.h"
#include "ui/common/list_box.h"
#include "ui/search/search_window.h"

#include <QAction>

namespace ui {

namespace {

int itemIndexOf(const TListBox* list, const QString& text)
{
    for (int i = 0; i < list->Count(); ++i)
        if (list->Item(i) == text)
            return i;
    return -1;
}

} // namespace

void TForm1::NFindClick()
{
    if (!NFind->isEnabled())
        return;
    if (!FormSearch)
        FormSearch = new TSearchForm(*catalogue_, this, searchIndex_);
    if (FormSearch->exec() != QDialog::Accepted)
        return;
    const TSearchForm::Choice chosen = FormSearch->Chosen();
    ShowFoundSong(chosen.group, chosen.title, chosen.openText);
}

void TForm1::ShowFoundSong(const std::string& group, const std::string& title, bool openText)
{
    ShowGroupLevel();
    const int groupIndex = itemIndexOf(ListBox1, ToQ(group));
    if (groupIndex < 0)
        return; // a song whose group the groups table lacks: the group level stays
    ListBox1->SetItemIndex(groupIndex);
    ListBox1DblClick();
    const int songIndex = itemIndexOf(ListBox1, ToQ(title));
    ListBox1->SetItemIndex(songIndex);
    if (songIndex >= 0)
        ListBox1->scrollTo(ListBox1->model()->index(songIndex, 0));
    ListBox1Click();
    ListBox1->setFocus();
    if (openText && songIndex >= 0)
        ListBox1DblClick();
}

} // namespace ui
