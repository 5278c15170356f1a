// The window "Песни на телефонах" over a real server: off until ticked, the address and its QR code,
// remembered for the next start, a new address, and the playing view leading the phones.

#include "common/catalogue_fixture.h"
#include "common/scripted_prompts.h"
#include "common/temp_dir.h"
#include "stage/core/settings.h"
#include "stage/server.h"
#include "ui/stage/phone_pages.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Each test gets a fresh temporary folder holding one group and one song, with the catalogue
// opened from it, and its own settings file in that folder.
class PhonesWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteGroups(dir.file("Groop.xml"), {"ВЕТЕР"});
        WriteSongs(dir.file("Soong.xml"), {{"ВЕТЕР", "ДОРОГА", "", "", "1999", "Am\r\nДорога\r\n"}});
        WriteAlbums(dir.file("AlboomList.xml"), {});
        // AppDir is set before the Open calls, so they read the three files just written.
        cat.AppDir = dir.dir();
        cat.OpenGroups();
        cat.OpenAlbums();
        cat.OpenSongs();
    }

    // Reads the settings file from disk on each call, so it shows what has been saved at that
    // moment, not what is held in memory.
    stage::StageState saved() const
    {
        stage::StageSettings s;
        s.SetPath(dir.file(stage::kSettingsFile));
        return s.Load();
    }

    TempDir dir;
    store::Catalogue cat;
    // Collects any message shown to the user; the first test ends by expecting none.
    ScriptedPrompts prompts;
};

TEST_F(PhonesWindowTest, OffUntilTickedThenTheAddressAndItsCode)
{
    ui::PhonePages pages(cat, prompts);
    pages.StartAsLeft();
    ui::TPhonesForm form(pages);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Песни на телефонах"));
    EXPECT_EQ(form.OnBox->text(), QStringLiteral("Открыть доступ в локальной сети"));
    EXPECT_EQ(form.LeaderBox->text(), QStringLiteral("Ведущий: телефоны следуют за исполнением"));
    EXPECT_EQ(form.NewAddressButton->text(), QStringLiteral("Новый адрес"));
    EXPECT_FALSE(form.OnBox->isChecked());
    EXPECT_FALSE(pages.On());
    EXPECT_EQ(form.Addresses->text(), QStringLiteral("Доступ закрыт."));

    // Turning access on lists the addresses at the end of the label, puts the saved token in the
    // first URL's path, and draws that URL's QR code at scale 4; the images are compared in the
    // label's pixel format.
    form.OnBox->click();
    ASSERT_TRUE(pages.On());
    const QStringList urls = pages.Urls();
    ASSERT_FALSE(urls.isEmpty());
    EXPECT_TRUE(form.Addresses->text().endsWith(urls.join(QLatin1Char('\n'))));
    EXPECT_TRUE(urls[0].contains(QStringLiteral("/%1/").arg(QString::fromStdString(saved().token))));
    EXPECT_EQ(form.QrCode->pixmap().toImage(), ui::TPhonesForm::QrImage(urls[0], 4).convertToFormat(form.QrCode->pixmap().toImage().format()));
    EXPECT_EQ(form.DeviceCount->text(), QStringLiteral("Устройств подключено: 0"));
    EXPECT_TRUE(saved().on);
    // Setting SHOTS saves a picture of the window into that folder.
    if (const char* shots = std::getenv("SHOTS")) {
        form.resize(360, 520);
        form.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/phones-window.png"));
    }

    // The next start opens the same address by itself; a new address changes it.
    const std::string token = saved().token;
    {
        // A second instance that has not called StartAsLeft stays off even though "on" is saved.
        ui::PhonePages next(cat, prompts);
        EXPECT_FALSE(next.On());
    }
    // Once "off" is saved, a later StartAsLeft stays off; a new address while on replaces the
    // saved token and the URLs with it.
    pages.SetOn(false);
    EXPECT_FALSE(saved().on);
    ui::PhonePages afterOff(cat, prompts);
    afterOff.StartAsLeft();
    EXPECT_FALSE(afterOff.On());
    pages.SetOn(true);
    form.NewAddressButton->click();
    EXPECT_NE(saved().token, token);
    EXPECT_TRUE(pages.Urls()[0].contains(QString::fromStdString(saved().token)));
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(PhonesWindowTest, RememberedOnStartsAtTheNextRun)
{
    {
        ui::PhonePages first(cat, prompts);
        // The instance goes out of scope with "on" saved, so the next one's StartAsLeft opens
        // again on the same token.
        ASSERT_TRUE(first.SetOn(true));
    }
    ui::PhonePages second(cat, prompts);
    second.StartAsLeft();
    EXPECT_TRUE(second.On());
    EXPECT_TRUE(second.Urls()[0].contains(QString::fromStdString(saved().token)));
}

TEST_F(PhonesWindowTest, ThePlayingViewLeadsWhileLeaderIsTicked)
{
    ui::PhonePages pages(cat, prompts);
    ASSERT_TRUE(pages.SetOn(true));
    ui::TPhonesForm form(pages);
    // The leader box is ticked by default once access is on.
    EXPECT_TRUE(form.LeaderBox->isChecked());
    QWebSocket phone;
    QStringList heard;
    QObject::connect(&phone, &QWebSocket::textMessageReceived, [&](const QString& m) { heard << m; });
    QString url = pages.Urls()[0];
    // The socket uses the page URL with "ws" in place of "http" and "ws" appended; its first
    // message of any kind shows that the phone is connected.
    url.replace(QStringLiteral("http://"), QStringLiteral("ws://"));
    // A phone on the network opens the address the window shows (this machine's own).
    phone.open(QUrl(url + QStringLiteral("ws")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 3000)) << url.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.DeviceCount->text() == QStringLiteral("Устройств подключено: 1"); }, 2000));

    pages.Played({cp("ВЕТЕР"), cp("ДОРОГА"), 1, 0, 0.25});
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 2; }, 2000));
    // Group and title reach the phone in UTF-8, and scroll is written with four decimals.
    EXPECT_EQ(heard.back(),
              QStringLiteral(R"({"type":"leader","song":{"group":"ВЕТЕР","title":"ДОРОГА"},"shift":1,"capo":0,"scroll":0.2500})"));

    // Unticking sends a null song once; after that, playing sends nothing, and the choice is
    // saved.
    form.LeaderBox->click();
    EXPECT_FALSE(pages.Leading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 3; }, 2000));
    EXPECT_EQ(heard.back(), QStringLiteral(R"({"type":"leader","song":null})"));
    pages.Played({cp("ВЕТЕР"), cp("ДОРОГА"), 2, 0, 0.5});
    QTest::qWait(100);
    EXPECT_EQ(heard.size(), 3);
    EXPECT_FALSE(saved().leader);
}

} // namespace
