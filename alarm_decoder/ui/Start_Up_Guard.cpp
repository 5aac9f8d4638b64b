#include "Start_Up_Guard.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace {

struct Held_Message {
    QtMsgType Type;
    QByteArray Category;
    QString Text;
};

// Module state: a message handler and a signal handler have no other place to look.
char Program_Name[64] = "program";
char Abort_Line[160] = "program: stopped by an abort signal\n";
QtMessageHandler Previous_Handler = nullptr;
std::mutex Held_Lock;
bool Holding = false;
std::vector<Held_Message> Held;

QString One_Line(const QString& Text) {
    QString Line = Text.trimmed();
    Line.replace(QStringLiteral("\n\n"), QStringLiteral("; "));
    Line.replace(u'\n', QStringLiteral("; "));
    return Line;
}

void Handle_Message(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
    if (Type == QtFatalMsg) {
        // At start-up the cause came just before as a warning, such as the display that could
        // not be reached; the fatal text only says that no platform could start and suggests
        // reinstalling.
        QString Line;
        {
            const std::lock_guard<std::mutex> Lock(Held_Lock);
            for (const Held_Message& M : Held)
                if (Line.isEmpty() && M.Type != QtDebugMsg && M.Type != QtInfoMsg)
                    Line = QStringLiteral("cannot start: ") + One_Line(M.Text);
        }
        if (Line.isEmpty())
            Line = One_Line(Text);
        Report_Failure_And_Exit(Line.toStdString());
    }
    {
        const std::lock_guard<std::mutex> Lock(Held_Lock);
        if (Holding) {
            Held.push_back({Type, QByteArray(Context.category), Text});
            return;
        }
    }
    if (Previous_Handler != nullptr)
        Previous_Handler(Type, Context, Text);
}

void On_Terminate() {
    std::string What = "stopped by an unexpected error";
    if (const std::exception_ptr Current = std::current_exception()) {
        try {
            std::rethrow_exception(Current);
        } catch (const std::exception& Error) {
            What += ": " + std::string(Error.what());
        } catch (...) {
            What += " of unknown kind";
        }
    }
    Report_Failure_And_Exit(What);
}

// Only what is safe in a signal handler: one write, then leave without a core dump.
extern "C" void On_Fatal_Signal(int Signal) {
    const char* Line = Abort_Line;
    char Buffer[200];
    if (Signal != SIGABRT) {
        std::snprintf(Buffer, sizeof Buffer, "%s: stopped by signal %d (%s)\n", Program_Name,
                      Signal, Signal == SIGSEGV ? "invalid memory access" : "program fault");
        Line = Buffer;
    }
    const ssize_t Ignored = ::write(STDERR_FILENO, Line, std::strlen(Line));
    (void)Ignored;
    _exit(1);
}

void Catch_Signal(int Signal) {
    // A handler already there, such as AddressSanitizer's, reports better than this one.
    struct sigaction Old {};
    if (sigaction(Signal, nullptr, &Old) != 0 || Old.sa_handler != SIG_DFL)
        return;
    struct sigaction New {};
    New.sa_handler = On_Fatal_Signal;
    sigemptyset(&New.sa_mask);
    sigaction(Signal, &New, nullptr);
}

} // namespace

void Install_Failure_Reports(const char* Program_Path) {
    const char* Slash = std::strrchr(Program_Path, '/');
    std::snprintf(Program_Name, sizeof Program_Name, "%s",
                  Slash != nullptr ? Slash + 1 : Program_Path);
    std::snprintf(Abort_Line, sizeof Abort_Line,
                  "%s: stopped by an abort signal (an internal check failed)\n", Program_Name);
    Previous_Handler = qInstallMessageHandler(Handle_Message);
    std::set_terminate(On_Terminate);
    for (const int Signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
        Catch_Signal(Signal);
}

void Report_Failure_And_Exit(const std::string& What) {
    std::fprintf(stderr, "%s: %s\n", Program_Name, What.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

Held_Warnings::Held_Warnings() {
    const std::lock_guard<std::mutex> Lock(Held_Lock);
    Holding = true;
}

Held_Warnings::~Held_Warnings() {
    std::vector<Held_Message> Release;
    {
        const std::lock_guard<std::mutex> Lock(Held_Lock);
        Holding = false;
        Release.swap(Held);
    }
    for (const Held_Message& M : Release) {
        const QMessageLogContext Context(nullptr, 0, nullptr, M.Category.constData());
        if (Previous_Handler != nullptr)
            Previous_Handler(M.Type, Context, M.Text);
    }
}
