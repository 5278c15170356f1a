// 50 devices following the leader over loopback: the server (stage_driver, a process of its own as a
// desktop is) gets 100 leader changes, and each device's delay from the change to its message, with
// the song laid out for its width (four widths among them), is measured. Prints p50 and p99 and ends with code 1 when p99 reaches 200 ms or a message is lost.
//
//   stage_leader_load STAGE_DRIVER [--devices N] [--changes N]

#include "../measure.h"
#include "store/catalogue.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QWebSocket>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include <stdlib.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: stage_leader_load STAGE_DRIVER [--devices N] [--changes N]\n");
        return 2;
    }
    int devices = 50, changes = 100;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--devices")
            devices = std::atoi(argv[i + 1]);
        else if (std::string(argv[i]) == "--changes")
            changes = std::atoi(argv[i + 1]);
    }
    std::string tmpl = (std::filesystem::temp_directory_path() / "strumbook-stage-load-XXXXXX").string();
    const std::string dir = std::string(mkdtemp(tmpl.data())) + "/";
    {
        store::Catalogue c;
        c.AppDir = dir;
        c.OpenGroups();
        c.OpenAlbums();
        c.OpenSongs();
        c.ClientDataSet1.Insert();
        c.ClientDataSet1.FieldByName("Groop").SetAsString("G");
        c.ClientDataSet1.Post();
        std::string text;
        for (int i = 0; i < 20; ++i)
            text += "Am      C        Dm     E7\r\nla la la la la la la la la la la la la la la la\r\n";
        for (int i = 0; i < changes; ++i) {
            c.ClientDataSet2.Insert();
            c.ClientDataSet2.FieldByName("Groop").SetAsString("G");
            c.ClientDataSet2.FieldByName("Soong").SetAsString("T" + std::to_string(i));
            c.ClientDataSet2.FieldByName("Text").SetAsString(text);
            c.ClientDataSet2.Post();
        }
        c.CloseTables();
    }
    const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
    QProcess server;
    server.start(QString::fromLocal8Bit(argv[1]), {QString::fromStdString(dir), QStringLiteral("--token"), token});
    if (!server.waitForReadyRead(5000)) {
        std::fprintf(stderr, "the server did not start\n");
        return 2;
    }
    const QByteArray ready = server.readLine().trimmed();
    const int port = ready.mid(6).toInt();

    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<QWebSocket>> sockets;
    // When device d heard change c, in ms on the clock.
    std::vector<std::vector<double>> heard(static_cast<size_t>(devices), std::vector<double>(static_cast<size_t>(changes), -1));
    int connected = 0;
    for (int d = 0; d < devices; ++d) {
        auto ws = std::make_unique<QWebSocket>();
        // Each tells its width, as a page does: phones of a few sizes.
        QObject::connect(ws.get(), &QWebSocket::connected, [&, d] {
            ++connected;
            sockets[static_cast<size_t>(d)]->sendTextMessage(QStringLiteral(R"({"type":"view","width":%1})").arg(30 + d % 4));
        });
        QObject::connect(ws.get(), &QWebSocket::textMessageReceived, [&, d](const QString& m) {
            const double now = clock.nsecsElapsed() / 1e6;
            // The change's number rides in the title.
            const int at = m.indexOf(QStringLiteral("\"title\":\"T"));
            if (!m.contains(QStringLiteral("\"view\":{")))
                return; // every device must get the song laid out for it
            if (at < 0)
                return;
            const int c = m.mid(at + 10, m.indexOf('"', at + 10) - at - 10).toInt();
            if (c >= 0 && c < changes && heard[static_cast<size_t>(d)][static_cast<size_t>(c)] < 0)
                heard[static_cast<size_t>(d)][static_cast<size_t>(c)] = now;
        });
        ws->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/%2/ws").arg(port).arg(token)));
        sockets.push_back(std::move(ws));
    }
    if (!QTest::qWaitFor([&] { return connected == devices; }, 10000)) {
        std::fprintf(stderr, "only %d of %d devices connected\n", connected, devices);
        return 1;
    }
    QTest::qWait(100);

    std::vector<double> delays;
    int lost = 0;
    for (int c = 0; c < changes; ++c) {
        const double sent = clock.nsecsElapsed() / 1e6;
        server.write(QStringLiteral("leader\tG\tT%1\t0\t0\t%2\n").arg(c).arg(c / double(changes)).toUtf8());
        (void)QTest::qWaitFor([&] {
            for (const auto& h : heard)
                if (h[static_cast<size_t>(c)] < 0)
                    return false;
            return true;
        }, 2000);
        for (const auto& h : heard) {
            if (h[static_cast<size_t>(c)] < 0)
                ++lost;
            else
                delays.push_back(h[static_cast<size_t>(c)] - sent);
        }
        QTest::qWait(40);
    }
    sockets.clear();
    server.closeWriteChannel();
    server.waitForFinished(3000);
    std::filesystem::remove_all(dir);

    std::sort(delays.begin(), delays.end());
    const auto at = [&](double q) { return delays.empty() ? 0.0 : delays[std::min(delays.size() - 1, size_t(q * delays.size()))]; };
    std::printf("leader changes: %d devices, %d changes, %zu deliveries, %d lost: p50 %.2f ms, p99 %.2f ms, max %.2f ms "
                "(limit 200 ms at p99)\n",
                devices, changes, delays.size(), lost, at(0.5), at(0.99), delays.empty() ? 0.0 : delays.back());
    return lost == 0 && at(0.99) < 200 ? 0 : 1;
}
