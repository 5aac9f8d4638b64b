#pragma once

#include <QProcess>
#include <QStringList>

#include <stdexcept>

// The controller tests' Modbus server (tests/controller/modbus_server.py, pymodbus) on
// loopback, as a child process taking commands.
class Modbus_Server {
public:
    explicit Modbus_Server(const QString& Mode = QStringLiteral("normal")) {
        Process_.start(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral(ALARM_MODBUS_SERVER), QStringLiteral("--tcp"),
                        QStringLiteral("0"), QStringLiteral("--mode"), Mode});
        const QStringList First = Line().split(u' ');
        if (First.size() != 2 || First[0] != QStringLiteral("listening"))
            throw std::runtime_error("the Modbus server did not start");
        Port_ = First[1].section(u':', -1).toInt();
    }
    ~Modbus_Server() {
        Process_.closeWriteChannel();
        if (!Process_.waitForFinished(30000))
            Process_.kill();
    }

    int Port() const { return Port_; }

    // Carries out a command (see modbus_server.py) and gives what it printed before "ok".
    QStringList Command(const QString& Text) {
        Process_.write((Text + u'\n').toUtf8());
        QStringList Lines;
        for (QString Next = Line(); Next != QStringLiteral("ok"); Next = Line())
            Lines.append(Next);
        return Lines;
    }
    // Every request so far: "3:1:100:4" for a read of holding registers 100 to 103 of unit 1.
    QStringList Requests() {
        return Command(QStringLiteral("requests")).value(0).split(u' ').mid(1);
    }

private:
    QString Line() {
        while (!Process_.canReadLine())
            if (!Process_.waitForReadyRead(30000))
                throw std::runtime_error("the Modbus server did not answer");
        return QString::fromUtf8(Process_.readLine()).trimmed();
    }

    QProcess Process_;
    int Port_ = 0;
};
