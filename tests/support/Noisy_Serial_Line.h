#pragma once

#include "Temp_Dir.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QtGlobal>

#include <stdexcept>

// A Modbus RTU line whose every answer has a wrong CRC (tests/controller/wrong_crc_line.py:
// socat's pseudo-terminal pair), as a child process; Path() is the end a controller file names.
class Noisy_Serial_Line {
public:
    Noisy_Serial_Line() {
        Process_.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(ALARM_WRONG_CRC_LINE), QString::fromStdString(Dir_.Path().string())});
        while (!Process_.canReadLine())
            if (!Process_.waitForReadyRead(30000))
                throw std::runtime_error("the noisy serial line did not start");
        const QString First = QString::fromUtf8(Process_.readLine()).trimmed();
        if (!First.startsWith(QStringLiteral("line ")))
            throw std::runtime_error("the noisy serial line did not start");
        Path_ = First.mid(5).toStdString();
    }
    ~Noisy_Serial_Line() {
        Process_.closeWriteChannel();
        if (!Process_.waitForFinished(30000))
            Process_.kill();
    }

    const std::string& Path() const { return Path_; }
    // The answers given so far.
    int Answers() {
        while (Process_.canReadLine())
            if (Process_.readLine().startsWith("answered"))
                ++Answers_;
        return Answers_;
    }

private:
    Temp_Dir Dir_;
    QProcess Process_;
    std::string Path_;
    int Answers_ = 0;
};

// QT_LOGGING_RULES as a user debugging sets it, for the children started meanwhile; none where
// Rules is null.
class Scoped_Logging_Rules {
public:
    explicit Scoped_Logging_Rules(const char* Rules)
        : Had_(qEnvironmentVariableIsSet("QT_LOGGING_RULES")),
          Before_(qgetenv("QT_LOGGING_RULES")) {
        if (Rules != nullptr)
            qputenv("QT_LOGGING_RULES", Rules);
        else
            qunsetenv("QT_LOGGING_RULES");
    }
    ~Scoped_Logging_Rules() {
        if (Had_)
            qputenv("QT_LOGGING_RULES", Before_);
        else
            qunsetenv("QT_LOGGING_RULES");
    }
    Scoped_Logging_Rules(const Scoped_Logging_Rules&) = delete;
    Scoped_Logging_Rules& operator=(const Scoped_Logging_Rules&) = delete;

private:
    bool Had_;
    QByteArray Before_;
};
