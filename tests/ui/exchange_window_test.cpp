// Songs in and out from the windows: the main window's import and group exports, and the text
// window's export of what it shows.
#include "ui/exchange/exchange_commands.h"

#include "exchange/song_xml.h"
#include "text_fixture.h"

#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>

namespace {

// Gives each test its own temporary folder for files to import and for export targets, with
// helpers that write such files and fire main-window actions by object name.
class ExchangeWindows : public TextWindowFixture {
public:
    TempDir files;

    // Writes the bytes under the given name in files and returns the full path, which can be
    // queued as a dialog answer.
    std::string put(const std::string& name, const std::string& bytes)
    {
        TempDir::write(files.file(name), bytes);
        return files.file(name);
    }
    // Searches all of form1's descendants by object name, so an item is found whatever menu it
    // sits in. ASSERT_NE in a void helper returns only from the helper: a missing action fails the
    // test, but the caller goes on.
    void triggerMain(const char* action)
    {
        auto* a = form1->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }
    // Three songs of one group. Звезда has a chord line, an album and a year. The other two carry
    // the album Неизвестный альбом and the year 0000, which the ChordPro export leaves out, as the
    // expected Пачка сигарет.cho shows. Texts use CRLF line ends.
    std::vector<SongRow> kino() const
    {
        return {{"Кино", "Звезда", "Звезда по имени Солнце", "Рок", "1989", "Am    C\r\nБелый снег\r\n"},
                {"Кино", "Кукушка", "Неизвестный альбом", "Рок", "0000", "Песен ещё\r\n"},
                {"Кино", "Пачка сигарет", "Неизвестный альбом", "Рок", "0000", "Em\r\nЯ сижу\r\n"}};
    }
};

// Separators are recorded as "-" so the item order can be compared as one list. The three group
// exports are enabled only inside a group, while import stays enabled at the group level too.
TEST_F(ExchangeWindows, ItemsFollowTheUpdateMenusOwnAndExportsNeedTheSongLevel)
{
    start(kino());
    QMenu* update = form1->findChild<QMenu*>(QStringLiteral("N11"));
    ASSERT_NE(update, nullptr);
    QStringList captions;
    for (QAction* a : update->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, (QStringList{U("Установить обновление из файла"), U("Создать обновление"), "-",
                                     U("Импорт песен..."), U("Импорт песен из папки..."),
                                     U("Экспорт группы в PDF..."), U("Экспорт группы в ChordPro..."),
                                     U("Экспорт группы в OpenLyrics..."), U("Аппликатуры в песеннике")}));
    EXPECT_TRUE(form1->findChild<QAction*>(QStringLiteral("SongbookDiagrams1"))->isChecked());
    auto* pdf = form1->findChild<QAction*>(QStringLiteral("ExportPdf1"));
    EXPECT_TRUE(pdf->isEnabled()); // start() entered the group
    // N2Click leaves the group for the group list, which disables every group export.
    form1->N2Click();
    EXPECT_FALSE(pdf->isEnabled());
    EXPECT_FALSE(form1->findChild<QAction*>(QStringLiteral("ExportChordPro1"))->isEnabled());
    EXPECT_FALSE(form1->findChild<QAction*>(QStringLiteral("ExportOpenLyrics1"))->isEnabled());
    EXPECT_TRUE(form1->findChild<QAction*>(QStringLiteral("Import1"))->isEnabled());

    // The text window's item comes after its own.
    QMenu* action = form2->findChild<QMenu*>(QStringLiteral("N5"));
    ASSERT_NE(action, nullptr);
    // Items are counted from the end, so the text window's own items come first. The last five
    // must be N4, one item left unchecked, Экспорт..., В сборник... and В избранное. ASSERT_GE
    // keeps these indexes in range.
    const QList<QAction*> items = action->actions();
    ASSERT_GE(items.size(), 5);
    EXPECT_EQ(items.at(items.size() - 5)->objectName(), "N4");
    EXPECT_EQ(items.at(items.size() - 3)->text(), U("Экспорт..."));
    // Then the set items.
    EXPECT_EQ(items.at(items.size() - 2)->text(), U("В сборник..."));
    EXPECT_EQ(items.back()->text(), U("В избранное"));
}

// Three files are imported. Звезда.txt matches the stored Звезда only before upper-casing.
// Кончится лето.txt is new. osen.cho names the group ДДТ. All three are imported and none is
// skipped, and the window ends at the group level.
TEST_F(ExchangeWindows, ImportFromTheMenuGoesIntoTheCurrentGroupAndEndsAtTheGroupLevel)
{
    start(kino());
    const std::string present = put("Звезда.txt", "Am    C\nБелый снег\n");
    const std::string fresh = put("Кончится лето.txt", "Я хочу\n");
    const std::string other = put("osen.cho", "{title: Осень}\n{artist: ДДТ}\n[Am]Что такое осень\n");
    // One queued answer for the multi-file dialog carries all three paths as a single choice.
    prompts.filesAnswers.push_back(QStringList{QString::fromStdString(present), QString::fromStdString(fresh),
                                               QString::fromStdString(other)});
    triggerMain("Import1");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Information);
    // Titles are upper-cased as the dialogs do, so "ЗВЕЗДА" is not the stored "Звезда"; the group the
    // window was in is taken as it stands.
    EXPECT_EQ(prompts.messages[0].text, U("Импортировано: 3 из 3. пропущено совпадений 0."));
    EXPECT_EQ(form1->CurrentGroup, "no");
    EXPECT_EQ(form1->ListBox1->Items(), (QStringList{U("ДДТ"), U("Кино")}));
    // Six songs: the three stored ones plus the three imported. The Soong.xml count checks the
    // same thing on disk.
    EXPECT_EQ(form1->SongCount(), 6);
    // The tables are written and linked again.
    EXPECT_EQ(ReadRows(appDir + "Soong.xml").size(), 6u);
    // ДДТ sorts first, so row 1 is Кино. The two .txt files took their titles from their file
    // names, upper-cased, and went into the group the window was in. That is why ЗВЕЗДА and Звезда
    // are listed as separate songs.
    form1->ListBox1->SetItemIndex(1);
    form1->ListBox1DblClick();
    EXPECT_EQ(form1->ListBox1->Items(), (QStringList{U("ЗВЕЗДА"), U("Звезда"), U("КОНЧИТСЯ ЛЕТО"), U("Кукушка"),
                                                      U("Пачка сигарет")}));
}

