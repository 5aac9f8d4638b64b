#include "Watch_Service.h"

#include "Daily_Log.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaObject>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace {
// How long a service's log files are kept, in days.
constexpr int Log_Days = 30;

// What the service manager's threads and the program's share: the manager starts the
// service's main function and its control handler on threads of its own.
struct Manager_Link {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Connected = false;
    DWORD Failure = 0;
    SERVICE_STATUS_HANDLE Handle = nullptr;
};
Manager_Link Link;

void Report(DWORD State, DWORD Exit_Code = 0, DWORD Wait_Hint_Ms = 0) {
    SERVICE_STATUS Status{};
    Status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    Status.dwCurrentState = State;
    Status.dwControlsAccepted =
        State == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    Status.dwWin32ExitCode = Exit_Code == 0 ? NO_ERROR : ERROR_SERVICE_SPECIFIC_ERROR;
    Status.dwServiceSpecificExitCode = Exit_Code;
    Status.dwWaitHint = Wait_Hint_Ms;
    SetServiceStatus(Link.Handle, &Status);
}

// A stop from the manager, or the machine shutting down: the watch ends as on Ctrl+C, its
// history complete and the broker told, within the wait hint.
DWORD WINAPI On_Control(DWORD Control, DWORD, void*, void*) {
    switch (Control) {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        Report(SERVICE_STOP_PENDING, 0, 15000);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI Service_Main(DWORD Count, LPWSTR* Arguments) {
    const std::lock_guard<std::mutex> Held(Link.Lock);
    Link.Handle = RegisterServiceCtrlHandlerExW(Count > 0 ? Arguments[0] : const_cast<LPWSTR>(L""),
                                                On_Control, nullptr);
    if (Link.Handle == nullptr)
        Link.Failure = GetLastError();
    else
        Report(SERVICE_START_PENDING, 0, 30000);
    Link.Connected = true;
    Link.Changed.notify_all();
}

class Windows_Watch_Service : public Watch_Service {
public:
    Windows_Watch_Service(std::thread Dispatcher, const QString& Log_Folder)
        : Dispatcher_(std::move(Dispatcher)),
          Log_(std::filesystem::path(Log_Folder.toStdWString()), Log_Days) {}
    ~Windows_Watch_Service() override {
        if (!Stopped_)
            Stopped(1);
    }

    void Running() override { Report(SERVICE_RUNNING); }
    void Stopped(int Exit_Code) override {
        Stopped_ = true;
        Report(SERVICE_STOPPED, static_cast<DWORD>(Exit_Code));
        // The manager's dispatcher returns once the service has stopped.
        if (Dispatcher_.joinable())
            Dispatcher_.join();
    }
    void Write(std::string_view Line, bool Error) override {
        if (!Error) {
            Log_.Write(Line);
            return;
        }
        const QDateTime Now = QDateTime::currentDateTime();
        const QString Time = Now.toOffsetFromUtc(Now.offsetFromUtc()).toString(Qt::ISODateWithMs);
        Log_.Write(Time.toStdString() + ' ' + std::string(Line));
    }

private:
    std::thread Dispatcher_;
    Daily_Log Log_;
    bool Stopped_ = false;
};
} // namespace

std::unique_ptr<Watch_Service> Connect_Watch_Service(const QString& Log_Folder, QString& Error) {
    // The dispatcher keeps its thread until the service stops; the event loop stays on this one.
    std::thread Dispatcher([] {
        SERVICE_TABLE_ENTRYW Table[] = {{const_cast<LPWSTR>(L""), Service_Main},
                                        {nullptr, nullptr}};
        if (!StartServiceCtrlDispatcherW(Table)) {
            const std::lock_guard<std::mutex> Held(Link.Lock);
            Link.Failure = GetLastError();
            Link.Connected = true;
            Link.Changed.notify_all();
        }
    });
    std::unique_lock<std::mutex> Held(Link.Lock);
    // The manager gives a service 30 s to connect; it answers a program it did not start at once.
    Link.Changed.wait_for(Held, std::chrono::seconds(30), [] { return Link.Connected; });
    if (Link.Connected && Link.Failure == 0) {
        Held.unlock();
        return std::make_unique<Windows_Watch_Service>(std::move(Dispatcher), Log_Folder);
    }
    const DWORD Failure = Link.Connected ? Link.Failure : WAIT_TIMEOUT;
    Held.unlock();
    if (Link.Connected)
        Dispatcher.join();
    else
        Dispatcher.detach();
    Error = Failure == ERROR_FAILED_SERVICE_CONTROLLER_CONNECT
                ? QStringLiteral("--service is for Windows' service manager, which starts the "
                                 "installed service \"Alarm Decoder Watch\"; in a terminal, "
                                 "watch without it")
                : QStringLiteral("cannot connect to the service manager (Windows error %1)")
                      .arg(Failure);
    return nullptr;
}

bool Started_By_Systemd() { return false; }
