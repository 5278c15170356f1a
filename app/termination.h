#pragma once
// Ends the program the normal way when the system asks it to stop (SIGTERM, SIGINT, SIGHUP), so
// the catalogue's changed tables are written as at any other program end.

#include <QObject>

class QSocketNotifier;

namespace app {

class GracefulTermination : public QObject {
    Q_OBJECT
public:
    explicit GracefulTermination(QObject* parent = nullptr);
    ~GracefulTermination() override;
    // True once a stop was asked for; the event loop may already have been left.
    static bool Requested();

private:
    static void onSignal(int signal);
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace app
