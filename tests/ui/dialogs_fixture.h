#pragma once
// The main window over a small catalogue with the song text window, the song details dialog and
// the new group dialog attached as the program attaches them.

#include "controls/xpbutton.h"
#include "controls/xpedit.h"
#include "controls/xpgroupbox.h"
#include "ui/common/cp1251.h"
#include "ui/common/list_box.h"
#include "ui/common/status_bar.h"
#include "ui/dialogs/new_group_dialog.h"
#include "ui/dialogs/song_details_dialog.h"
#include "ui/dialogs/sorted_combo_box.h"
#include "ui/main/main_window.h"
#include "ui/text/text_window.h"

#include "common/catalogue_fixture.h"
#include "common/scripted_prompts.h"
#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <optional>
#include <memory>

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class DialogsFixture : public ::testing::Test {
public:
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<ui::TForm1> form1;
    std::unique_ptr<ui::TForm2> form2;
    std::unique_ptr<ui::TForm3> form3;
    std::unique_ptr<ui::TForm4> form4;
    std::string appDir;

    ~DialogsFixture() override { close(); }

    // Opens a catalogue of these records (in its own subfolder, one per case), main window shown.
    void start(const std::vector<std::string>& groups, const std::vector<SongRow>& songs,
               const std::vector<AlbumRow>& albums, const std::string& sub = "app")
    {
        close();
        prompts = ScriptedPrompts();
        appDir = dir.dir() + sub + "/";
        std::filesystem::create_directories(appDir);
        WriteGroups(appDir + "Groop.xml", groups);
        WriteSongs(appDir + "Soong.xml", songs);
        WriteAlbums(appDir + "AlboomList.xml", albums);
        form1 = std::make_unique<ui::TForm1>(prompts, appDir);
        form2 = std::make_unique<ui::TForm2>(form1->catalogue(), form1->prompts(), *form1, form1.get());
        form3 = std::make_unique<ui::TForm3>(*form1, form1.get());
        form4 = std::make_unique<ui::TForm4>(*form1, form1.get());
        form1->Form2 = form2.get();
        form1->Form3 = form3.get();
        form1->Form4 = form4.get();
        form1->AlbumChoices = form3->ComboBox2;
        form1->show();
        activateMain();
    }
    // The main window takes the keys again, as after a user's click on it.
    void activateMain()
    {
        form1->activateWindow();
        QApplication::setActiveWindow(form1.get());
    }
    void close()
    {
        form4.reset();
        form3.reset();
        form2.reset();
        form1.reset();
    }

    // A double click on the group in the main list.
    void enter(const char* group)
    {
        select(group);
        form1->ListBox1DblClick();
        ASSERT_EQ(form1->CurrentGroup, cp(group));
    }
    // A click on the item of the main list.
    void select(const char* text)
    {
        const int index = form1->ListBox1->Items().indexOf(U(text));
        ASSERT_GE(index, 0) << text;
        form1->ListBox1->SetItemIndex(index);
        form1->ListBox1Click();
    }

    // Runs `body` once `dialog` is up modally; a dialog still open afterwards fails the test.
    void whileShown(QDialog* dialog, const std::function<void()>& body)
    {
        QTimer::singleShot(0, dialog, [dialog, body] {
            if (!dialog->isVisible()) {
                ADD_FAILURE() << "dialog not shown";
                return;
            }
            dialog->activateWindow();
            QApplication::setActiveWindow(dialog);
            body();
            if (dialog->isVisible()) {
                ADD_FAILURE() << "dialog left open: " << dialog->objectName().toStdString();
                dialog->reject();
            }
        });
    }
    // Fails the test (and closes the box) if a command opens any modal window.
    void expectNoWindow()
    {
        QTimer::singleShot(0, [] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "unexpected window: " << w->objectName().toStdString();
                w->close();
            }
        });
    }

    // Types the characters as key presses carrying text (any alphabet).
    static void type(QWidget* w, const QString& text)
    {
        for (QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(w, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Empties the edit as a user would, then types.
    static void retype(QLineEdit* w, const QString& text)
    {
        w->selectAll();
        QTest::keyClick(w, Qt::Key_Delete);
        type(w, text);
    }
    static void click(TXPButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); }

    // The new-song path's text window: types a text, applies it, closes the window.
    void applyTextInWindow(const QString& text, QString* caption = nullptr)
    {
        QTimer::singleShot(0, form2.get(), [this, text, caption] {
            if (!form2->isVisible()) {
                ADD_FAILURE() << "text window not shown";
                return;
            }
            if (caption)
                *caption = form2->windowTitle();
            type(form2->Memo1, text);
            form2->findChild<QAction*>(QStringLiteral("N2"))->trigger();
            form2->close();
        });
    }

    // The records of the three files, read after a normal program end.
    void finish() { form1->FormDestroy(); }
    std::vector<std::string> groupsFile() const { return ReadRows(appDir + "Groop.xml"); }
    std::vector<std::string> songsFile() const { return ReadRows(appDir + "Soong.xml"); }
    std::vector<std::string> albumsFile() const { return ReadRows(appDir + "AlboomList.xml"); }

    // What the song details dialog shows: caption, mode, title, album, style, year.
    QStringList form3Fields() const
    {
        return {form3->windowTitle(),        form3->XPGroupBox1->Caption(), form3->XPEdit1->text(),
                form3->ComboBox2->currentText(), form3->ComboBox1->currentText(), form3->XPEdit4->text()};
    }
    QString countPanel() const { return form1->StatusBar1->Panel(1)->text(); }
};
