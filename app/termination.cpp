/*
 * Turns SIGTERM, SIGINT and SIGHUP into an ordinary exit from the event loop. The handler only
 * writes one byte into a socket pair. A notifier on the other end, run on the event loop, sets the
 * requested flag and leaves the loop. The destructor restores the default handling and closes both
 * ends.
 */
#include "app/termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace app {

namespace {

int g_pipe[2] = {-1, -1}; // written from the signal handler, read on the event loop
bool g_requested = false;

} // namespace

GracefulTermination::GracefulTermination(QObject* parent) : QObject(parent)
{
    // When the pair cannot be made, no handler is installed, so these signals keep their default
    // effect.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    notifier_ = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [] {
        char c;
        [[maybe_unused]] ssize_t n = ::read(g_pipe[1], &c, 1);
        g_requested = true;
        // Leaves every event loop, modal ones included; the caller then closes the tables.
        QCoreApplication::exit(0);
    });
    struct sigaction sa {};
    sa.sa_handler = &GracefulTermination::onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(s, &sa, nullptr);
}

GracefulTermination::~GracefulTermination()
{
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        std::signal(s, SIG_DFL);
    for (int& fd : g_pipe)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

bool GracefulTermination::Requested()
{
    return g_requested;
}

void GracefulTermination::onSignal(int)
{
    const char c = 1;
    // Only write() runs in the handler: it is async-signal-safe, unlike any Qt call.
    [[maybe_unused]] ssize_t n = ::write(g_pipe[0], &c, 1);
}

} // namespace app
