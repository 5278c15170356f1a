#pragma once
// One running instance per user: a lock held for the whole run, and a local socket of the
// same name through which a later start asks the running one to come to the front. And one
// running program per catalogue: the catalogue folder itself is held, whatever the user's
// environment, and its holder answers a wake-up on a socket named after the folder.

#include "store/catalogue_lock.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QLocalServer;

namespace app {

inline constexpr const char* kInstanceName = "VideRuveded";

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `runtimeDir` holds the lock and the socket; empty: the user's runtime folder.
    explicit SingleInstance(QString runtimeDir = {});
    ~SingleInstance() override;

    // Takes the lock; false when another instance holds it. Without any private folder for the
    // lock the start goes on without it: the catalogue's own lock still keeps it single.
    bool TryAcquire();
    // In a later start: asks the running instance to show its main window. Returns at once
    // when nobody listens.
    void AskRunningToShow(int timeoutMs = 500) const;
    // Holds the catalogue folder for the whole run; false when another program holds it. A
    // folder that cannot be locked at all (no lock support there) is run without the lock.
    bool HoldCatalogue(const std::string& folder);
    const store::CatalogueLock& Catalogue() const { return catalogue_; }
    // In a start that found the catalogue held: asks its holder to show its main window when
    // that holder is a program of this user's. Returns at once when nobody of ours listens.
    void AskCatalogueHolderToShow(const std::string& folder, int timeoutMs = 500) const;
    // In the running instance: calls `show` whenever a later start asks.
    bool Listen(std::function<void()> show);

    QString LockPath() const;
    QString SocketPath() const;
    // The name of the wake-up socket of whoever holds `folder`; empty when it cannot be named.
    static QString CatalogueSocketName(const std::string& folder);
    // The user's own folder for the lock and socket, created private when missing.
    static QString UserRuntimeDir();
    // The choice behind UserRuntimeDir: `xdg` when it is the user's private folder, else
    // `<sharedRoot>/strumbook-<uid>` when that is (created so when missing), else
    // `<home>/.cache/strumbook-<host>` likewise; a folder of anyone else's is never used.
    // Empty when there is none.
    static QString ChooseRuntimeDir(const QByteArray& xdg, const QByteArray& sharedRoot, const QByteArray& home);

private:
    void serve(QLocalServer* server, bool checkPeer);

    QString dir_;
    int lockFd_ = -1;
    store::CatalogueLock catalogue_;
    QLocalServer* server_ = nullptr;
    QLocalServer* catalogueServer_ = nullptr;
    std::function<void()> show_;
};

} // namespace app
