#pragma once

#include "Controller_Settings.h"
#include "Flag_Changes.h"
#include "Modbus_Tcp_Frame.h"

#include <QAbstractSocket>
#include <QByteArray>

#include <QModbusDevice>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

class QModbusClient;
class QModbusReply;
class QTcpSocket;
class Serial_Line;

// Reads both alarm words from a controller, asynchronously in the event loop: Modbus function 3
// or 4 only, never a write. Each read ends in Read_Done or Read_Failed within the settings'
// timeout, connecting included. The connection stays open between reads; a failed read drops
// it, so the next one starts afresh. On a serial line shared with other controllers the read
// waits for its turn on the line first (Serial_Line), and only a failure of the line itself
// drops the line.
//
// Over TCP the reader speaks Modbus itself rather than through Qt's client, which takes an
// answer by its transaction id alone and tells neither its unit, its protocol id nor its
// length: an answer is taken only where all of them match the request (Modbus_Tcp_Frame).
// Its requests go one at a time, as every gateway takes them.
class Controller_Reader : public QObject {
    Q_OBJECT

public:
    // Line: the serial line the controller shares, outliving the reader; without one, a
    // controller on a serial line has a line of its own.
    explicit Controller_Reader(const Controller_Settings& Settings, Serial_Line* Line = nullptr,
                               QObject* Parent = nullptr);
    ~Controller_Reader() override;

    const Controller_Settings& Settings() const { return Settings_; }
    bool Pending() const { return Pending_; }

    // Starts a read; false, and nothing started, while one is pending.
    bool Read();

Q_SIGNALS:
    void Read_Done(Alarm_Words Words);
    void Read_Failed(QString Reason);

private:
    friend class Serial_Line;
    void Begin();
    QModbusClient& Client();
    bool Has_Turn() const;
    QString No_Answer_Text() const;
    void Watch_Client();
    void Make_Socket();
    void Socket_Error(QAbstractSocket::SocketError Error);
    void Send_Next_Tcp();
    void Tcp_Bytes();
    void Drop_Connection();
    void Connect();
    void State_Changed(QModbusDevice::State State);
    void Device_Error(QModbusDevice::Error Error);
    void Send_Requests();
    void Reply_Finished(std::size_t Span_Index);
    void Succeed();
    // Link_Lost: the connection itself failed, not this one read.
    void Fail(const QString& Reason, bool Link_Lost = false);
    void Drop_Replies();

    Controller_Settings Settings_;
    std::vector<Register_Span> Spans_;
    std::unique_ptr<Serial_Line> Own_Line_;
    Serial_Line* Line_ = nullptr;
    std::unique_ptr<QTcpSocket> Socket_; // over TCP
    QByteArray Received_;
    Modbus_Read_Request Asked_;
    bool Awaiting_ = false; // a TCP request is on its way
    std::size_t Next_Span_ = 0;
    std::uint16_t Transaction_ = 0;
    std::vector<QPointer<QModbusReply>> Replies_;
    std::vector<std::uint16_t> Values_;
    std::vector<bool> Answered_;
    bool Pending_ = false;
    bool Begun_ = false; // its turn has come, the deadline runs
    bool Sent_ = false;
    bool Connecting_ = false; // this read has asked for a connection
    unsigned Reads_ = 0;      // tells a late report of a read from the next one
    QTimer Deadline_;
};
