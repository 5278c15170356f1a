// The phone pages' server over a catalogue folder, driven line by line from its standard input,
// for the browser tests: the desktop's own main window and playing view (offscreen) lead, or the
// leader's place is given outright.
//
//   stage_driver DIR --port N --token T
// prints "ready <port>" once listening on 127.0.0.1, then reads:
//   play<TAB>GROUP<TAB>TITLE        the main window enters the group and plays the song (F5)
//   next                            the playing view's next song (Ctrl+PgDn)
//   pagedown                        the playing view moves a screen on (PgDn)
//   leader<TAB>GROUP<TAB>TITLE<TAB>SHIFT<TAB>CAPO<TAB>SCROLL     the leader's place outright
//   noleader                        no song led
//   devices                         prints "devices <n>"
// and ends at the end of its input.

#include "song/codepage.h"
#include "stage/server.h"
#include "ui/common/cp1251.h"
#include "ui/common/list_box.h"
#include "ui/common/prompts.h"
#include "ui/main/main_window.h"
#include "ui/play/play_window.h"

#include <QAction>
#include <QApplication>
#include <QSocketNotifier>

#include <memory>

#include <iostream>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    // The program's main window over the catalogue (never shown), its tables what the pages read.
    ui::QtPrompts prompts;
    ui::TForm1 form1(prompts, dir);
    std::unique_ptr<ui::TPlayForm> view;

    stage::Server server(form1, stage::ApplicationAssets());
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
            if (f[0] == "play" && f.size() == 3) {
                if (form1.CurrentGroup != ui::kNoGroup)
                    form1.N2Click();
                form1.ListBox1->SetItemIndex(static_cast<int>(form1.ListBox1->Items().indexOf(QString::fromStdString(f[1]))));
                form1.ListBox1DblClick();
                if (!view) {
                    view = std::make_unique<ui::TPlayForm>(form1);
                    view->resize(800, 600);
                    // As the program has it: the playing view leads the phones.
                    QObject::connect(view.get(), &ui::TPlayForm::Placed, &server,
                                     [&server](const std::string& g, const std::string& t, int s, int c, double p) {
                                         server.SetLeader(stage::Leader{g, t, s, c, p});
                                     });
                    QObject::connect(view.get(), &ui::TPlayForm::Closed, &server, [&server] { server.SetLeader(std::nullopt); });
                }
                view->OpenSong(form1.ListBox1->Items(), QString::fromStdString(f[2]));
                view->show();
            } else if (f[0] == "next" && view) {
                view->NextSong1->trigger();
            } else if (f[0] == "pagedown" && view) {
                view->PageDown1->trigger();
            } else if (f[0] == "leader" && f.size() == 6)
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
    if (view)
        view->reject();
    view.reset();
    // The main window's tables are not written back.
    for (store::TClientDataSet* t : {&form1.ClientDataSet1, &form1.ClientDataSet2, &form1.ClientDataSet3})
        t->SetFileName("");
    return rc;
}
