#pragma once

#include <QString>

#include <memory>
#include <string_view>

// The watch run by the system's service manager, as --service asks. On Windows the program
// connects to the service control manager, tells it when the watch runs and how it ended,
// ends the watch on the manager's Stop as on Ctrl+C, and writes its lines into daily log
// files. systemd needs none of this: there the program runs as it is, its lines going to the
// journal, and --service is refused.
class Watch_Service {
public:
    virtual ~Watch_Service() = default;
    // The watch runs: the manager's start is done, and it may ask the watch to stop.
    virtual void Running() = 0;
    // The program ends with Exit_Code; the manager shows it as the service's exit code.
    virtual void Stopped(int Exit_Code) = 0;
    // A line the program would print: into the day's log file, its own messages (Error) with
    // their time, as the watch's lines have one.
    virtual void Write(std::string_view Line, bool Error) = 0;
};

// Connects to the service manager, with daily log files in Log_Folder; nothing, with Error
// saying why, where the manager did not start the program.
std::unique_ptr<Watch_Service> Connect_Watch_Service(const QString& Log_Folder, QString& Error);

// systemd started this very process as a service, of the system or a user: it names the
// process it started in SYSTEMD_EXEC_PID (systemd 248 on), which a shell started from a
// service inherits with another number. Never on Windows, where --service tells it.
bool Started_By_Systemd();
