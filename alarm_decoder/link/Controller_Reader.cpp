#include "Controller_Reader.h"

#include <QModbusRtuSerialClient>
#include <QModbusTcpClient>
#include <QVariant>

#include <algorithm>

namespace {
constexpr int Backup_Ms = 1000;

QString Exception_Name(QModbusPdu::ExceptionCode Code) {
    switch (Code) {
    case QModbusPdu::IllegalFunction:
        return QStringLiteral("illegal function");
    case QModbusPdu::IllegalDataAddress:
        return QStringLiteral("illegal data address");
    case QModbusPdu::IllegalDataValue:
        return QStringLiteral("illegal data value");
    case QModbusPdu::ServerDeviceFailure:
        return QStringLiteral("server device failure");
    case QModbusPdu::Acknowledge:
        return QStringLiteral("acknowledge");
    case QModbusPdu::ServerDeviceBusy:
        return QStringLiteral("server device busy");
    case QModbusPdu::MemoryParityError:
        return QStringLiteral("memory parity error");
    case QModbusPdu::GatewayPathUnavailable:
        return QStringLiteral("gateway path unavailable");
    case QModbusPdu::GatewayTargetDeviceFailedToRespond:
        return QStringLiteral("gateway target device failed to respond");
    default:
        return QStringLiteral("unknown exception");
    }
}
} // namespace

Controller_Reader::Controller_Reader(const Controller_Settings& Settings, QObject* Parent)
    : QObject(Parent), Settings_(Settings),
      Spans_(Plan_Reads(Settings.Alarm_Register, Settings.Alarm_E_Register)) {
    Deadline_.setSingleShot(true);
    Deadline_.setTimerType(Qt::PreciseTimer);
    connect(&Deadline_, &QTimer::timeout, this,
            [this] { Fail(QStringLiteral("no answer within %1 ms").arg(Settings_.Timeout_Ms)); });
}

Controller_Reader::~Controller_Reader() {
    Drop_Replies();
    if (Client_)
        Client_->disconnect(this);
}

void Controller_Reader::Make_Client() {
    if (Settings_.Is_Tcp()) {
        Client_ = std::make_unique<QModbusTcpClient>();
        Client_->setConnectionParameter(QModbusDevice::NetworkAddressParameter, Settings_.Host);
        Client_->setConnectionParameter(QModbusDevice::NetworkPortParameter, Settings_.Port);
    } else {
        Client_ = std::make_unique<QModbusRtuSerialClient>();
        Client_->setConnectionParameter(QModbusDevice::SerialPortNameParameter,
                                        Settings_.Serial_Port);
        Client_->setConnectionParameter(QModbusDevice::SerialBaudRateParameter, Settings_.Baud);
        Client_->setConnectionParameter(QModbusDevice::SerialParityParameter, Settings_.Parity);
        Client_->setConnectionParameter(QModbusDevice::SerialDataBitsParameter, QSerialPort::Data8);
        Client_->setConnectionParameter(QModbusDevice::SerialStopBitsParameter,
                                        Settings_.Stop_Bits);
    }
    // The deadline bounds the whole read and says so; Qt's own timer, later, only backs it up.
    Client_->setTimeout(Settings_.Timeout_Ms + Backup_Ms);
    Client_->setNumberOfRetries(0);
    connect(Client_.get(), &QModbusDevice::stateChanged, this, &Controller_Reader::State_Changed);
    connect(Client_.get(), &QModbusDevice::errorOccurred, this, &Controller_Reader::Device_Error);
}

bool Controller_Reader::Read() {
    if (Pending_)
        return false;
    Pending_ = true;
    Sent_ = false;
    ++Reads_;
    Deadline_.start(Settings_.Timeout_Ms);
    if (!Client_)
        Make_Client();
    Connecting_ = false;
    switch (Client_->state()) {
    case QModbusDevice::ConnectedState:
        Send_Requests();
        break;
    case QModbusDevice::UnconnectedState:
        Connect();
        break;
    case QModbusDevice::ConnectingState:
        Connecting_ = true;
        break;
    default:
        break; // still closing the last connection: connects once it is closed
    }
    return true;
}

void Controller_Reader::Connect() {
    Connecting_ = true;
    if (!Client_->connectDevice())
        Fail(Client_->errorString());
}

void Controller_Reader::State_Changed(QModbusDevice::State State) {
    if (!Pending_)
        return;
    if (State == QModbusDevice::ConnectedState && !Sent_)
        Send_Requests();
    else if (State == QModbusDevice::UnconnectedState && !Connecting_)
        Connect();
    else if (State == QModbusDevice::UnconnectedState)
        // Qt reports a socket's error only after this state: wait for it, else the controller
        // closed the connection itself.
        QMetaObject::invokeMethod(
            this,
            [this, Read = Reads_] {
                if (Read == Reads_)
                    Fail(QStringLiteral("the controller closed the connection"));
            },
            Qt::QueuedConnection);
}

