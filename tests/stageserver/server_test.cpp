// The phone pages' server over real sockets: the headers every answer carries, a stranger's slow and
// empty answer, oversized requests, the devices' WebSockets with the token, their limit, and the
// leader's place pushed to them.

#include "common/catalogue_fixture.h"
#include "common/temp_dir.h"
#include "stage/qr.h"
#include "stage/server.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// A fixed 32-hex-digit token that forms the secret first part of every path. The all-f token used
// below differs from it, so it stands for a wrong address.
const std::string kToken = "00112233445566778899aabbccddeeff";

// Each test gets a catalogue of one group holding one song, read from three files in a temporary
// folder, and a server started on it before the test body runs.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteGroups(dir.file("Groop.xml"), {"ВЕТЕР"});
        WriteSongs(dir.file("Soong.xml"), {{"ВЕТЕР", "ДОРОГА", "", "", "1999", "Am\r\nДорога\r\n"}});
        WriteAlbums(dir.file("AlboomList.xml"), {});
        cat.AppDir = dir.dir();
        cat.OpenGroups();
        cat.OpenAlbums();
        cat.OpenSongs();
        // Port 0 lets the system choose a free port, which the tests read back through Port(). An
        // empty QString from Start means it is listening on the one loopback address given.
        server = std::make_unique<stage::Server>(cat, stage::ApplicationAssets());
        ASSERT_EQ(server->Start({QHostAddress(QHostAddress::LocalHost)}, 0, kToken), QString());
    }

    // The raw answer to raw request bytes, read until the server closes or `ms` pass.
    QByteArray exchange(const QByteArray& request, int ms = 3000, qint64* elapsed = nullptr)
    {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, server->Port());
        EXPECT_TRUE(s.waitForConnected(2000));
        QElapsedTimer clock;
        clock.start();
        s.write(request);
        QByteArray answer;
        (void)QTest::qWaitFor([&] {
            answer += s.readAll();
            const qsizetype head = answer.indexOf("\r\n\r\n");
            if (head >= 0) {
                const qsizetype at = answer.indexOf("Content-Length: ");
                // The Content-Length header must stand before the blank line, so the same text
                // inside a body is never taken for it.
                if (at >= 0 && at < head) {
                    // 16 is the length of "Content-Length: ". The number runs from there to that
                    // line's CRLF, and the answer is complete once the body after the four-byte
                    // blank line holds that many bytes.
                    const qsizetype length = answer.mid(at + 16, answer.indexOf("\r\n", at) - at - 16).toLongLong();
                    if (answer.size() - head - 4 >= length)
                        return true;
                }
            }
            // An answer without a usable Content-Length ends only when the server closes the
            // connection, or when `ms` pass.
            return s.state() == QAbstractSocket::UnconnectedState;
        }, ms);
        // Takes in the bytes that came between the last poll and the end of the wait.
        answer += s.readAll();
        // The time runs from the moment the request was written, so it includes any delay the
        // server adds before answering.
        if (elapsed)
            *elapsed = clock.elapsed();
        return answer;
    }

    // The smallest valid HTTP/1.1 request: the request line and a Host header, then the blank
    // line.
    static QByteArray get(const std::string& target)
    {
        return "GET " + QByteArray::fromStdString(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    }

    // Devices connect at the token's folder plus "/ws", over plain ws on the loopback address.
    QUrl socketUrl(const std::string& token) const
    {
        return QUrl(QStringLiteral("ws://127.0.0.1:%1/%2/ws").arg(server->Port()).arg(QString::fromStdString(token)));
    }

    TempDir dir;
    store::Catalogue cat;
    std::unique_ptr<stage::Server> server;
};

