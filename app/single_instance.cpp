#include "app/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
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

// A real folder of ours, open to others or not.
bool isOwnDir(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// `path` as a private folder of ours, created so when missing; empty when it is anyone else's.
QByteArray privateDir(const QByteArray& path)
{
    ::mkdir(path.constData(), 0700);
    return isPrivateDir(path) ? path : QByteArray();
}

// The user's home: $HOME when it is ours (a shell reached through sudo may keep another's),
// else the account's own.
QByteArray homeDir()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty() && isOwnDir(home))
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return QByteArray(pw->pw_dir);
    return {};
}

// The user id of the other end of a connected local socket; -1 when unknown.
long peerUid(qintptr fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return -1;
    return static_cast<long>(cred.uid);
}

void sendShow(QLocalSocket& socket, int timeoutMs)
{
    socket.write("show\n");
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
}

} // namespace

SingleInstance::SingleInstance(QString runtimeDir) : dir_(runtimeDir.isEmpty() ? UserRuntimeDir() : runtimeDir) {}

SingleInstance::~SingleInstance()
{
    if (lockFd_ >= 0)
        ::close(lockFd_); // the lock goes with the descriptor; a crash releases it the same way
}

QString SingleInstance::ChooseRuntimeDir(const QByteArray& xdg, const QByteArray& sharedRoot, const QByteArray& home)
{
    if (!xdg.isEmpty() && isPrivateDir(xdg))
        return QString::fromLocal8Bit(xdg);
    const QByteArray uid = QByteArray::number(::getuid());
    // Anyone may create this name first; then it is not ours and we go home instead.
    if (QByteArray own = privateDir(sharedRoot + "/strumbook-" + uid); !own.isEmpty())
        return QString::fromLocal8Bit(own);
    if (home.isEmpty() || !isOwnDir(home))
        return {};
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    // Named per machine: a home shared over the network must not tie two machines together.
    const QByteArray cache = home + "/.cache";
    ::mkdir(cache.constData(), 0700);
    if (!isOwnDir(cache))
        return {};
    return QString::fromLocal8Bit(privateDir(cache + "/strumbook-" + QByteArray(host)));
}

QString SingleInstance::UserRuntimeDir()
{
    return ChooseRuntimeDir(qgetenv("XDG_RUNTIME_DIR"), "/tmp", homeDir());
}

QString SingleInstance::LockPath() const
{
    return dir_ + QLatin1Char('/') + QLatin1String(kInstanceName) + QStringLiteral(".lock");
}

QString SingleInstance::SocketPath() const
{
    return dir_ + QLatin1Char('/') + QLatin1String(kInstanceName);
}

QString SingleInstance::CatalogueSocketName(const std::string& folder)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        return {};
    // The folder's identity, not its spelling: every path to it meets the same holder.
    return QStringLiteral("strumbook-%1-%2-%3")
        .arg(::getuid())
        .arg(static_cast<qulonglong>(st.st_dev), 0, 16)
        .arg(static_cast<qulonglong>(st.st_ino), 0, 16);
}

bool SingleInstance::TryAcquire()
{
    if (dir_.isEmpty())
        return true; // no private place for the lock: run on the catalogue's lock alone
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
    sendShow(socket, timeoutMs);
}

bool SingleInstance::HoldCatalogue(const std::string& folder)
{
    catalogue_ = store::CatalogueLock(folder);
    return catalogue_.State() != store::FolderHold::HeldByOther;
}

void SingleInstance::AskCatalogueHolderToShow(const std::string& folder, int timeoutMs) const
{
    const QString name = CatalogueSocketName(folder);
    if (name.isEmpty())
        return;
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs))
        return;
    // A name without a file is open to every user: talk only to a program of our own.
    if (peerUid(socket.socketDescriptor()) != static_cast<long>(::getuid()))
        return;
    sendShow(socket, timeoutMs);
}

bool SingleInstance::Listen(std::function<void()> show)
{
    show_ = std::move(show);
    bool listening = false;
    if (!dir_.isEmpty()) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        // A socket left by a crashed run is stale: we hold the lock, so nobody else serves it.
        QLocalServer::removeServer(SocketPath());
        if (server_->listen(SocketPath())) {
            serve(server_, false);
            listening = true;
        }
    }
    if (catalogue_.Held()) {
        const QString name = CatalogueSocketName(catalogue_.Folder());
        catalogueServer_ = new QLocalServer(this);
        catalogueServer_->setSocketOptions(QLocalServer::AbstractNamespaceOption);
        // Taken already (by a stranger): the wake-up across environments is lost, nothing else.
        if (!name.isEmpty() && catalogueServer_->listen(name))
            serve(catalogueServer_, true);
    }
    return listening;
}

void SingleInstance::serve(QLocalServer* server, bool checkPeer)
{
    connect(server, &QLocalServer::newConnection, this, [this, server, checkPeer] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (checkPeer && peerUid(socket->socketDescriptor()) != static_cast<long>(::getuid())) {
                socket->abort(); // another user may neither wake nor reach us
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().startsWith("show") && show_)
                    show_();
                socket->disconnectFromServer();
            });
        }
    });
}

} // namespace app
