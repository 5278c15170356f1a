// The phone pages driven line by line from standard input, for the browser and load tests, over the
// program's own main window (offscreen, never shown).
//
//   stage_driver DIR                the desktop as it is: the main window's phone pages, started as
//                                   PhonePages.xml in DIR left them, led by its own playing view;
//                                   prints "ready <address>" (the window's first address)
//   stage_driver DIR --token T [--port N]
//                                   a server of its own on 127.0.0.1; prints "ready <port>"
// then reads:
//   play<TAB>GROUP<TAB>TITLE        the main window enters the group and plays the song (F5)
//   next                            the playing view's next song (Ctrl+PgDn)
//   pagedown                        the playing view moves a screen on (PgDn)
//   leader<TAB>GROUP<TAB>TITLE<TAB>SHIFT<TAB>CAPO<TAB>SCROLL     the leader's place outright
//   noleader                        no song led
//   devices                         prints "devices <n>"
// and ends at the end of its input.

#include "song/codepage.h"
#include "stage/server.h"
#include "ui/common/list_box.h"
#include "ui/common/prompts.h"
#include "ui/main/main_window.h"
#include "ui/play/play_window.h"
#include "ui/stage/phone_pages.h"

#include <QAction>
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: stage_driver DIR [--token T [--port N]]\n";
        return 2;
    }
    std::string dir = argv[1];
    if (dir.back() != '/')
        dir += '/';
    quint16 port = 0;
    std::string token;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--port")
            port = static_cast<quint16>(std::stoi(argv[i + 1]));
        else if (std::string(argv[i]) == "--token")
            token = argv[i + 1];
    }
    ui::QtPrompts prompts;
    ui::TForm1 form1(prompts, dir);
    // Nothing of the main window's tables is written back.
    for (store::TClientDataSet* t : {&form1.ClientDataSet1, &form1.ClientDataSet2, &form1.ClientDataSet3})
        t->SetFileName("");

    std::unique_ptr<stage::Server> own;
    stage::Server* server = &form1.Phones->server();
    if (!token.empty()) {
        own = std::make_unique<stage::Server>(form1.catalogue(), stage::ApplicationAssets());
        server = own.get();
        const QString why = own->Start({QHostAddress(QHostAddress::LocalHost)}, port, token);
        if (!why.isEmpty()) {
            std::cerr << why.toStdString() << "\n";
            return 1;
        }
        std::cout << "ready " << own->Port() << std::endl;
    } else {
        if (!form1.Phones->On()) {
            std::cerr << "the phone pages are off: PhonePages.xml in " << dir << " must say on\n";
            return 1;
        }
        std::cout << "ready " << form1.Phones->Urls().front().toStdString() << std::endl;
    }

    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input.setEnabled(false);
            if (form1.FormPlay)
                form1.FormPlay->reject();
            QTimer::singleShot(0, &app, &QApplication::quit);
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
            if (f[0] == "play" && f.size() == 3) {
                // As the user does it: Back, the group, the song, F5. The playing view is modal, so
                // it runs from the event loop, and the next commands reach it there.
                if (form1.SongLevel())
                    form1.N2Click();
                form1.ListBox1->SetItemIndex(static_cast<int>(form1.ListBox1->Items().indexOf(QString::fromStdString(f[1]))));
                form1.ListBox1DblClick();
                form1.ListBox1->SetItemIndex(static_cast<int>(form1.ListBox1->Items().indexOf(QString::fromStdString(f[2]))));
                QTimer::singleShot(0, &form1, [&form1] { form1.NPlay->trigger(); });
            } else if (f[0] == "next" && form1.FormPlay) {
                form1.FormPlay->NextSong1->trigger();
            } else if (f[0] == "pagedown" && form1.FormPlay) {
                form1.FormPlay->PageDown1->trigger();
            } else if (f[0] == "leader" && f.size() == 6) {
                server->SetLeader(stage::Leader{song::Utf8ToCp1251(f[1]), song::Utf8ToCp1251(f[2]), std::stoi(f[3]),
                                                std::stoi(f[4]), std::stod(f[5])});
            } else if (f[0] == "noleader") {
                server->SetLeader(std::nullopt);
            } else if (f[0] == "devices") {
                std::cout << "devices " << server->Devices() << std::endl;
            }
        }
    });
    const int rc = app.exec();
    server->Stop();
    return rc;
}
