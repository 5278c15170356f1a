#pragma once
// The phone pages on the local network: Qt's HTTP server carrying the answers of stage/core, and one
// WebSocket per device through which the leader's place is pushed. It lives on the thread that
// makes it (the windows' thread in the program), so it reads the catalogue where the windows do.

#include "stage/core/pages.h"

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWebSocket;
class QTcpServer;

namespace stage {

class HttpFront;

// The connections kept open at once, pages' keep-alive ones included; a request may hold at most
// kReadLimit bytes not yet answered, and a connection silent for kIdleMs is closed.
inline constexpr int kMaxConnections = 256;
inline constexpr qint64 kReadLimit = 16 * 1024;
inline constexpr int kIdleMs = 60'000;
// Leader changes are sent at most this often; the last one always goes.
inline constexpr int kLeaderIntervalMs = 30;

// The addresses of this machine on its local networks (IPv4, up, not loopback); loopback alone when
// there is none.
QList<QHostAddress> LanAddresses();

class Server : public QObject {
    Q_OBJECT
public:
    // `assets` are the web application's files; ApplicationAssets() reads them from the resources.
    Server(store::Catalogue& catalogue, std::vector<Asset> assets, QObject* parent = nullptr);
    ~Server() override;

    // Listens on each address at `port` (0: a free port, the same for all). Returns why it could
    // not, in Russian, or an empty text; on a failure nothing listens.
    QString Start(const QList<QHostAddress>& addresses, quint16 port, const std::string& token);
    // Closes every connection and stops listening.
    void Stop();
    bool Running() const { return !listeners_.isEmpty(); }
    quint16 Port() const { return port_; }
    // The pages' addresses: http://<address>:<port>/<token>/, one per address listened on.
    QStringList Urls() const;
    const std::string& Token() const { return pages_.Token(); }
    // A new token: every device is let go and must come with the new address.
    void SetToken(const std::string& token);

    // Where the leader is; nothing when no song is led. Followers hear of a change within
    // kLeaderIntervalMs.
    void SetLeader(const std::optional<Leader>& leader);
    int Devices() const { return static_cast<int>(devices_.size()); }
    Pages& pages() { return pages_; }

signals:
    void DevicesChanged(int count);

private:
    friend class HttpFront;
    void acceptSockets();
    void sendLeader();
    void dropDevices();
    // The leader message for a device: with the song laid out for its width when the song or key
    // changed since it last heard (`withView`), so it needs no request of its own.
    std::string messageFor(int width, bool withView);

    Pages pages_;
    std::unique_ptr<HttpFront> http_;
    QList<QTcpServer*> listeners_;
    QList<QHostAddress> addresses_;
    quint16 port_ = 0;
    std::vector<QWebSocket*> devices_;
    std::map<QWebSocket*, int> widths_; // what each device told of its width
    std::optional<Leader> leader_;
    std::optional<Leader> sentLeader_;
    std::map<int, std::string> views_; // the leader's song by width, for the leader as last sent
    QTimer leaderTimer_;
    qint64 lastSent_ = -1'000'000;
};

// The web application's files from the program's resources.
std::vector<Asset> ApplicationAssets();

} // namespace stage
