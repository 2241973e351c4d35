/*
 * QtSocketPort wraps one QTcpSocket at a time and passes its signals to the listener. QtTimerPort
 * turns a QTimer's timeouts into a callback, and SteadyClock gives monotonic milliseconds and the
 * local date. Every socket handler compares its sender with socket_, so signals from a socket that
 * Close cleared or a new socket replaced are dropped. MakeQtSessionPorts builds the socket, three
 * timers and the clock for one session.
 */
#include "service/qt_ports.h"

#include <QDate>
#include <QHostAddress>
#include <chrono>

namespace velq {

QtSocketPort::QtSocketPort(QObject* parent) : QObject(parent) {}

QtSocketPort::~QtSocketPort() {
    Close();
}

void QtSocketPort::SetTarget(const std::string& host, int port) {
    host_ = QString::fromStdString(host);
    port_ = static_cast<quint16>(port);
}

void QtSocketPort::MakeSocket() {
    // A fresh socket per connection: nothing of the previous one (buffers, late signals)
    // can reach the new session.
    socket_ = new QTcpSocket(this);
    QTcpSocket* s = socket_;
    connect(s, &QTcpSocket::connected, this, [this, s] {
        if (s == socket_ && listener_ != nullptr)
            listener_->OnSocketConnected();
    });
    connect(s, &QTcpSocket::disconnected, this, [this, s] {
        if (s != socket_)
            return;
        // socket_ is cleared before the listener runs, so IsOpen is already false inside
        // OnSocketDisconnected and the listener may call Open for a new socket.
        socket_ = nullptr;
        s->deleteLater();
        if (listener_ != nullptr)
            listener_->OnSocketDisconnected();
    });
    connect(s, &QTcpSocket::errorOccurred, this, [this, s](QAbstractSocket::SocketError e) {
        if (s != socket_ || listener_ == nullptr)
            return;
        // A peer's orderly close also arrives as "disconnected", which ends the session.
        if (e == QAbstractSocket::RemoteHostClosedError)
            return;
        // The state tells OperationFromQt whether the error came while connecting or on an
        // established connection.
        const bool connected = s->state() == QAbstractSocket::ConnectedState;
        listener_->OnSocketError(WsaCodeFromQt(e), OperationFromQt(e, connected));
    });
    connect(s, &QTcpSocket::readyRead, this, [this, s] {
        if (s == socket_ && listener_ != nullptr)
            listener_->OnSocketData();
    });
}

void QtSocketPort::Open() {
    // Open always starts from a fresh socket, aborting any current one first.
    Close();
    MakeSocket();
    socket_->connectToHost(host_, port_);
}

void QtSocketPort::Close() {
    if (socket_ == nullptr)
        return;
    QTcpSocket* s = socket_;
    socket_ = nullptr; // from here its signals are ignored
    // abort closes at once and drops unsent data. deleteLater is used because Close may run inside
    // one of that socket's own signals.
    s->abort();
    s->deleteLater();
}

bool QtSocketPort::IsOpen() const {
    return socket_ != nullptr;
}

bool QtSocketPort::HasPendingData() const {
    return socket_ != nullptr && socket_->bytesAvailable() > 0;
}

std::string QtSocketPort::ReadAll() {
    if (socket_ == nullptr)
        return {};
    const QByteArray data = socket_->readAll();
    return std::string(data.constData(), static_cast<std::size_t>(data.size()));
}

bool QtSocketPort::Write(std::string_view bytes) {
    // True means the whole span was accepted into QTcpSocket's write buffer, not that it reached
    // the peer.
    if (socket_ == nullptr || socket_->state() != QAbstractSocket::ConnectedState)
        return false;
    return socket_->write(bytes.data(), static_cast<qint64>(bytes.size())) ==
           static_cast<qint64>(bytes.size());
}

QtTimerPort::QtTimerPort(QObject* parent) : QObject(parent) {
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (on_tick_)
            on_tick_();
    });
}

void QtTimerPort::Start(int interval_ms) {
    // A non-positive interval keeps the previous one, and start restarts a timer that is already
    // running.
    if (interval_ms > 0)
        timer_.setInterval(interval_ms);
    timer_.start();
}

std::uint32_t SteadyClock::Ticks() const {
    using namespace std::chrono;
    // The millisecond count is cut to 32 bits, so it wraps after 2^32 ms, about 49.7 days.
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string SteadyClock::TodayDdmmyyyy() const {
    // Day, month and four-digit year of the local date, zero-padded.
    return QDate::currentDate().toString(QStringLiteral("ddMMyyyy")).toStdString();
}

SessionPorts MakeQtSessionPorts() {
    SessionPorts ports;
    ports.socket = std::make_unique<QtSocketPort>();
    ports.step_timer = std::make_unique<QtTimerPort>();
    ports.connect_timer = std::make_unique<QtTimerPort>();
    ports.keepalive_timer = std::make_unique<QtTimerPort>();
    ports.clock = std::make_unique<SteadyClock>();
    return ports;
}

} // namespace velq