// At the group level there is no current group. The two .txt files name no group, so one text
// question is asked, answered with Аквариум, and used for both. c.cho holds only a title, so it is
// reported as an empty file and the result is 2 of 3. The new group is listed upper-cased.
TEST_F(ExchangeWindows, AtTheGroupLevelAGrouplessFileAsksOnceAndAFolderGivesItsFiles)
{
    start(kino());
    form1->N2Click();
    put("a.txt", "раз\n");
    put("b.txt", "два\n");
    put("c.cho", "{title: Три}\n");
    prompts.folderAnswers.push_back(QString::fromStdString(files.dir()));
    prompts.textAnswers.push_back(U("Аквариум"));
    triggerMain("ImportFolder1");
    EXPECT_EQ(prompts.asked, QStringList{U("Группа для песен, в которых она не указана:")});
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, U("Импортировано: 2 из 3. пропущено совпадений 0.\n\n"
                                          "Не импортированы:\nc.cho: пустой файл"));
    EXPECT_TRUE(form1->ListBox1->Items().contains(U("АКВАРИУМ")));
}

// ö (from Björk) and ♪ are outside code page 1251, and one question lists both with their
// look-alikes. Answer 0 stores the replaced text and reports each file's replacement, giving 3 + 2
// = 5 songs. Answer 1 imports nothing and sends no report, leaving 3 songs.
TEST_F(ExchangeWindows, ImportAsksOnceAboutCharactersTheCodePageLacks)
{
    struct Case {
        const char* name;
        int answer; // 0 Заменить, 1 Вернуться
        int songs;
        const char* report; // the information box after the question, if any
    };
    const Case cases[] = {
        {"replace", 0, 5,
         "Импортировано: 2 из 2. пропущено совпадений 0.\n\n"
         "Символы «ö, ♪», которых нет в кодировке 1251, заменены похожими (o, ?):\nbjork.cho: ö → o\n"
         "solo.cho: ♪ → ?"},
        {"back", 1, 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected counts of 5 and 3 assume each case begins from kino()'s three songs.
        start(kino(), c.name);
        const std::string a = put("bjork.cho", "{title: Joga}\n{artist: Björk}\n[Am]Emotional\n");
        const std::string b = put("solo.cho", "{title: Соло}\n{artist: Кино}\n{c: ♪ соло}\n");
        prompts.filesAnswers.push_back(QStringList{QString::fromStdString(a), QString::fromStdString(b)});
        prompts.choiceAnswers.push_back(c.answer);
        triggerMain("Import1");
        ASSERT_GE(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text,
                  U("Символы «ö, ♪» нельзя сохранить в каталоге. Заменить их похожими (o, ?) или вернуться к правке?"));
        EXPECT_EQ(prompts.messages.size(), c.report ? 2u : 1u);
        // Guarded by the size, so a missing report fails on the count check above rather than
        // reading past the end.
        if (c.report && prompts.messages.size() == 2)
            EXPECT_EQ(prompts.messages[1].text, U(c.report));
        EXPECT_EQ(ReadRows(appDir + "Soong.xml").size(), static_cast<size_t>(c.songs));
    }
}

// The window's import reads with the same reader as strumbook-cli: a file nested too deep is refused
// with a message instead of ending the program.
TEST_F(ExchangeWindows, ImportRefusesAnXmlFileNestedTooDeep)
{
    // Two loops of 30000 write opening and then closing <a> tags inside the lyrics lines. The
    // reader refuses the file as too deeply nested, so the import reports 0 of 1 and the catalogue
    // keeps its three songs.
    start(kino());
    std::string deep = "<?xml version=\"1.0\"?>\n<song xmlns=\"http://openlyrics.info/namespace/2009/song\" version=\"0.9\">"
                       "<properties><titles><title>Deep</title></titles></properties><lyrics><verse name=\"v1\"><lines>";
    for (int i = 0; i < 30000; ++i)
        deep += "<a>";
    for (int i = 0; i < 30000; ++i)
        deep += "</a>";
    deep += "</lines></verse></lyrics></song>\n";
    prompts.filesAnswers.push_back(QStringList{QString::fromStdString(put("deep.xml", deep))});
    triggerMain("Import1");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, U("Импортировано: 0 из 1. пропущено совпадений 0.\n\n"
                                          "Не импортированы:\ndeep.xml: слишком глубокая вложенность элементов XML"));
    EXPECT_EQ(ReadRows(appDir + "Soong.xml").size(), 3u);
}

