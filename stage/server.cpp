/*
 * Serves the phone pages over Qt's HTTP server. A Listener per address accepts and limits TCP
 * connections, and HttpFront passes each request's method and raw target to Pages and writes back
 * its Response. WebSocket upgrades go to acceptSockets, which keeps the devices and their reported
 * widths. SetLeader rate-limits leader changes through leaderTimer_ and sendLeader, which sends
 * each device either one shared place message or the song laid out for its width, cached per width
 * in views_. Stop drops the devices before it deletes the listeners.
 */
#include "stage/server.h"

#include <QDateTime>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QNetworkInterface>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QtHttpServer/QAbstractHttpServer>

#include <algorithm>

// Resources of a static library are registered by hand, once.
static void registerWebResources() { Q_INIT_RESOURCE(web); }

namespace stage {

namespace {

// Any method not listed reaches Pages as "OTHER".
QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    default: return "OTHER";
    }
}

// The target as the request wrote it, %-escapes kept for the core to read.
std::string targetOf(const QUrl& url)
{
    // FullyEncoded keeps the %-escapes so that ParseTarget decodes each piece once; an empty path
    // becomes "/" because ParseTarget refuses a target that does not start with it.
    std::string target = url.path(QUrl::FullyEncoded).toStdString();
    if (target.empty())
        target = "/";
    if (url.hasQuery())
        target += "?" + url.query(QUrl::FullyEncoded).toStdString();
    return target;
}

// Accepts connections up to kMaxConnections, each reading at most kReadLimit bytes ahead of the
// answers and closed after kIdleMs of silence.
class Listener : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    // sockets_ holds QPointers, so sockets deleted elsewhere read as null and are dropped before
    // counting; a connection over kMaxConnections is aborted with no answer at all.
    void incomingConnection(qintptr descriptor) override
    {
        // Not our child: the HTTP server, or the WebSocket it becomes, deletes it.
        auto* socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        sockets_.removeAll(nullptr);
        if (sockets_.size() >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        sockets_ << socket;
        // The read buffer cap means unread input beyond kReadLimit stays in the kernel instead of
        // growing in memory.
        socket->setReadBufferSize(kReadLimit);
        // The timer is the socket's child and dies with it; every readyRead restarts it, so only
        // kIdleMs without incoming data aborts. Its object name is how becameSocket finds it.
        auto* idle = new QTimer(socket);
        idle->setObjectName(QStringLiteral("idle"));
        idle->setSingleShot(true);
        idle->setInterval(kIdleMs);
        connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
        connect(socket, &QTcpSocket::readyRead, idle, qOverload<>(&QTimer::start));
        idle->start();
        addPendingConnection(socket);
    }

public:
    // Ends every connection still open; each is then deleted by whoever holds it.
    void abortAll()
    {
        for (const QPointer<QTcpSocket>& s : std::as_const(sockets_))
            if (s)
                s->abort();
        sockets_.clear();
    }

    // The connection has become a device's WebSocket, which keeps itself alive with its pings: it is
    // no longer closed for silence.
    void becameSocket(const QHostAddress& peer, quint16 port)
    {
        // The WebSocket is a different object from the TCP socket, so the socket is found by peer
        // address and port; it stays counted in sockets_.
        for (const QPointer<QTcpSocket>& s : std::as_const(sockets_))
            if (s && s->peerPort() == port && s->peerAddress() == peer)
                delete s->findChild<QTimer*>(QStringLiteral("idle"));
    }

private:
    QList<QPointer<QTcpSocket>> sockets_;
};

} // namespace

class HttpFront : public QAbstractHttpServer {
public:
    explicit HttpFront(Server& server) : server_(server) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        // Qt 6.4 shows a WebSocket's handshake here too before it hands the connection to the
        // WebSocket server: nothing may be written on it. The device's token is checked there.
        if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
            return true;
        // The method name and raw target go to Pages; CommonHeaders are set before the response's
        // own headers.
        const Response r = server_.pages_.Answer(methodName(request.method()).toStdString(), targetOf(request.url()));
        // A delayed answer is written by answerLater, whose status line is always 404.
        if (r.delay) {
            answerLater(socket, r);
            return true;
        }
        QHttpServerResponse response(QByteArray::fromStdString(r.contentType), QByteArray::fromStdString(r.body),
                                     static_cast<QHttpServerResponse::StatusCode>(r.status));
        for (const auto& [name, value] : CommonHeaders())
            response.setHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        for (const auto& [name, value] : r.headers)
            response.setHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        response.write(makeResponder(request, socket));
        return true;
    }

    // Gets the same delayed 404 as a delayed answer from handleRequest.
    void missingHandler(const QHttpServerRequest&, QTcpSocket* socket) override
    {
        Response r;
        r.status = 404;
        r.contentType = "text/plain; charset=utf-8";
        r.body = kNotFoundText;
        answerLater(socket, r);
    }

