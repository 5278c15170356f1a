// The phone pages' server over a catalogue folder, driven line by line from its standard input,
// for the browser tests: it stands in for the desktop's playing view as the leader.
//
//   stage_driver DIR --port N --token T
// prints "ready <port>" once listening on 127.0.0.1, then reads:
//   leader<TAB>GROUP<TAB>TITLE<TAB>SHIFT<TAB>CAPO<TAB>SCROLL     the leader's place (UTF-8 names)
//   noleader                                                     no song led
//   devices                                                      prints "devices <n>"
// and ends at the end of its input.

#include "song/codepage.h"
#include "stage/server.h"
#include "store/catalogue.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: stage_driver DIR [--port N] [--token T]\n";
        return 2;
    }
    std::string dir = argv[1];
    if (dir.back() != '/')
        dir += '/';
    quint16 port = 0;
    std::string token = "0123456789abcdef0123456789abcdef";
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--port")
            port = static_cast<quint16>(std::stoi(argv[i + 1]));
        else if (std::string(argv[i]) == "--token")
            token = argv[i + 1];
    }
    store::Catalogue cat;
    cat.AppDir = dir;
    cat.OpenGroups();
    cat.OpenAlbums();
    cat.OpenSongs();
    // Read-only: the files are never written back.
    for (store::TClientDataSet* t : {&cat.ClientDataSet1, &cat.ClientDataSet2, &cat.ClientDataSet3})
        t->SetFileName("");

    stage::Server server(cat, stage::ApplicationAssets());
    const QString why = server.Start({QHostAddress(QHostAddress::LocalHost)}, port, token);
    if (!why.isEmpty()) {
        std::cerr << why.toStdString() << "\n";
        return 1;
    }
    std::cout << "ready " << server.Port() << std::endl;

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(buf, static_cast<size_t>(n));
        for (size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            std::vector<std::string> f;
            for (size_t at = 0;;) {
                const size_t tab = line.find('\t', at);
                f.push_back(line.substr(at, tab - at));
                if (tab == std::string::npos)
                    break;
                at = tab + 1;
            }
            if (f[0] == "leader" && f.size() == 6)
                server.SetLeader(stage::Leader{song::Utf8ToCp1251(f[1]), song::Utf8ToCp1251(f[2]), std::stoi(f[3]),
                                               std::stoi(f[4]), std::stod(f[5])});
            else if (f[0] == "noleader")
                server.SetLeader(std::nullopt);
            else if (f[0] == "devices")
                std::cout << "devices " << server.Devices() << std::endl;
        }
    });
    const int rc = app.exec();
    server.Stop();
    return rc;
}
