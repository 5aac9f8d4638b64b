#include "Controller_Read_Request.h"

Controller_Read_Request::Controller_Read_Request(QString File_Path, QObject* Parent)
    : QObject(Parent), File_Path_(std::move(File_Path)) {}

Controller_Read_Request::~Controller_Read_Request() = default;

void Controller_Read_Request::Start() {
    if (Pending())
        return;
    const Controller_File File = Read_Controller_File(File_Path_);
    if (!File.Settings) {
        Q_EMIT Failed(File.Error);
        return;
    }
    // A fresh connection for each request: the file may name another controller by now, and a
    // connection held open between a user's reads would only go stale.
    // The last reader may still be reporting its end, and is let go once it has.
    if (Reader_)
        Reader_.release()->deleteLater();
    Reader_ = std::make_unique<Controller_Reader>(*File.Settings);
    connect(Reader_.get(), &Controller_Reader::Read_Done, this,
            &Controller_Read_Request::Words_Read);
    connect(Reader_.get(), &Controller_Reader::Read_Failed, this,
            [this, Settings = *File.Settings](const QString& Reason) {
                Q_EMIT Failed(Read_Failure_Text(Settings, Reason));
            });
    Reader_->Read();
}
