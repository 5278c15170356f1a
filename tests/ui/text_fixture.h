#pragma once
// The main window over a small catalogue with the song text window attached, opened the ways users open it.

#include "ui/common/cp1251.h"
#include "ui/common/list_box.h"
#include "ui/common/status_bar.h"
#include "ui/main/main_window.h"
#include "ui/text/text_window.h"

#include "common/catalogue_fixture.h"
#include "common/scripted_prompts.h"
#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <memory>

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// The print dialog answered as a user who picks "print to file" and names a PDF.
class PdfPrompts : public ScriptedPrompts {
public:
    QString pdfPath;
    QStringList docNames;
    bool Print(QWidget* parent, QPrinter& printer) override
    {
        docNames << printer.docName();
        const bool ok = ScriptedPrompts::Print(parent, printer);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath);
        return ok;
    }
};

class TextWindowFixture : public ::testing::Test {
public:
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<ui::TForm1> form1;
    std::unique_ptr<ui::TForm2> form2;

    std::string appDir;

    // Opens a catalogue (in its own subfolder, one per case) with these songs of the group "Кино"
    // and enters the group.
    void start(const std::vector<SongRow>& songs, const std::string& sub = "app")
    {
        form2.reset();
        form1.reset();
        prompts = ScriptedPrompts();
        startWith(prompts, songs, sub);
    }

    // The same, answering the program's boxes and dialogs with `with`.
    void startWith(ScriptedPrompts& with, const std::vector<SongRow>& songs, const std::string& sub = "app")
    {
        form2.reset();
        form1.reset();
        appDir = dir.dir() + sub + "/";
        std::filesystem::create_directories(appDir);
        WriteGroups(appDir + "Groop.xml", {"Кино"});
        WriteSongs(appDir + "Soong.xml", songs);
        form1 = std::make_unique<ui::TForm1>(with, appDir);
        form2 = std::make_unique<ui::TForm2>(form1->catalogue(), form1->prompts(), *form1);
        form1->Form2 = form2.get();
        form1->ListBox1->SetItemIndex(0);
        form1->ListBox1DblClick();
        ASSERT_EQ(form1->CurrentGroup, cp("Кино"));
    }

    // Runs `body` while the window is shown modally, then makes sure the modal loop ends.
    void whileShown(const std::function<void()>& body)
    {
        QTimer::singleShot(0, form2.get(), [this, body] {
            form2->activateWindow();
            QApplication::setActiveWindow(form2.get());
            body();
            if (form2->isVisible()) {
                ADD_FAILURE() << "window left open";
                form2->hide();
            }
        });
    }

    // A double click on the song's title in the main list, as the user opens a stored song.
    void openStored(const char* title, const std::function<void()>& body)
    {
        const int index = form1->ListBox1->Items().indexOf(U(title));
        ASSERT_GE(index, 0) << title;
        form1->ListBox1->SetItemIndex(index);
        whileShown(body);
        form1->ListBox1DblClick();
    }

    // What the song details dialog does for a new song: an unposted record, then the window in edit state.
    void openNew(const char* title, const std::function<void()>& body)
    {
        store::TClientDataSet& songs = form1->ClientDataSet2;
        songs.Insert();
        songs.FieldByName("Soong").SetAsString(cp(title));
        songs.FieldByName("Year").SetAsString("1990");
        whileShown(body);
        form2->ShowNewSong(U(title));
    }

    // The stored Text of the song, as 1251 bytes; "<none>" when the group has no such song.
    std::string stored(const char* title)
    {
        if (!form1->TitleSearch(U(title)))
            return "<none>";
        return form1->ClientDataSet2.FieldByName("Text").AsString();
    }

    // The memo's characters as held, no-break spaces included, lines parted by '\n'.
    QString memoText() const
    {
        return form2->Memo1->document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }
    QString sizePanel() const { return form2->StatusBar1->Panel(1)->text(); }
    // Types the characters into Memo1 as key presses carrying text (any alphabet).
    void type(const QString& text)
    {
        for (QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(form2->Memo1, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, form2->Memo1, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    void trigger(const char* action)
    {
        auto* a = form2->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }
    void click(const char* button)
    {
        auto* b = form2->findChild<QToolButton*>(QString::fromLatin1(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
};