private:
    // A stranger's answer, after the delay; the connection then closes. Written by hand, as the
    // socket may be gone by then.
    void answerLater(QTcpSocket* socket, const Response& r)
    {
        // Content-Length is the body's byte count as a std::string, so it holds for UTF-8 bodies.
        QByteArray bytes = "HTTP/1.1 404 Not Found\r\nContent-Type: " + QByteArray::fromStdString(r.contentType)
                           + "\r\nContent-Length: " + QByteArray::number(static_cast<qsizetype>(r.body.size()))
                           + "\r\nConnection: close\r\n";
        for (const auto& [name, value] : CommonHeaders())
            bytes += QByteArray::fromStdString(name) + ": " + QByteArray::fromStdString(value) + "\r\n";
        bytes += "\r\n" + QByteArray::fromStdString(r.body);
        // The QPointer becomes null if the socket is deleted during the wait, by its idle timer or
        // abortAll; the timer is tied to this HttpFront and dropped with it.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(kWrongTokenDelayMs, this, [guard, bytes] {
            if (!guard)
                return;
            guard->write(bytes);
            guard->disconnectFromHost();
        });
    }

    Server& server_;
};

QList<QHostAddress> LanAddresses()
{
    QList<QHostAddress> out;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        // Skips interfaces that are down, not running or loopback; among the rest only IPv4
        // addresses that are neither loopback nor link-local count, each once even when two
        // interfaces carry it.
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning)
            || (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            const QHostAddress a = e.ip();
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal() && !out.contains(a))
                out << a;
        }
    }
    // The fallback gives Start at least one address to listen on.
    if (out.isEmpty())
        out << QHostAddress(QHostAddress::LocalHost);
    return out;
}

std::vector<Asset> ApplicationAssets()
{
    struct File {
        const char* name;
        const char* type;
    };
    static const File files[] = {
        {"index.html", "text/html; charset=utf-8"},
        {"app.css", "text/css; charset=utf-8"},
        {"app.js", "text/javascript; charset=utf-8"},
        {"icon.svg", "image/svg+xml"},
    };
    // The static's initializer registers the resources on the first call only, before any file is
    // opened.
    static const bool registered = (registerWebResources(), true);
    (void)registered;
    std::vector<Asset> out;
    for (const File& f : files) {
        QFile file(QStringLiteral(":/stage/web/") + QLatin1String(f.name));
        // A file that cannot be opened is left out, so fewer than four assets may come back.
        if (file.open(QIODevice::ReadOnly))
            out.push_back({f.name, f.type, file.readAll().toStdString()});
    }
    return out;
}

Server::Server(store::Catalogue& catalogue, std::vector<Asset> assets, QObject* parent)
    : QObject(parent), pages_(catalogue, std::move(assets), std::string()), http_(std::make_unique<HttpFront>(*this))
{
    connect(http_.get(), &QAbstractHttpServer::newWebSocketConnection, this, &Server::acceptSockets);
    leaderTimer_.setSingleShot(true);
    connect(&leaderTimer_, &QTimer::timeout, this, &Server::sendLeader);
}

Server::~Server() { Stop(); }

// Begins with Stop, so a second Start replaces the first. Port 0 is replaced by the first
// listener's actual port, so later addresses ask for the same one; e.g. 0 becomes 41233 for every
// address. A failure on any address stops those already opened.
QString Server::Start(const QList<QHostAddress>& addresses, quint16 port, const std::string& token)
{
    Stop();
    pages_.SetToken(token);
    for (const QHostAddress& a : addresses) {
        auto* l = new Listener;
        if (!l->listen(a, port)) {
            const QString why = l->errorString();
            delete l;
            Stop();
            return QStringLiteral("Не удалось открыть порт %1 на адресе %2: %3").arg(port).arg(a.toString(), why);
        }
        port = l->serverPort();
        http_->bind(l); // the HTTP server takes it as its child
        listeners_ << l;
        addresses_ << a;
    }
    port_ = port;
    return {};
}

void Server::Stop()
{
    dropDevices();
    for (QTcpServer* l : std::as_const(listeners_)) {
        l->close();
        // The cast holds because Start is the only place that adds to listeners_, and it adds
        // Listeners alone.
        static_cast<Listener*>(l)->abortAll();
        delete l;
    }
    listeners_.clear();
    addresses_.clear();
    port_ = 0;
}

QStringList Server::Urls() const
{
    QStringList out;
    for (const QHostAddress& a : addresses_)
        out << QStringLiteral("http://%1:%2/%3/").arg(a.toString()).arg(port_).arg(QString::fromStdString(Token()));
    return out;
}

void Server::SetToken(const std::string& token)
{
    pages_.SetToken(token);
    dropDevices();
}

void Server::dropDevices()
{
    // devices_ is swapped out and each device's connections to this are cut first, so an abort
    // cannot reach the disconnected handler; DevicesChanged(0) is emitted only when some device
    // was there.
    std::vector<QWebSocket*> devices;
    devices.swap(devices_);
    widths_.clear();
    for (QWebSocket* d : devices) {
        d->disconnect(this);
        d->abort();
        d->deleteLater();
    }
    if (!devices.empty())
        emit DevicesChanged(0);
}

