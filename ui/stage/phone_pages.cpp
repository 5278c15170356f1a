/*
 * Keeps the local-network song server for the whole run, with its remembered state (on, port,
 * token, leader), and the small window over it. PhonePages loads that state from a file in the
 * application folder, starts the server when asked, and saves each change the user makes. It
 * forwards the playing view's position to the server only while leading is on, and reports changes
 * through Changed. TPhonesForm only calls PhonePages and redraws itself on every Changed.
 */
#include "ui/stage/phone_pages.h"

#include "stage/core/token.h"
#include "stage/qr.h"
#include "stage/server.h"
#include "store/side_file.h"
#include "ui/common/prompts.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

PhonePages::PhonePages(store::Catalogue& catalogue, Prompts& prompts, QObject* parent)
    : QObject(parent), prompts_(prompts),
      server_(std::make_unique<stage::Server>(catalogue, stage::ApplicationAssets()))
{
    // The state file sits in the application folder.
    settings_.SetPath(catalogue.AppDir + stage::kSettingsFile);
    state_ = settings_.Load();
    // A device connecting or leaving comes out as Changed, so the window recounts the devices.
    connect(server_.get(), &stage::Server::DevicesChanged, this, &PhonePages::Changed);
}

PhonePages::~PhonePages() = default;

void PhonePages::StartAsLeft()
{
    if (!state_.on)
        return;
    // A start that fails leaves the pages off for this run; the file still says on for the next.
    QString why;
    // The reason is dropped; On() stays false while the saved state still says on.
    startServer(why);
}

bool PhonePages::startServer(QString& why)
{
    // The first start makes the token and saves it; later starts reuse it.
    if (state_.token.empty()) {
        state_.token = stage::NewToken();
        save();
    }
    const QList<QHostAddress> addresses = stage::LanAddresses();
    why = server_->Start(addresses, static_cast<quint16>(state_.port), state_.token);
    if (!why.isEmpty()) {
        // The port is taken: any free one, remembered for the next time.
        const QString first = why;
        // Port 0 lets the system pick a free port, which is then saved in place of the taken one.
        why = server_->Start(addresses, 0, state_.token);
        if (!why.isEmpty()) {
            // When both tries fail, the first try's reason, with the remembered port, is the one
            // reported.
            why = first;
            return false;
        }
        state_.port = server_->Port();
        save();
    }
    // A song already playing is passed to the server at once when leading is on.
    if (state_.leader && playing_)
        server_->SetLeader(playing_);
    emit Changed();
    return true;
}

bool PhonePages::SetOn(bool on, QString* why)
{
    // Asking for the state it already has does nothing and counts as success.
    if (on == On())
        return true;
    if (on) {
        QString reason;
        if (!startServer(reason)) {
            if (why)
                *why = reason;
            return false;
        }
    } else {
        server_->Stop();
    }
    // The on switch is saved only after a successful start (or after a stop).
    state_.on = on;
    save();
    emit Changed();
    return true;
}

// Reports whether the server is running, not what the saved state says.
bool PhonePages::On() const { return server_->Running(); }

void PhonePages::SetLeading(bool leading)
{
    if (state_.leader == leading)
        return;
    state_.leader = leading;
    // Turning leading off sends no position, and turning it on sends the song now playing, if any.
    server_->SetLeader(leading ? playing_ : std::nullopt);
    save();
    emit Changed();
}

void PhonePages::NewAddress()
{
    state_.token = stage::NewToken();
    // The running server takes the new token at once.
    server_->SetToken(state_.token);
    save();
    emit Changed();
}

void PhonePages::Close() { server_->Stop(); }

QStringList PhonePages::Urls() const { return server_->Urls(); }

int PhonePages::Devices() const { return server_->Devices(); }

void PhonePages::Played(const stage::Leader& where)
{
    // The position is always kept, so turning leading on later can send it.
    playing_ = where;
    if (state_.leader)
        server_->SetLeader(playing_);
}

void PhonePages::Stopped()
{
    playing_.reset();
    server_->SetLeader(std::nullopt);
}

