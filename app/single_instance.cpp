#include "app/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

// A folder is ours when it is a real folder (not a link) owned by us and closed to others.
bool isPrivateDir(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 077) == 0;
}

} // namespace

SingleInstance::SingleInstance(QString runtimeDir) : dir_(runtimeDir.isEmpty() ? UserRuntimeDir() : runtimeDir) {}

SingleInstance::~SingleInstance()
{
    if (lockFd_ >= 0)
        ::close(lockFd_); // the lock goes with the descriptor; a crash releases it the same way
}

QString SingleInstance::UserRuntimeDir()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && isPrivateDir(xdg))
        return QString::fromLocal8Bit(xdg);
    const QByteArray own = QByteArray("/tmp/strumbook-") + QByteArray::number(::getuid());
    ::mkdir(own.constData(), 0700);
    if (isPrivateDir(own))
        return QString::fromLocal8Bit(own);
    return {};
}

QString SingleInstance::LockPath() const
{
    return dir_ + QLatin1Char('/') + QLatin1String(kInstanceName) + QStringLiteral(".lock");
}

QString SingleInstance::SocketPath() const
{
    return dir_ + QLatin1Char('/') + QLatin1String(kInstanceName);
}

bool SingleInstance::TryAcquire()
{
    if (dir_.isEmpty())
        return false; // no private place for the lock: behave as a later start
    const QByteArray path = LockPath().toLocal8Bit();
    lockFd_ = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd_ < 0)
        return false;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd_);
        lockFd_ = -1;
        return false;
    }
    return true;
}

void SingleInstance::AskRunningToShow(int timeoutMs) const
{
    if (dir_.isEmpty())
        return;
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (!socket.waitForConnected(timeoutMs))
        return;
    socket.write("show\n");
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
}

bool SingleInstance::Listen(std::function<void()> show)
{
    show_ = std::move(show);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a crashed run is stale: we hold the lock, so nobody else serves it.
    QLocalServer::removeServer(SocketPath());
    if (!server_->listen(SocketPath()))
        return false;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().startsWith("show") && show_)
                    show_();
                socket->disconnectFromServer();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return true;
}

} // namespace app
