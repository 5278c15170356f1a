// strumbook-cli serve: the phone pages over a catalogue folder without windows (a small computer at
// the campfire), read-only, until Ctrl+C.

#include "cli/command.h"

#include "stage/core/settings.h"
#include "stage/core/token.h"
#include "stage/qr.h"
#include "stage/server.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <ostream>
#include <unistd.h>

namespace cli {

namespace {

// The write end is used by the signal handler; both ends are -1 whenever no StopOnSignals object
// is alive.
int stopPipe[2] = {-1, -1};

// The handler uses C linkage and does nothing but write(); the result is ignored, because a full
// nonblocking pipe already holds a byte waiting to be read.
extern "C" void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &byte, 1);
}

// Ctrl+C and a polite kill end the event loop, through a pipe the loop watches, for the signal
// handler may do no more than write.
class StopOnSignals {
public:
    StopOnSignals()
    {
        // O_NONBLOCK keeps the handler from ever blocking on a full pipe; O_CLOEXEC keeps the
        // descriptors out of programs started by exec.
        if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            throw Failure{"не удалось подготовить остановку по Ctrl+C."};
        // The zero-initialized sa_flags sets no SA_RESTART or other flags.
        struct sigaction sa {};
        sa.sa_handler = onStopSignal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGINT, &sa, &oldInt_);
        ::sigaction(SIGTERM, &sa, &oldTerm_);
        // The notifier watches the read end, so a signal ends the event loop from the loop's own
        // thread rather than from inside the handler.
        notifier_ = std::make_unique<QSocketNotifier>(stopPipe[0], QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [] { QCoreApplication::quit(); });
    }
    ~StopOnSignals()
    {
        // The notifier goes before the descriptors are closed, and the old handlers come back
        // before the pipe closes, so a late signal never writes to a closed pipe.
        notifier_.reset();
        ::sigaction(SIGINT, &oldInt_, nullptr);
        ::sigaction(SIGTERM, &oldTerm_, nullptr);
        ::close(stopPipe[0]);
        ::close(stopPipe[1]);
        stopPipe[0] = stopPipe[1] = -1;
    }

private:
    // These hold the signal dispositions saved by the constructor; the destructor restores them.
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace

int serveCommand(const std::vector<std::string>& args, std::istream&, std::ostream& out, std::ostream& err)
{
    Arguments a = parse(args, 1, {"--port", "--bind"});
    const std::string usage = "serve: нужен не более чем один аргумент — папка каталога";
    // A count of 0 means the only positional argument allowed is an optional catalogue folder.
    const std::string dir = catalogueFolder(catalogueFor(a.positional, 0, usage));

    int port = stage::kDefaultPort;
    if (const auto p = a.option("--port")) {
        // The whole text must be consumed: "80x" fails the end check, and "-1" fails to parse.
        // Port 0 lets the system choose a free port.
        const auto [end, ec] = std::from_chars(p->data(), p->data() + p->size(), port);
        if (ec != std::errc{} || end != p->data() + p->size() || port < 0 || port > 65535)
            throw WrongUse{"serve: --port — номер порта от 0 до 65535 (0 — любой свободный)"};
    }
    std::unique_ptr<QCoreApplication> app;
    // An existing application object is reused. argc and argv are static because QCoreApplication
    // keeps references to them for its whole lifetime.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "strumbook-cli";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QList<QHostAddress> addresses;
    if (const auto b = a.option("--bind")) {
        const QHostAddress address(QString::fromStdString(*b));
        // A null address means the --bind text could not be parsed as an IP address.
        if (address.isNull())
            throw WrongUse{"serve: --bind — адрес этого компьютера, например 192.168.1.10 или 127.0.0.1"};
        addresses << address;
    } else {
        addresses = stage::LanAddresses();
    }

    // Read-only: nothing is ever written back, the side files included.
    const std::unique_ptr<store::Catalogue> cat = openCatalogue(dir);
    // The catalogue is abandoned right away, so closing the tables later never writes the files.
    abandon(*cat);
    // The window's address, when it made one, so the phones that scanned it need not scan again.
    stage::StageSettings settings;
    settings.SetPath(dir + stage::kSettingsFile);
    // A token saved by the window is reused, and a new one is made only when none was saved.
    std::string token = settings.Load().token;
    if (token.empty())
        token = stage::NewToken();

    stage::Server server(*cat, stage::ApplicationAssets());
    // Start returns an empty string on success; otherwise the reason is shown as the failure.
    const QString why = server.Start(addresses, static_cast<quint16>(port), token);
    if (!why.isEmpty())
        throw Failure{why.toStdString() + "."};
    // The handlers are installed only after the server has started, and stay until serveCommand
    // returns.
    const StopOnSignals stop;

    out << "Песни на телефонах: откройте в браузере телефона или планшета (Ctrl+C — остановить)\n";
    for (const QString& url : server.Urls())
        out << "  " << url.toStdString() << '\n';
    out << stage::QrText(server.Urls().front().toStdString()) << std::flush;
    QObject::connect(&server, &stage::Server::DevicesChanged, [&out](int n) {
        out << "Устройств подключено: " << n << std::endl;
    });
    (void)err;
    // This blocks until a signal byte arrives on the pipe and the notifier calls quit().
    QCoreApplication::exec();
    // The server is stopped explicitly after the loop, before the closing message is printed.
    server.Stop();
    out << "Сервер остановлен." << std::endl;
    return kSuccess;
}

} // namespace cli
