/*
 * Writes a small catalogue of groups, songs and albums into a temporary directory and opens the
 * main window TForm1 over it, with TForm6, TForm7 and TForm8 built on its catalogue and prompts
 * and hung on its Form6, Form7 and Form8 pointers. Tests reach these modal windows through
 * whileShown, which queues the test body on a zero timer and then calls a TForm1 menu handler, so
 * the body runs inside the window's modal loop. ScriptedPrompts, handed to the main window, feeds
 * queued answers to file dialogs and records the messages shown.
 */
#pragma once
// The main window over a small catalogue with the three maintenance windows attached.

#include "controls/gauge.h"
#include "controls/xpbutton.h"
#include "controls/xpedit.h"
#include "ui/common/cp1251.h"
#include "ui/common/list_box.h"
#include "ui/common/status_bar.h"
#include "ui/main/main_window.h"
#include "ui/maintenance/reindex_window.h"
#include "ui/maintenance/update_builder_window.h"
#include "ui/maintenance/update_installer_window.h"

#include "common/catalogue_fixture.h"
#include "common/scripted_prompts.h"
#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <ostream>
#include <memory>

// Readable test output for the windows' texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

class MaintenanceFixture : public ::testing::Test {
public:
    // Members are destroyed in reverse order, so the windows go before the prompts and the
    // directory they use.
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<ui::TForm1> form1;
    std::unique_ptr<ui::TForm6> form6;
    std::unique_ptr<ui::TForm7> form7;
    std::unique_ptr<ui::TForm8> form8;

    // Groups Кино and Алиса; Кино has three songs, Алиса one, in file order Кино, Алиса, Кино, Кино.
    void SetUp() override
    {
        WriteGroups(dir.file("Groop.xml"), {"Кино", "Алиса"});
        WriteSongs(dir.file("Soong.xml"), {
            {"Кино", "Кукушка", "Чёрный альбом", "Рок", "1990", "Am C\r\n"},
            {"Алиса", "Трасса Е-95", "Шабаш", "Рок", "1988", "Em"},
            {"Кино", "Апрель", "Звезда", "Рок", "1989", "Dm"},
            {"Кино", "Группа крови", "", "Рок", "1987", "Hm"},
        });
        WriteAlbums(dir.file("AlboomList.xml"), {{"Кино", "Звезда", "1989"}, {"Алиса", "Шабаш", "1988"}});
        open();
    }

    void open()
    {
        // The attached windows are dropped before form1 is replaced, so none outlives the TForm1
        // whose catalogue and prompts it was built over.
        form8.reset();
        form7.reset();
        form6.reset();
        form1 = std::make_unique<ui::TForm1>(prompts, dir.dir());
        form6 = std::make_unique<ui::TForm6>(form1->catalogue(), form1->prompts(), *form1, form1.get());
        form7 = std::make_unique<ui::TForm7>(form1->catalogue(), form1->prompts(), *form1, form1.get());
        form8 = std::make_unique<ui::TForm8>(form1->catalogue(), form1->prompts(), *form1, form1.get());
        form1->Form6 = form6.get();
        form1->Form7 = form7.get();
        form1->Form8 = form8.get();
        form1->show();
        // Waits until the main window is exposed, so later clicks and paint counts reach a shown
        // window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form1.get()));
    }

    // Enters a group as a double click on its name does.
    void enter(const char* group)
    {
        const int index = form1->ListBox1->Items().indexOf(Q(group));
        ASSERT_GE(index, 0) << group;
        form1->ListBox1->SetItemIndex(index);
        // Calls the handler directly; no mouse event is sent.
        form1->ListBox1DblClick();
    }

    // Runs `body` while `window` is shown modally by `command`; fails when the window stays open.
    void whileShown(QDialog* window, void (ui::TForm1::*command)(), const std::function<void()>& body,
                    bool expectOpen = false)
    {
        // The zero timer fires only once command has entered its event loop; closing a window
        // still open lets command return, and expectOpen spares the failure when a body leaves it
        // open on purpose.
        QTimer::singleShot(0, window, [window, body, expectOpen] {
            body();
            if (window->isVisible()) {
                if (!expectOpen)
                    ADD_FAILURE() << "window left open";
                window->close();
            }
        });
        (form1.get()->*command)();
        EXPECT_FALSE(window->isVisible());
    }

    static void click(QWidget* window, const char* name)
    {
        auto* w = window->findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(w, nullptr) << name;
        // TXPButton gets its own click(); any other widget gets a left mouse click at its centre.
        if (auto* b = qobject_cast<TXPButton*>(w))
            b->click();
        else
            QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    // The songs table's records as "group|title", in its current view.
    QStringList songsInView() const
    {
        QStringList out;
        store::TClientDataSet& s = form1->ClientDataSet2;
        // Walks from First to Eof, so the table's cursor is left past its last record.
        for (s.First(); !s.Eof(); s.Next())
            out << ui::ToQ(s.FieldByName("Groop").AsString()) + "|" + ui::ToQ(s.FieldByName("Soong").AsString());
        return out;
    }
    // Text of the status bar's second panel.
    QString count() const { return form1->StatusBar1->Panel(1)->text(); }
};