void Controller_Reader::Device_Error(QModbusDevice::Error Error) {
    const bool Link_Lost = Error == QModbusDevice::ConnectionError ||
                           Error == QModbusDevice::ReadError || Error == QModbusDevice::WriteError;
    if (Pending_ && Link_Lost)
        Fail(Client_->errorString());
}

void Controller_Reader::Send_Requests() {
    Sent_ = true;
    const auto Type = Settings_.Registers == Register_Type::Holding
                          ? QModbusDataUnit::HoldingRegisters
                          : QModbusDataUnit::InputRegisters;
    std::size_t Total = 0;
    for (const Register_Span& Span : Spans_)
        Total += static_cast<std::size_t>(Span.Count);
    Values_.assign(Total, 0);
    Answered_.assign(Spans_.size(), false);
    Replies_.clear();
    for (std::size_t Index = 0; Index < Spans_.size() && Pending_; ++Index) {
        const Register_Span& Span = Spans_[Index];
        QModbusReply* Reply = Client_->sendReadRequest(
            QModbusDataUnit(Type, Span.Start, static_cast<quint16>(Span.Count)), Settings_.Unit);
        if (Reply == nullptr) {
            Fail(Client_->errorString());
            return;
        }
        Replies_.emplace_back(Reply);
        if (Reply->isFinished())
            Reply_Finished(Index);
        else
            connect(Reply, &QModbusReply::finished, this, [this, Index] { Reply_Finished(Index); });
    }
}

void Controller_Reader::Reply_Finished(std::size_t Span_Index) {
    QModbusReply* Reply = Replies_[Span_Index];
    if (!Pending_ || Reply == nullptr)
        return;
    const Register_Span& Span = Spans_[Span_Index];
    const QString Registers =
        QStringLiteral("%1 registers %2 to %3")
            .arg(Settings_.Registers == Register_Type::Holding ? QStringLiteral("holding")
                                                               : QStringLiteral("input"))
            .arg(Span.Start)
            .arg(Span.Start + Span.Count - 1);
    if (Reply->error() == QModbusDevice::ProtocolError) {
        // An exception answer's data is its code. Read from there: Qt's own accessor keeps the
        // function code in an enum that cannot hold an exception's, which is undefined.
        const QByteArray Data = Reply->rawResult().data();
        const auto Code = static_cast<QModbusPdu::ExceptionCode>(
            Data.isEmpty() ? 0 : static_cast<quint8>(Data.front()));
        Fail(QStringLiteral("exception %1 (%2) reading %3")
                 .arg(static_cast<int>(Code))
                 .arg(Exception_Name(Code), Registers));
        return;
    }
    if (Reply->error() != QModbusDevice::NoError) {
        Fail(Reply->errorString());
        return;
    }
    const QList<quint16> Got = Reply->result().values();
    if (Got.size() != Span.Count) {
        Fail(QStringLiteral("%1 values instead of %2 in the answer for %3")
                 .arg(Got.size())
                 .arg(Span.Count)
                 .arg(Registers));
        return;
    }
    std::size_t Offset = 0;
    for (std::size_t Before = 0; Before < Span_Index; ++Before)
        Offset += static_cast<std::size_t>(Spans_[Before].Count);
    std::copy(Got.begin(), Got.end(), Values_.begin() + static_cast<std::ptrdiff_t>(Offset));
    Answered_[Span_Index] = true;
    if (Answered_.size() == Spans_.size() &&
        std::all_of(Answered_.begin(), Answered_.end(), [](bool A) { return A; }))
        Succeed();
}

void Controller_Reader::Succeed() {
    Alarm_Words Words;
    try {
        Words = {Word_From(Spans_, Values_, Settings_.Alarm_Register, Settings_.Order),
                 Word_From(Spans_, Values_, Settings_.Alarm_E_Register, Settings_.Order)};
    } catch (const std::exception& Error) {
        // The registers asked for always hold both words; this only keeps Qt's loop whole.
        Fail(QString::fromUtf8(Error.what()));
        return;
    }
    Pending_ = false;
    Deadline_.stop();
    Drop_Replies();
    Q_EMIT Read_Done(Words);
}

void Controller_Reader::Fail(const QString& Reason) {
    if (!Pending_)
        return;
    Pending_ = false;
    Deadline_.stop();
    Drop_Replies();
    // Whatever answer is still on its way would belong to this read: start the next afresh.
    if (Client_ && Client_->state() != QModbusDevice::UnconnectedState)
        Client_->disconnectDevice();
    Q_EMIT Read_Failed(Reason.isEmpty() ? QStringLiteral("unknown error") : Reason);
}

void Controller_Reader::Drop_Replies() {
    for (const QPointer<QModbusReply>& Reply : Replies_)
        if (Reply) {
            Reply->disconnect(this);
            Reply->deleteLater();
        }
    Replies_.clear();
}