TEST_F(ExchangeWindows, ImportCancelledDoesNothing)
{
    start(kino());
    // No answer from the file dialog, as when it is closed: no message appears and the window
    // stays inside Кино.
    prompts.filesAnswers.push_back(std::nullopt);
    triggerMain("Import1");
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(form1->CurrentGroup, cp("Кино"));
}

TEST_F(ExchangeWindows, GroupExportsWriteAPdfSongbookAndAFolderOfChordProFiles)
{
    start(kino());
    // Кукушка is row 1 of Звезда, Кукушка, Пачка сигарет. Selecting it first lets the test check
    // that the songs table returns to it after the export.
    form1->ListBox1->SetItemIndex(1);
    form1->ListBox1Click();
    prompts.fileAnswers.push_back(QString::fromStdString(files.file("kino")));
    // The answered path has no extension, yet the file appears as kino.pdf, so the export adds
    // .pdf. The dialog suggests the group name plus .pdf, in the documents folder.
    triggerMain("ExportPdf1");
    EXPECT_EQ(prompts.fileDialogs.back().fileName, U("Кино.pdf"));
    EXPECT_EQ(prompts.fileDialogs.back().initialDir, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    const std::string pdf = TempDir::read(files.file("kino.pdf"));
    EXPECT_TRUE(pdf.starts_with("%PDF-"));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Information);
    EXPECT_EQ(prompts.messages[0].text, U("Записан песенник «%1»: песен 3.").arg(QString::fromStdString(files.file("kino.pdf"))));
    prompts.messages.clear();
    // The songs table is back on the selected song.
    EXPECT_EQ(form1->ClientDataSet2.FieldByName("Soong").AsString(), cp("Кукушка"));

    const std::string folder = files.file("cho");
    std::filesystem::create_directory(folder);
    prompts.folderAnswers.push_back(QString::fromStdString(folder));
    // ChordPro files are named by song title. The chord line above a lyric is merged into it as
    // [Am]Белый [C]снег, the key equals the song's first chord, and the CRLF text is written with
    // \n.
    triggerMain("ExportChordPro1");
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, U("Записано файлов: 3 в папку «%1».").arg(QString::fromStdString(folder)));
    EXPECT_EQ(TempDir::read(folder + "/Звезда.cho"),
              "{title: Звезда}\n{subtitle: Кино}\n{artist: Кино}\n{album: Звезда по имени Солнце}\n{year: 1989}\n"
              "{key: Am}\n[Am]Белый [C]снег\n");
    EXPECT_EQ(TempDir::read(folder + "/Пачка сигарет.cho"),
              "{title: Пачка сигарет}\n{subtitle: Кино}\n{artist: Кино}\n{key: Em}\n[Em]Я сижу\n");

    const std::string xml = files.file("xml");
    std::filesystem::create_directory(xml);
    prompts.folderAnswers.push_back(QString::fromStdString(xml));
    // The folder dialog opens at the documents folder. Parsing the written Звезда.xml gives back
    // the stored text unchanged, CRLF and spacing included.
    triggerMain("ExportOpenLyrics1");
    EXPECT_EQ(prompts.folderDialogDirs.back(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(prompts.messages.back().text, U("Записано файлов: 3 в папку «%1».").arg(QString::fromStdString(xml)));
    EXPECT_EQ(exchange::ParseOpenLyrics(TempDir::read(xml + "/Звезда.xml"))->text, cp("Am    C\r\nБелый снег\r\n"));
}

TEST_F(ExchangeWindows, TextWindowExportsWhatItShowsTranspositionIncluded)
{
    start(kino());
    const std::string cho = files.file("star");
    const std::string txt = files.file("star.txt");
    const std::string xml = files.file("star.xml");
    // Two ChordsUp1Click steps turn Am into Bm and C into D, which is two semitones, so each click
    // raises the chords by one. Every format receives the transposed text, not the stored one.
    openStored("Звезда", [&] {
        form2->ChordsUp1Click();
        form2->ChordsUp1Click();
        prompts.fileAnswers.push_back(QString::fromStdString(cho));
        // The suggested name is group-title.cho. A path without an extension gets .cho, the first
        // filter's extension. The .txt and .xml paths keep their own extensions and choose the
        // format: UTF-8 text with CRLF, or OpenLyrics.
        trigger("Export1");
        EXPECT_EQ(prompts.fileDialogs.back().fileName, U("Кино-Звезда.cho"));
        EXPECT_EQ(prompts.fileDialogs.back().filter, U("ChordPro|*.cho|Текст UTF-8|*.txt|OpenLyrics|*.xml"));
        prompts.fileAnswers.push_back(QString::fromStdString(txt));
        trigger("Export1");
        prompts.fileAnswers.push_back(QString::fromStdString(xml));
        trigger("Export1");
        trigger("N4");
    });
    EXPECT_EQ(exchange::ParseOpenLyrics(TempDir::read(xml))->text, cp("Bm    D\r\nБелый снег\r\n"));
    EXPECT_EQ(TempDir::read(cho + ".cho"),
              "{title: Звезда}\n{subtitle: Кино}\n{artist: Кино}\n{album: Звезда по имени Солнце}\n{year: 1989}\n"
              "{key: Bm}\n[Bm]Белый [D]снег\n");
    EXPECT_EQ(TempDir::read(txt), "Bm    D\r\nБелый снег\r\n");
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(ExchangeWindows, AnExportThatCannotBeWrittenSaysSo)
{
    start(kino());
    // The target lies in folders that do not exist. The export reports an error naming the full
    // path, and no other message appears.
    const std::string target = files.file("missing/folder/x.cho");
    openStored("Кукушка", [&] {
        prompts.fileAnswers.push_back(QString::fromStdString(target));
        trigger("Export1");
        trigger("N4");
    });
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(prompts.messages[0].text, U("Не удалось создать файл \"%1\".").arg(QString::fromStdString(target)));
}

} // namespace