TEST_F(ServerTest, PageAndApiCarryTheSafetyHeaders)
{
    // The page is served only under the token's path. Its script is an external file loaded with
    // defer, which the Content-Security-Policy of default-src 'self' allows.
    const QByteArray page = exchange(get("/" + kToken + "/"));
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200")) << page.left(200).toStdString();
    EXPECT_TRUE(page.contains("Content-Security-Policy: default-src 'self'")) << page.left(600).toStdString();
    EXPECT_TRUE(page.contains("X-Content-Type-Options: nosniff"));
    EXPECT_TRUE(page.contains("<script src=\"app.js\" defer></script>"));

    // The groups API answers JSON whose last bytes are the whole list: one group with its one
    // song.
    const QByteArray groups = exchange(get("/" + kToken + "/api/groups"));
    EXPECT_TRUE(groups.contains("X-Content-Type-Options: nosniff"));
    EXPECT_TRUE(groups.endsWith(R"([{"name":"ВЕТЕР","songs":1}])")) << groups.toStdString();
    // One listening address gives exactly one URL, built from the port and the token with a
    // closing slash.
    EXPECT_EQ(server->Urls(), QStringList(QStringLiteral("http://127.0.0.1:%1/%2/").arg(server->Port()).arg(QString::fromStdString(kToken))));
}

TEST_F(ServerTest, AStrangerWaitsForTheOneNotFound)
{
    // Three wrong targets: the root with no token, a wrong token of the right length, and the
    // right token with its first two characters cut off.
    for (const std::string& target : {std::string("/"), std::string("/ffffffffffffffffffffffffffffffff/api/groups"),
                                      "/" + kToken.substr(2) + "/"}) {
        qint64 ms = 0;
        const QByteArray a = exchange(get(target), 3000, &ms);
        // Each one gets the same 404 with the same body and headers and nothing from the
        // catalogue. It comes no sooner than kWrongTokenDelayMs, with 20 ms of slack allowed.
        EXPECT_TRUE(a.startsWith("HTTP/1.1 404")) << target;
        EXPECT_TRUE(a.endsWith("Не найдено.")) << a.toStdString();
        EXPECT_TRUE(a.contains("X-Content-Type-Options: nosniff"));
        EXPECT_FALSE(a.contains("ВЕТЕР"));
        EXPECT_GE(ms, stage::kWrongTokenDelayMs - 20) << target;
    }
}

TEST_F(ServerTest, OversizedRequestsGetNothingAndTheServerGoesOn)
{
    // A request of over 200 KiB, all in one header. The wait is cut to 1500 ms, and the check only
    // requires that no catalogue data comes back.
    const QByteArray huge = "GET /" + QByteArray::fromStdString(kToken) + "/api/groups HTTP/1.1\r\nHost: x\r\nX-Big: "
                            + QByteArray(200 * 1024, 'a') + "\r\n\r\n";
    const QByteArray a = exchange(huge, 1500);
    EXPECT_FALSE(a.contains("ВЕТЕР"));
    // A request line of about 4000 bytes is answered with a 404 rather than the search results.
    const QByteArray longTarget = exchange(get("/" + kToken + "/api/search?q=" + std::string(4000, 'a')));
    EXPECT_TRUE(longTarget.startsWith("HTTP/1.1 404")) << longTarget.left(100).toStdString();
    // After both oversized requests, a plain request on a new connection is still answered with
    // the groups list.
    EXPECT_TRUE(exchange(get("/" + kToken + "/api/groups")).endsWith("]"));
}

