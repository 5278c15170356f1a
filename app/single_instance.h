#pragma once
// One running instance per user: a lock held for the whole run, and a local socket of the
// same name through which a later start asks the running one to come to the front.

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;

namespace app {

inline constexpr const char* kInstanceName = "VideRuveded";

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `runtimeDir` holds the lock and the socket; empty: the user's runtime folder.
    explicit SingleInstance(QString runtimeDir = {});
    ~SingleInstance() override;

    // Takes the lock; false when another instance holds it (or it cannot be taken at all).
    bool TryAcquire();
    // In a later start: asks the running instance to show its main window. Returns at once
    // when nobody listens.
    void AskRunningToShow(int timeoutMs = 500) const;
    // In the running instance: calls `show` whenever a later start asks.
    bool Listen(std::function<void()> show);

    QString LockPath() const;
    QString SocketPath() const;
    // The user's own folder for the lock and socket, created private when missing.
    static QString UserRuntimeDir();

private:
    QString dir_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
    std::function<void()> show_;
};

} // namespace app
