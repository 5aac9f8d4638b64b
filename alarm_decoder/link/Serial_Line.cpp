#include "Serial_Line.h"

#include "Controller_Reader.h"

#include <QModbusReply>
#include <QModbusRtuSerialClient>
#include <QVariant>

#include <algorithm>

namespace {
// How long past a request's own timeout the line waits for Qt to give it up.
constexpr int Drain_Backup_Ms = 1000;
} // namespace

Serial_Line::Serial_Line(const Controller_Settings& Settings)
    : Client_(std::make_unique<QModbusRtuSerialClient>()) {
    Client_->setConnectionParameter(QModbusDevice::SerialPortNameParameter, Settings.Serial_Port);
    Client_->setConnectionParameter(QModbusDevice::SerialBaudRateParameter, Settings.Baud);
    Client_->setConnectionParameter(QModbusDevice::SerialParityParameter, Settings.Parity);
    Client_->setConnectionParameter(QModbusDevice::SerialDataBitsParameter, QSerialPort::Data8);
    Client_->setConnectionParameter(QModbusDevice::SerialStopBitsParameter, Settings.Stop_Bits);
    Client_->setNumberOfRetries(0);
    Drain_Limit_.setSingleShot(true);
    connect(&Drain_Limit_, &QTimer::timeout, this, [this] {
        // Qt never gave the request up: start the line afresh.
        if (Draining_)
            Draining_->disconnect(this);
        Draining_ = nullptr;
        if (Client_->state() != QModbusDevice::UnconnectedState)
            Client_->disconnectDevice();
        Next();
    });
}

Serial_Line::~Serial_Line() {
    if (Draining_)
        Draining_->disconnect(this);
    Client_->disconnect();
}

void Serial_Line::Ask_Turn(Controller_Reader& Reader) {
    Waiting_.push_back(&Reader);
    Next();
}

void Serial_Line::End_Turn(Controller_Reader& Reader, std::vector<QPointer<QModbusReply>>& Replies,
                           bool Drop) {
    if (Holder_ != &Reader) {
        Waiting_.erase(std::remove(Waiting_.begin(), Waiting_.end(), &Reader), Waiting_.end());
        return;
    }
    Holder_ = nullptr;
    // Qt sends a request in the order given, so the first unfinished one is the one on the
    // line (or about to be); those after it are dropped before they are sent.
    for (QPointer<QModbusReply>& Reply : Replies) {
        if (!Reply)
            continue;
        Reply->disconnect(&Reader);
        if (Reply->isFinished()) {
            Reply->deleteLater();
        } else if (!Draining_) {
            Draining_ = Reply;
            connect(Reply, &QModbusReply::finished, this, &Serial_Line::Drained);
            Drain_Limit_.start(Client_->timeout() + Drain_Backup_Ms);
        } else {
            delete Reply.data();
        }
    }
    Replies.clear();
    if (Drop && Client_->state() != QModbusDevice::UnconnectedState)
        Client_->disconnectDevice(); // ends what was on the line, too
    Next();
}

void Serial_Line::Drained() {
    if (Draining_) {
        Draining_->disconnect(this);
        Draining_->deleteLater();
    }
    Draining_ = nullptr;
    Drain_Limit_.stop();
    Next();
}

void Serial_Line::Next() {
    // A turn that ends at once hands on from here, not from within the turn before.
    if (Handing_)
        return;
    Handing_ = true;
    while (Holder_ == nullptr && !Draining_ && !Waiting_.empty()) {
        Holder_ = Waiting_.front();
        Waiting_.pop_front();
        Holder_->Begin();
    }
    Handing_ = false;
}
