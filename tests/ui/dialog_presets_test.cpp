// What the system dialogs show when they open: the font dialog's font, the update dialogs' files.
#include "text_fixture.h"

#include "ui/common/prompts.h"
#include "ui/main/main_window.h"
#include "ui/maintenance/window_parts.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QListView>
#include <QSortFilterProxyModel>

#include <fstream>

using DialogPresets = TextWindowFixture;

TEST_F(DialogPresets, TheFontDialogOpensOnTheMemosFontUnderTheFamilyItIsDrawnWith)
{
    // A single song whose text ends in a CRLF line break; the one font question is answered with
    // an empty answer.
    start({{"Кино", "Звезда", "", "", "1989", "Am\r\n"}});
    prompts.fontAnswers.push_back(std::nullopt);
    openStored("Звезда", [&] {
        trigger("N11");
        form2->close();
    });
    ASSERT_EQ(prompts.fontsAsked.size(), 1u);
    // QFontInfo gives the family the memo is actually drawn with, which may differ from the family
    // requested. The dialog must open on that resolved family at 10 pt, not bold, with a
    // fixed-pitch font.
    const QString drawnWith = QFontInfo(form2->Memo1->font()).family();
    ASSERT_TRUE(QFontDatabase::families().contains(drawnWith));
    const std::unique_ptr<QFontDialog> dialog = ui::MakeFontDialog(nullptr, prompts.fontsAsked[0]);
    EXPECT_EQ(dialog->currentFont().family(), drawnWith);
    EXPECT_EQ(dialog->currentFont().pointSize(), 10);
    EXPECT_FALSE(dialog->currentFont().bold());
    EXPECT_TRUE(QFontInfo(dialog->currentFont()).fixedPitch());
}

TEST_F(DialogPresets, UpdateFileDialogsListNeitherTheGroupsNorTheAlbumsFile)
{
    start({});
    // A candidate update file placed beside the catalogue files.
    std::ofstream(appDir + "update.xml") << "<DATAPACKET/>";
    const ui::FileDialogSettings settings = ui::UpdateFileDialog(form1->AppDir);
    EXPECT_EQ(settings.initialDir, QString::fromStdString(appDir));
    const std::unique_ptr<QFileDialog> dialog = ui::MakeOpenFileDialog(nullptr, settings);
    auto* proxy = dialog->proxyModel();
    ASSERT_NE(proxy, nullptr);
    auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    ASSERT_NE(files, nullptr);
    // The file system model reads the folder in the background.
    QStringList listed;
    QElapsedTimer waited;
    waited.start();
    while (!listed.contains(QStringLiteral("update.xml")) && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        listed.clear();
        const QModelIndex folder = proxy->mapFromSource(files->index(settings.initialDir));
        for (int i = 0; i < proxy->rowCount(folder); ++i)
            listed << proxy->index(i, 0, folder).data().toString();
    }
    listed.sort();
    // Only the songs file and update.xml pass the dialog's filter; the groups and albums files
    // must be hidden.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("Soong.xml"), QStringLiteral("update.xml")}));
}
