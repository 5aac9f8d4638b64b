#include "Controller_Reader.h"

#include "Serial_Line.h"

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

Controller_Reader::Controller_Reader(const Controller_Settings& Settings, Serial_Line* Line,
                                     QObject* Parent)
    : QObject(Parent), Settings_(Settings),
      Spans_(Plan_Reads(Settings.Alarm_Register, Settings.Alarm_E_Register)) {
    Deadline_.setSingleShot(true);
    Deadline_.setTimerType(Qt::PreciseTimer);
    connect(&Deadline_, &QTimer::timeout, this, [this] { Fail(No_Answer_Text()); });
    if (!Settings_.Is_Tcp()) {
        if (Line == nullptr) {
            Own_Line_ = std::make_unique<Serial_Line>(Settings_);
            Line = Own_Line_.get();
        }
        Line_ = Line;
        Watch_Client();
    }
}

Controller_Reader::~Controller_Reader() {
    if (Line_ != nullptr) {
        Client().disconnect(this);
        if (Pending_)
            Line_->End_Turn(*this, Replies_, false);
        return;
    }
    Drop_Replies();
    if (Client_)
        Client_->disconnect(this);
}

QString Controller_Reader::No_Answer_Text() const {
    return QStringLiteral("no answer within %1 ms").arg(Settings_.Timeout_Ms);
}

QModbusClient& Controller_Reader::Client() { return Line_ != nullptr ? Line_->Client() : *Client_; }

bool Controller_Reader::Has_Turn() const { return Pending_ && Begun_; }

void Controller_Reader::Watch_Client() {
    connect(&Client(), &QModbusDevice::stateChanged, this, &Controller_Reader::State_Changed);
    connect(&Client(), &QModbusDevice::errorOccurred, this, &Controller_Reader::Device_Error);
}

void Controller_Reader::Make_Client() {
    Client_ = std::make_unique<QModbusTcpClient>();
    Client_->setConnectionParameter(QModbusDevice::NetworkAddressParameter, Settings_.Host);
    Client_->setConnectionParameter(QModbusDevice::NetworkPortParameter, Settings_.Port);
    // The deadline bounds the whole read and says so; Qt's own timer, later, only backs it up.
    Client_->setTimeout(Settings_.Timeout_Ms + Backup_Ms);
    Client_->setNumberOfRetries(0);
    Watch_Client();
}

bool Controller_Reader::Read() {
    if (Pending_)
        return false;
    Pending_ = true;
    Begun_ = false;
    ++Reads_;
    if (Line_ != nullptr)
        Line_->Ask_Turn(*this);
    else
        Begin();
    return true;
}

void Controller_Reader::Begin() {
    Begun_ = true;
    Sent_ = false;
    Deadline_.start(Settings_.Timeout_Ms);
    if (Line_ == nullptr && !Client_)
        Make_Client();
    Connecting_ = false;
    switch (Client().state()) {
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
}

void Controller_Reader::Connect() {
    Connecting_ = true;
    if (!Client().connectDevice())
        Fail(Client().errorString(), true);
}

void Controller_Reader::State_Changed(QModbusDevice::State State) {
    if (!Has_Turn())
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
                    Fail(QStringLiteral("the controller closed the connection"), true);
            },
            Qt::QueuedConnection);
}

void Controller_Reader::Device_Error(QModbusDevice::Error Error) {
    const bool Link_Lost = Error == QModbusDevice::ConnectionError ||
                           Error == QModbusDevice::ReadError || Error == QModbusDevice::WriteError;
    if (Has_Turn() && Link_Lost)
        Fail(Client().errorString(), true);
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
    // On a shared line Qt's timer starts when the request is on the line, after the deadline:
    // the deadline says so first, and the line waits for Qt to give the request up.
    if (Line_ != nullptr)
        Client().setTimeout(Settings_.Timeout_Ms);
    for (std::size_t Index = 0; Index < Spans_.size() && Pending_; ++Index) {
        const Register_Span& Span = Spans_[Index];
        QModbusReply* Reply = Client().sendReadRequest(
            QModbusDataUnit(Type, Span.Start, static_cast<quint16>(Span.Count)), Settings_.Unit);
        if (Reply == nullptr) {
            Fail(Client().errorString(), true);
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
    if (Reply->error() == QModbusDevice::TimeoutError) {
        Fail(No_Answer_Text());
        return;
    }
    if (Reply->error() != QModbusDevice::NoError) {
        const auto Error = Reply->error();
        Fail(Reply->errorString(),
             Error == QModbusDevice::ConnectionError || Error == QModbusDevice::ReadError ||
                 Error == QModbusDevice::WriteError || Error == QModbusDevice::ReplyAbortedError);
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
    Begun_ = false;
    Deadline_.stop();
    if (Line_ != nullptr)
        Line_->End_Turn(*this, Replies_, false);
    else
        Drop_Replies();
    Q_EMIT Read_Done(Words);
}

void Controller_Reader::Fail(const QString& Reason, bool Link_Lost) {
    if (!Pending_)
        return;
    Pending_ = false;
    Begun_ = false;
    Deadline_.stop();
    if (Line_ != nullptr) {
        // The others on the line go on; only a line that failed is opened afresh.
        Line_->End_Turn(*this, Replies_, Link_Lost);
    } else {
        Drop_Replies();
        // Whatever answer is still on its way would belong to this read: start the next afresh.
        if (Client_ && Client_->state() != QModbusDevice::UnconnectedState)
            Client_->disconnectDevice();
    }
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