void PhonePages::save()
{
    try {
        settings_.Save(state_);
    } catch (const store::EngineError& e) {
        // No window is known here, so the error shows without a parent.
        prompts_.Error(nullptr, QString::fromUtf8(e.what()));
    }
}

TPhonesForm::TPhonesForm(PhonePages& pages, QWidget* parent) : QDialog(parent), pages_(pages)
{
    setObjectName(QStringLiteral("TPhonesForm"));
    setWindowTitle(QStringLiteral("Песни на телефонах"));
    auto* layout = new QVBoxLayout(this);
    OnBox = new QCheckBox(QStringLiteral("Открыть доступ в локальной сети"), this);
    OnBox->setObjectName(QStringLiteral("OnBox"));
    Addresses = new QLabel(this);
    Addresses->setObjectName(QStringLiteral("Addresses"));
    Addresses->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Addresses->setWordWrap(true);
    QrCode = new QLabel(this);
    QrCode->setObjectName(QStringLiteral("QrCode"));
    QrCode->setAlignment(Qt::AlignCenter);
    DeviceCount = new QLabel(this);
    DeviceCount->setObjectName(QStringLiteral("DeviceCount"));
    LeaderBox = new QCheckBox(QStringLiteral("Ведущий: телефоны следуют за исполнением"), this);
    LeaderBox->setObjectName(QStringLiteral("LeaderBox"));
    NewAddressButton = new QPushButton(QStringLiteral("Новый адрес"), this);
    NewAddressButton->setObjectName(QStringLiteral("NewAddressButton"));
    for (QWidget* w : std::initializer_list<QWidget*>{OnBox, Addresses, QrCode, DeviceCount, LeaderBox, NewAddressButton})
        layout->addWidget(w);
    layout->addStretch();

    connect(OnBox, &QCheckBox::clicked, this, [this](bool on) {
        QString why;
        // A failure reason is left in Addresses; refresh keeps it because it begins with "Не
        // удалось".
        if (!pages_.SetOn(on, &why))
            Addresses->setText(QStringLiteral("Не удалось открыть доступ: ") + why);
        refresh();
    });
    connect(LeaderBox, &QCheckBox::clicked, this, [this](bool on) { pages_.SetLeading(on); });
    connect(NewAddressButton, &QPushButton::clicked, this, [this] { pages_.NewAddress(); });
    connect(&pages_, &PhonePages::Changed, this, &TPhonesForm::refresh);
    refresh();
}

QImage TPhonesForm::QrImage(const QString& text, int scale)
{
    const auto modules = stage::QrModules(text.toStdString());
    constexpr int quiet = 4;
    const int n = static_cast<int>(modules.size());
    // A quiet zone of four modules lies on each side: 21 modules at scale 4 make a square of (21 +
    // 8) * 4 = 116 pixels.
    QImage image((n + 2 * quiet) * scale, (n + 2 * quiet) * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (modules[static_cast<size_t>(y)][static_cast<size_t>(x)])
                p.fillRect((x + quiet) * scale, (y + quiet) * scale, scale, scale, Qt::black);
    return image;
}

void TPhonesForm::refresh()
{
    const bool on = pages_.On();
    OnBox->setChecked(on);
    LeaderBox->setChecked(pages_.Leading());
    NewAddressButton->setEnabled(on);
    DeviceCount->setVisible(on);
    QrCode->setVisible(on);
    if (!on) {
        // Off replaces any text with "Доступ закрыт." except a failure message, which stays shown.
        if (!Addresses->text().startsWith(QStringLiteral("Не удалось")))
            Addresses->setText(QStringLiteral("Доступ закрыт."));
        QrCode->clear();
        return;
    }
    const QStringList urls = pages_.Urls();
    Addresses->setText(QStringLiteral("Откройте в браузере телефона или планшета:\n") + urls.join(QLatin1Char('\n')));
    // The QR code holds the first address only; with no address it encodes an empty string.
    QrCode->setPixmap(QPixmap::fromImage(QrImage(urls.value(0), 4)));
    DeviceCount->setText(QStringLiteral("Устройств подключено: %1").arg(pages_.Devices()));
}

} // namespace ui
