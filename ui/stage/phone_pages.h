#pragma once
// The catalogue on the phones of the local network, from the desktop: the server kept for the whole
// run (off unless the user turned it on, then or in the last run), and its small window "Песни на
// телефонах" with the addresses, the QR code, the devices and the leader's switch.

#include "stage/core/pages.h"
#include "stage/core/settings.h"

#include <QDialog>
#include <QObject>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace stage {
class Server;
}

namespace ui {

class Prompts;

// The server and what is remembered of it. The playing view tells it where it is (Played) and that
// it closed (Stopped); while "Ведущий" is on, the followers hear of it.
class PhonePages : public QObject {
    Q_OBJECT
public:
    PhonePages(store::Catalogue& catalogue, Prompts& prompts, QObject* parent = nullptr);
    ~PhonePages() override;

    // Starts the server when it was on at the end of the last run.
    void StartAsLeft();
    // Turns the pages on or off and remembers it; false, with `why` set, when they could not start.
    bool SetOn(bool on, QString* why = nullptr);
    bool On() const;
    void SetLeading(bool leading);
    bool Leading() const { return state_.leader; }
    // A new token: every device lets go and must come with the new address.
    void NewAddress();
    // Closes the server at the program's end, the tables about to close; what is remembered stays.
    void Close();
    QStringList Urls() const;
    int Devices() const;
    stage::Server& server() { return *server_; }

public slots:
    // The playing view's song (group and title in 1251), shift, capo and place (0 to 1).
    void Played(const stage::Leader& where);
    void Stopped();

signals:
    void Changed();

private:
    bool startServer(QString& why);
    void save();

    Prompts& prompts_;
    stage::StageSettings settings_;
    stage::StageState state_;
    std::unique_ptr<stage::Server> server_;
    std::optional<stage::Leader> playing_;
};

// "Песни на телефонах": a thin window over PhonePages.
class TPhonesForm : public QDialog {
    Q_OBJECT
public:
    explicit TPhonesForm(PhonePages& pages, QWidget* parent = nullptr);

    QCheckBox* OnBox = nullptr;
    QLabel* Addresses = nullptr;
    QLabel* QrCode = nullptr;
    QLabel* DeviceCount = nullptr;
    QCheckBox* LeaderBox = nullptr;
    QPushButton* NewAddressButton = nullptr;

    // The QR code of `text`, black modules on white in a quiet zone, `scale` pixels a module.
    static QImage QrImage(const QString& text, int scale);

private:
    void refresh();

    PhonePages& pages_;
};

} // namespace ui
