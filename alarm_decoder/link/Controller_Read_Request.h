#pragma once

#include "Controller_Reader.h"

#include <QObject>
#include <QString>

#include <memory>

// One read of both words on request, from the controller that a site's controller file names.
// The file is read anew at each request, so an edit counts at the next.
class Controller_Read_Request : public QObject {
    Q_OBJECT

public:
    explicit Controller_Read_Request(QString File_Path, QObject* Parent = nullptr);
    ~Controller_Read_Request() override;

    bool Pending() const { return Reader_ && Reader_->Pending(); }

    // Starts a read; nothing while one is pending. A file at fault fails at once, and nothing
    // is sent.
    void Start();

Q_SIGNALS:
    void Words_Read(Alarm_Words Words);
    // The whole message for the user: the file and key at fault, or where and why a read failed.
    void Failed(QString Message);

private:
    QString File_Path_;
    std::unique_ptr<Controller_Reader> Reader_;
};