void Server::acceptSockets()
{
    while (http_->hasPendingWebSocketConnections()) {
        // Ownership is taken from Qt, and the Server becomes the parent, so a device still kept
        // dies with it.
        QWebSocket* ws = http_->nextPendingWebSocketConnection().release();
        if (!ws)
            break;
        ws->setParent(this);
        // Every listener is told, as the device's TCP socket may belong to any of them.
        for (QTcpServer* l : std::as_const(listeners_))
            static_cast<Listener*>(l)->becameSocket(ws->peerAddress(), ws->peerPort());
        // The token is checked on the WebSocket's own URL. A wrong one is aborted silently, while
        // a right one beyond kMaxDevices is closed with a reason the page can show.
        const bool allowed = pages_.IsSocketTarget(targetOf(ws->requestUrl()));
        if (!allowed || Devices() >= kMaxDevices) {
            if (allowed)
                ws->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Слишком много устройств"));
            else
                ws->abort();
            ws->deleteLater();
            continue;
        }
        // Devices only ever send "ping" or a width, so 1024 bytes is plenty.
        ws->setMaxAllowedIncomingFrameSize(1024);
        ws->setMaxAllowedIncomingMessageSize(1024);
        devices_.push_back(ws);
        connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& text) {
            if (text == QLatin1String("ping")) {
                ws->sendTextMessage(QStringLiteral("pong"));
                return;
            }
            if (const auto width = ViewWidth(text.toStdString())) {
                // widths_[ws] starts a new device at 0, so its first positive width counts as a
                // change. The song goes only if the current leader was already sent; otherwise
                // sendLeader covers it.
                const bool changed = widths_[ws] != *width;
                widths_[ws] = *width;
                // A device that just told its width gets the leader's song laid out for it.
                if (changed && leader_ && leader_ == sentLeader_)
                    ws->sendTextMessage(QString::fromStdString(messageFor(*width, true)));
            }
        });
        connect(ws, &QWebSocket::disconnected, this, [this, ws] {
            const auto it = std::find(devices_.begin(), devices_.end(), ws);
            // The device may already be gone through dropDevices.
            if (it == devices_.end())
                return;
            devices_.erase(it);
            widths_.erase(ws);
            ws->deleteLater();
            emit DevicesChanged(Devices());
        });
        // A new device hears the leader's place at once, without the song; its later width message
        // brings the song.
        ws->sendTextMessage(QString::fromStdString(LeaderMessage(leader_ ? &*leader_ : nullptr)));
        emit DevicesChanged(Devices());
    }
}

void Server::SetLeader(const std::optional<Leader>& leader)
{
    // When kLeaderIntervalMs has passed since lastSent_, the change goes now; otherwise the timer
    // waits out the rest, and a timer already running sends the newest leader_ when it fires. E.g.
    // last sent at 1000 ms, now 1010 ms: wait 20 ms. Since lastSent_ starts far in the past, the
    // first change goes at once.
    if (leader == leader_)
        return;
    leader_ = leader;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 wait = lastSent_ + kLeaderIntervalMs - now;
    if (wait <= 0)
        sendLeader();
    else if (!leaderTimer_.isActive())
        leaderTimer_.start(static_cast<int>(wait));
}

void Server::sendLeader()
{
    // The stamp is set even when nothing is sent, which restarts the interval.
    lastSent_ = QDateTime::currentMSecsSinceEpoch();
    if (leader_ == sentLeader_)
        return;
    // A move of the place alone goes without the song; a new song or key brings it along.
    const bool placeOnly = leader_ && sentLeader_ && leader_->group == sentLeader_->group
                           && leader_->title == sentLeader_->title && leader_->shift == sentLeader_->shift
                           && leader_->capo == sentLeader_->capo;
    sentLeader_ = leader_;
    // Cached views belong to the leader sent before, so they are dropped.
    views_.clear();
    QString common;
    for (QWebSocket* d : devices_) {
        const auto w = widths_.find(d);
        const int width = w == widths_.end() ? 0 : w->second;
        // Devices without a known width, and every device on a place-only move, share one message
        // built once.
        if (width > 0 && !placeOnly) {
            d->sendTextMessage(QString::fromStdString(messageFor(width, true)));
            continue;
        }
        if (common.isEmpty())
            common = QString::fromStdString(messageFor(0, false));
        d->sendTextMessage(common);
    }
}

std::string Server::messageFor(int width, bool withView)
{
    const Leader* leader = leader_ ? &*leader_ : nullptr;
    // Without a view, a leader or a width, only the plain place message goes.
    if (!withView || !leader || width <= 0)
        return LeaderMessage(leader);
    auto it = views_.find(width);
    if (it == views_.end()) {
        Response r = pages_.LeaderSong(*leader, width);
        // A LeaderSong answer other than 200 is cached as empty, so the message goes without a
        // view and the layout is not tried again for that width until the leader changes.
        it = views_.emplace(width, r.status == 200 ? std::move(r.body) : std::string()).first;
    }
    return LeaderMessage(leader, it->second.empty() ? nullptr : &it->second);
}

} // namespace stage
