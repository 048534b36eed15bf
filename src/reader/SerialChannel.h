#pragma once
// The Qt glue of the serial link: QSerialPort as a ReaderPort, QTimer as the timer source, the
// system clock. Receive and error events of the port are handed to the engine on the UI thread.
#include "reader/ReaderPort.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QSerialPort;
class QTimer;

namespace tk::reader {

class Engine;

// The message for a port that does not open: the device and the system's reason and, when the
// user may not use the device at all, what gives the access: membership of the group that owns it
// (dialout on Debian), which takes effect at the next login. deniedGroup empty: no such advice.
QString portOpenFailure(const QString& device, const QString& reason, const QString& deniedGroup, const QString& user);

class SerialChannel : public QObject, public ReaderPort {
    Q_OBJECT
public:
    explicit SerialChannel(QObject* parent = nullptr);
    ~SerialChannel() override;

    // Port choice: a number opens "COM" + number; a device path (set last) opens that path.
    void setPortNumber(int number);
    int portNumber() const { return number_; }
    void setDevice(const QString& device);
    QString device() const; // what open() will open

    // The receive handler: attached when the link is established, detached before close.
    void attach(Engine* engine) { engine_ = engine; }
    void detach() { engine_ = nullptr; }

    void open() override;
    void close() noexcept override;
    void setParity(Parity parity) override;
    void write(const QByteArray& bytes) override;
    void expect(int bytes) override;
    bool isOpen() const;

private:
    void onReadyRead();
    // The line settings as last given to the device, so that a parity switch or a receive hint
    // is one call to the system rather than a read and a write of them (Unix only).
    struct Line;
    bool knowLine();
    bool applyLine();
    std::unique_ptr<Line> line_;
    QSerialPort* port_;
    Engine* engine_ = nullptr;
    int number_ = 1;
    QString device_;
};

class QtTimerSource : public QObject, public TimerSource {
    Q_OBJECT
public:
    explicit QtTimerSource(QObject* parent = nullptr);
    void setHandler(std::function<void(TimerId)> handler) { handler_ = std::move(handler); }
    void start(TimerId id, int ms) override;
    void stop(TimerId id) override;

private:
    std::array<QTimer*, 3> timers_{};
    std::function<void(TimerId)> handler_;
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace tk::reader
