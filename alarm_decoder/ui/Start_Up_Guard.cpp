/*
 * Turns fatal Qt messages and uncaught exceptions into one line on standard error and exit status
 * 1, and stores other Qt messages while a Held_Warnings lives. Install_Failure_Reports has to run
 * first: it sets the name the line begins with and the handler that does the holding. The flag and
 * the stored messages are shared under one mutex, since Qt can log from several threads.
 */
#include "Start_Up_Guard.h"

#include "Fatal_Signals.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

namespace {

struct Held_Message {
    QtMsgType Type;
    // A copy, because the context's pointer need not outlive the handler call.
    QByteArray Category;
    QString Text;
};

// Module state: a message handler and a signal handler have no other place to look.
char Program_Name[64] = "program";
QtMessageHandler Previous_Handler = nullptr;
std::mutex Held_Lock;
bool Holding = false;
std::vector<Held_Message> Held;

QString One_Line(const QString& Text) {
    QString Line = Text.trimmed();
    // Paragraph breaks are replaced first, so that "a\n\nb" becomes "a; b" and not "a; ; b".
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
            // The first held message above debug and info level is used; Line is no longer empty
            // after it, so later ones are passed over.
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
    // Passed on after the lock is released, so that slow output does not hold up other threads
    // that log.
    if (Previous_Handler != nullptr)
        Previous_Handler(Type, Context, Text);
}

void On_Terminate() {
    std::string What = "stopped by an unexpected error";
    // Terminate is also reached with no exception in flight, as when a joinable std::thread is
    // destroyed; the pointer is null then and the general text stands alone.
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

} // namespace

void Install_Failure_Reports(const char* Program_Path) {
    const char* Name = Program_Path;
    // Name moves past each separator of either kind, so "bin/window" leaves "window". Program_Path
    // must not be null.
    for (const char* C = Program_Path; *C != '\0'; ++C)
        if (*C == '/' || *C == '\\')
            Name = C + 1;
    // Copied before the handlers are set, since they report under this name. A name over 63
    // characters is cut.
    std::snprintf(Program_Name, sizeof Program_Name, "%s", Name);
    Previous_Handler = qInstallMessageHandler(Handle_Message);
    std::set_terminate(On_Terminate);
    Catch_Fatal_Signals(Program_Name);
}

void Report_Failure_And_Exit(const std::string& What) {
    std::fprintf(stderr, "%s: %s\n", Program_Name, What.c_str());
    std::fflush(stderr);
    // Runs no destructors and no atexit handlers, which could fail again in a process already
    // broken.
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
        // Taken out under the lock and replayed after it is released; from here on new messages
        // pass straight through.
        Release.swap(Held);
    }
    for (const Held_Message& M : Release) {
        const QMessageLogContext Context(nullptr, 0, nullptr, M.Category.constData());
        if (Previous_Handler != nullptr)
            Previous_Handler(M.Type, Context, M.Text);
    }
}
