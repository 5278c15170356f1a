/*
 * A fixture that writes a catalogue of three groups into a temporary folder and opens the main
 * window on it. The third group, Пустая, has no songs. Кино's songs are written in a different
 * order from the one the list sorts them into. open() builds a new window over the same files and
 * can be called again to reopen it. The album combo box belongs to the fixture and is handed to
 * the window. The window must become active before any key is sent to it.
 */
#pragma once
// The main window, shown and active, over a small catalogue whose songs stand in another order
// than their titles.

#include "ui/main/main_window.h"

#include "common/catalogue_fixture.h"
#include "common/scripted_prompts.h"
#include "common/temp_dir.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include <memory>

struct KinoWindow : ::testing::Test {
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<ui::TForm1> w;
    QComboBox albums;

    void SetUp() override
    {
        WriteGroups(dir.file("Groop.xml"), {"Кино", "Алиса", "Пустая"});
        WriteSongs(dir.file("Soong.xml"), {
            {"Кино", "Кукушка", "Чёрный альбом", "Рок", "1990", "Am C\r\n"},
            {"Алиса", "Трасса Е-95", "Шабаш", "Рок", "1988", ""},
            {"Кино", "Звезда по имени Солнце", "Звезда", "Рок", "1989", ""},
            {"Кино", "Группа крови", "Группа крови", "Рок", "1987", ""},
            {"Кино", "Апрель", "Звезда", "Рок", "1999", ""},
        });
        WriteAlbums(dir.file("AlboomList.xml"), {{"Кино", "Звезда", "1989"}, {"Кино", "Группа крови", "1988"},
                                                 {"Алиса", "Шабаш", "1988"}});
        open();
    }
    void open()
    {
        w = std::make_unique<ui::TForm1>(prompts, dir.dir());
        w->AlbumChoices = &albums;
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
};
