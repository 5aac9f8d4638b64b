#pragma once

#include "Controller_Settings.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

class Controller_Reader;
class QModbusClient;
class QModbusReply;

// One serial line and the controllers on it: a Modbus RTU master talks to one unit at a time,
// so the line's one connection passes from reader to reader, in the order they asked. A
// reader's timeout runs from its turn, not from its asking: waiting for the line is what the
// line forces, and no unit holds it longer than its own timeout.
class Serial_Line : public QObject {
    Q_OBJECT

public:
    // The port and its settings, as the controllers on it share them.
    explicit Serial_Line(const Controller_Settings& Settings);
    ~Serial_Line() override;

    QModbusClient& Client() { return *Client_; }
    bool Holds(const Controller_Reader& Reader) const { return Holder_ == &Reader; }

    // Reader's turn (Controller_Reader::Begin) comes once those before it have had theirs.
    void Ask_Turn(Controller_Reader& Reader);
    // Reader no longer waits, or its turn ends. A request still on the line is waited for (or
    // its own timeout) before the next turn; the others, not yet sent, are dropped. Drop: the
    // line itself failed, and the next turn opens it afresh.
    void End_Turn(Controller_Reader& Reader, std::vector<QPointer<QModbusReply>>& Replies,
                  bool Drop);

private:
    void Next();
    void Drained();

    std::unique_ptr<QModbusClient> Client_;
    std::deque<Controller_Reader*> Waiting_;
    Controller_Reader* Holder_ = nullptr;
    QPointer<QModbusReply> Draining_;
    QTimer Drain_Limit_;
    bool Handing_ = false;
};