TEST_F(ServerTest, DevicesFollowTheLeaderWithTheTokenOnly)
{
    std::vector<std::unique_ptr<QWebSocket>> devices;
    std::vector<QStringList> heard;
    // Each socket gets its own list in `heard`. The handler keeps the index rather than a
    // reference to the list, because a later emplace_back may move the lists.
    const auto open = [&](const std::string& token) {
        auto ws = std::make_unique<QWebSocket>();
        const size_t i = heard.size();
        heard.emplace_back();
        QObject::connect(ws.get(), &QWebSocket::textMessageReceived, [&heard, i](const QString& m) { heard[i] << m; });
        ws->open(socketUrl(token));
        devices.push_back(std::move(ws));
    };
    open(kToken);
    open("ffffffffffffffffffffffffffffffff");
    // Only the socket with the right token is counted. On connecting it is sent the current
    // leader, which is none yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->Devices() == 1 && !heard[0].isEmpty(); }, 3000));
    EXPECT_EQ(heard[0].front(), QStringLiteral(R"({"type":"leader","song":null})"));
    // The wrong token's socket is given 100 ms to hear anything, and it must hear nothing and not
    // be connected.
    QTest::qWait(100);
    EXPECT_TRUE(heard[1].isEmpty());
    EXPECT_NE(devices[1]->state(), QAbstractSocket::ConnectedState);

    // A leader change is pushed to connected devices as a second message. The song names the group
    // and title, and scroll is written with four decimals, so 0.5 becomes 0.5000.
    server->SetLeader(stage::Leader{cp("ВЕТЕР"), cp("ДОРОГА"), 2, 1, 0.5});
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard[0].size() == 2; }, 2000));
    EXPECT_EQ(heard[0].back(),
              QStringLiteral(R"({"type":"leader","song":{"group":"ВЕТЕР","title":"ДОРОГА"},"shift":2,"capo":1,"scroll":0.5000})"));

    // A new address lets every device go.
    server->SetToken("ffffffffffffffffffffffffffffffff");
    // The count drops to 0 as soon as SetToken returns, while the sockets themselves are seen
    // closing only later, on the event loop.
    EXPECT_EQ(server->Devices(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return devices[0]->state() == QAbstractSocket::UnconnectedState; }, 2000));
}

TEST_F(ServerTest, AtMost64Devices)
{
    std::vector<std::unique_ptr<QWebSocket>> devices;
    // Opens two sockets more than kMaxDevices allows. Exactly kMaxDevices must connect and the two
    // extra ones must end unconnected.
    for (int i = 0; i < stage::kMaxDevices + 2; ++i) {
        devices.push_back(std::make_unique<QWebSocket>());
        devices.back()->open(socketUrl(kToken));
    }
    const auto connected = [&] {
        int n = 0;
        for (auto& d : devices)
            n += d->state() == QAbstractSocket::ConnectedState;
        return n;
    };
    const auto refused = [&] {
        int n = 0;
        for (auto& d : devices)
            n += d->state() == QAbstractSocket::UnconnectedState;
        return n;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return connected() == stage::kMaxDevices && refused() == 2; }, 5000))
        << connected() << " connected, " << refused() << " refused";
    EXPECT_EQ(server->Devices(), stage::kMaxDevices);
    // Stop lets every device go and leaves the server not running.
    server->Stop();
    EXPECT_EQ(server->Devices(), 0);
    EXPECT_FALSE(server->Running());
}

TEST(StageQr, TerminalCodeIsSquareWithQuietZone)
{
    const std::string text = stage::QrText("http://192.168.1.20:8765/00112233445566778899aabbccddeeff/");
    ASSERT_FALSE(text.empty());
    const auto modules = stage::QrModules("http://192.168.1.20:8765/00112233445566778899aabbccddeeff/");
    const size_t n = modules.size();
    // QR sizes are 21 modules plus 4 per version above the first, so n - 21 is a multiple of 4.
    EXPECT_EQ((n - 21) % 4, 0u); // a QR version's size
    // Two quiet modules each side; two module rows a line.
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    // The code with its quiet zone is n + 4 modules across. Two module rows share one text line,
    // rounded up: for n = 29, 33 rows give 17 lines.
    EXPECT_EQ(lines, (n + 4 + 1) / 2);
    // The top line lies inside the quiet zone and is printed as n + 4 full blocks.
    EXPECT_EQ(text.substr(0, text.find('\n')), [&] {
        std::string s;
        for (size_t i = 0; i < n + 4; ++i)
            s += "█";
        return s;
    }());
}

} // namespace
