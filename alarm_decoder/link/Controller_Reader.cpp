#include "Controller_Reader.h"

#include "Serial_Line.h"

#include <QModbusRtuSerialClient>
#include <QTcpSocket>
#include <QVariant>

#include <algorithm>

namespace {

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

QString Registers_Text(const Controller_Settings& Settings, const Register_Span& Span) {
    return QStringLiteral("%1 registers %2 to %3")
        .arg(Settings.Registers == Register_Type::Holding ? QStringLiteral("holding")
                                                          : QStringLiteral("input"))
        .arg(Span.Start)
        .arg(Span.Start + Span.Count - 1);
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
    if (Socket_) {
        Socket_->disconnect(this);
        Socket_->abort();
    }
}

QString Controller_Reader::No_Answer_Text() const {
    return QStringLiteral("no answer within %1 ms").arg(Settings_.Timeout_Ms);
}

QModbusClient& Controller_Reader::Client() { return Line_->Client(); }

bool Controller_Reader::Has_Turn() const { return Pending_ && Begun_; }

void Controller_Reader::Watch_Client() {
    connect(&Client(), &QModbusDevice::stateChanged, this, &Controller_Reader::State_Changed);
    connect(&Client(), &QModbusDevice::errorOccurred, this, &Controller_Reader::Device_Error);
}

void Controller_Reader::Make_Socket() {
    Socket_ = std::make_unique<QTcpSocket>();
    connect(Socket_.get(), &QTcpSocket::connected, this, [this] {
        if (Has_Turn() && !Sent_)
            Send_Requests();
    });
    connect(Socket_.get(), &QTcpSocket::readyRead, this, &Controller_Reader::Tcp_Bytes);
    connect(Socket_.get(), &QTcpSocket::errorOccurred, this, &Controller_Reader::Socket_Error);
    connect(Socket_.get(), &QTcpSocket::disconnected, this, [this] {
        if (Has_Turn())
            Fail(QStringLiteral("the controller closed the connection"), true);
    });
}

void Controller_Reader::Socket_Error(QAbstractSocket::SocketError Error) {
    if (!Has_Turn())
        return;
    if (Error == QAbstractSocket::RemoteHostClosedError)
        Fail(QStringLiteral("the controller closed the connection"), true);
    else
        Fail(QStringLiteral("TCP socket error (%1).").arg(Socket_->errorString()), true);
}

void Controller_Reader::Drop_Connection() {
    Awaiting_ = false;
    Received_.clear();
    if (Socket_)
        Socket_->abort();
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
    if (Line_ == nullptr) {
        if (!Socket_)
            Make_Socket();
        if (Socket_->state() == QAbstractSocket::ConnectedState) {
            Send_Requests();
        } else if (Socket_->state() == QAbstractSocket::UnconnectedState) {
            Received_.clear();
            // An address as written connects as it is, with its scope (fe80::1%eth0); a name
            // is looked up by Qt beside the event loop.
            Socket_->connectToHost(Settings_.Host, quint16(Settings_.Port));
        }
        return;
    }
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
    if (Line_ == nullptr) {
        Values_.clear();
        Next_Span_ = 0;
        Send_Next_Tcp();
        return;
    }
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

void Controller_Reader::Send_Next_Tcp() {
    const Register_Span& Span = Spans_[Next_Span_];
    Asked_.Transaction = ++Transaction_;
    Asked_.Unit = std::uint8_t(Settings_.Unit);
    Asked_.Function = Settings_.Registers == Register_Type::Holding ? 3 : 4;
    Asked_.Start = std::uint16_t(Span.Start);
    Asked_.Count = std::uint16_t(Span.Count);
    const std::vector<std::uint8_t> Bytes = Request_Bytes(Asked_);
    Awaiting_ = true;
    Socket_->write(reinterpret_cast<const char*>(Bytes.data()), qint64(Bytes.size()));
}

void Controller_Reader::Tcp_Bytes() {
    Received_ += Socket_->readAll();
    if (!Awaiting_ || !Has_Turn()) {
        // Bytes nobody asked for: the stream is out of step, and the next read starts afresh.
        Drop_Connection();
        return;
    }
    const Modbus_Answer Answer =
        Take_Answer(Asked_, reinterpret_cast<const std::uint8_t*>(Received_.constData()),
                    std::size_t(Received_.size()));
    const Register_Span& Span = Spans_[Next_Span_];
    switch (Answer.What) {
    case Modbus_Answer::Kind::Incomplete:
        return; // the deadline bounds the wait
    case Modbus_Answer::Kind::Mismatch:
        Fail(QStringLiteral("answer not taken reading %1: %2")
                 .arg(Registers_Text(Settings_, Span), QString::fromStdString(Answer.Reason)));
        return;
    case Modbus_Answer::Kind::Exception: {
        const auto Code = static_cast<QModbusPdu::ExceptionCode>(Answer.Exception_Code);
        Fail(QStringLiteral("exception %1 (%2) reading %3")
                 .arg(Answer.Exception_Code)
                 .arg(Exception_Name(Code), Registers_Text(Settings_, Span)));
        return;
    }
    case Modbus_Answer::Kind::Values:
        break;
    }
    // One request, one answer: bytes behind it put the stream out of step, and the answer
    // before them may be the one out of step.
    if (qsizetype(Answer.Used) != Received_.size()) {
        Fail(QStringLiteral("answer not taken reading %1: more bytes came after it")
                 .arg(Registers_Text(Settings_, Span)));
        return;
    }
    Awaiting_ = false;
    Received_.clear();
    Values_.insert(Values_.end(), Answer.Values.begin(), Answer.Values.end());
    if (++Next_Span_ < Spans_.size())
        Send_Next_Tcp();
    else
        Succeed();
}

void Controller_Reader::Reply_Finished(std::size_t Span_Index) {
    QModbusReply* Reply = Replies_[Span_Index];
    if (!Pending_ || Reply == nullptr)
        return;
    const Register_Span& Span = Spans_[Span_Index];
    const QString Registers = Registers_Text(Settings_, Span);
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
        // Whatever answer is still on its way would belong to this read: start the next afresh.
        Drop_Connection();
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
