#include "Alarm_Decode.h"

#include "Alarm_Watch.h"
#include "Broker_Link.h"
#include "Broker_Settings.h"
#include "Broker_Sink.h"
#include "Command_Line.h"
#include "Console.h"
#include "Controller_File_Check.h"
#include "Controller_Sections.h"
#include "Controller_Set.h"
#include "Decode_Choices.h"
#include "Decode_Output.h"
#include "History_Output.h"
#include "History_Sink.h"
#include "Printed_Lines.h"
#include "Qt_Messages.h"
#include "Slot_Guard.h"
#include "Sparkplug_Node.h"
#include "Sparkplug_Settings.h"
#include "Start_Lines.h"
#include "Stop_Signals.h"
#include "Terminal_Decoder.h"
#include "Tls_Context.h"
#include "Watch_Service.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <chrono>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace {
// 78 is sysexits' EX_CONFIG: the service units name it as the one failure not to restart.
enum Exit_Code { Success = 0, Refused = 1, Unreadable_Controller = 2, Not_Configured = 78 };

void Write_Error(const QString& Text) { Write_Error_Line(("alarm_decode: " + Text).toStdString()); }

void Write_Lines(const std::vector<std::string>& Lines) {
    for (const std::string& Line : Lines)
        Write_Output_Line(Line);
}

// Decodes one pair and prints it, after Before; a refusal goes to standard error with Where
// before it. Controller: the name a named output gives it.
bool Decode_And_Print(Terminal_Decoder& Decoder, const Decode_Output& Output, const QString& Alarm,
                      const QString& Alarm_E, const QString& Where,
                      std::vector<std::string> Before = {}, const std::string& Controller = {}) {
    const auto Outcome = Decoder.Decode(Alarm.toStdString(), Alarm_E.toStdString());
    if (!Outcome.Pair) {
        Write_Error_Line((Where + QString::fromStdString(Outcome.Refusal)).toStdString());
        return false;
    }
    Write_Lines(Before);
    Write_Lines(Output.Decode_Lines(*Outcome.Pair, Controller));
    return true;
}

// One pair a line; a refused line is reported with its number and the rest go on.
int Decode_Standard_Input(Terminal_Decoder& Decoder, const Decode_Output& Output) {
    static const QRegularExpression Separator(QStringLiteral("[ \\t]*,[ \\t]*|[ \\t]+"));
    int Result = Success;
    bool First = true;
    std::string Line;
    for (long Number = 1; std::getline(std::cin, Line); ++Number) {
        const QString Text = QString::fromStdString(Line).trimmed();
        if (Text.isEmpty())
            continue;
        const QStringList Words = Text.split(Separator);
        const QString Where = QStringLiteral("alarm_decode: line %1: ").arg(Number);
        if (Words.size() != 2 || Words[0].isEmpty() || Words[1].isEmpty()) {
            Write_Error_Line((Where + "expected two alarm words").toStdString());
            Result = Refused;
            continue;
        }
        // Text blocks are parted by an empty line; JSON is one object a line.
        std::vector<std::string> Before;
        if (!First && !Output.Json())
            Before.emplace_back();
        if (Decode_And_Print(Decoder, Output, Words[0], Words[1], Where, std::move(Before)))
            First = false;
        else
            Result = Refused;
    }
    return Result;
}

// Reads every controller once, all at a time (those on one serial line one after another),
// then prints each decode in the file's order: under "== NAME ==" where there are several.
// Every controller is printed that could be read; 2 where any could not.
int Read_Controllers_Once(const Controller_Set& Set, Terminal_Decoder& Decoder,
                          const Decode_Output& Output) {
    struct Outcome {
        std::optional<Alarm_Words> Words;
        QString Failure;
    };
    const auto& Readers = Set.Readers();
    std::vector<Outcome> Outcomes(Readers.size());
    std::size_t Left = Readers.size();
    for (std::size_t Index = 0; Index < Readers.size(); ++Index) {
        Controller_Reader& Reader = *Readers[Index];
        Outcome& Got = Outcomes[Index];
        QObject::connect(&Reader, &Controller_Reader::Read_Done, &Reader, [&](Alarm_Words Words) {
            Got.Words = Words;
            if (--Left == 0)
                QCoreApplication::exit(Success);
        });
        QObject::connect(&Reader, &Controller_Reader::Read_Failed, &Reader,
                         [&](const QString& Reason) {
                             Guard_Slot([&] {
                                 Got.Failure = Read_Failure_Text(Reader.Settings(), Reason);
                                 if (--Left == 0)
                                     QCoreApplication::exit(Success);
                             });
                         });
    }
    // Once the loop runs, so that a failure at once can end it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [&Readers] {
            Guard_Slot([&] {
                for (const auto& Reader : Readers)
                    Reader->Read();
            });
        },
        Qt::QueuedConnection);
    QCoreApplication::exec();
    int Result = Success;
    bool First = true;
    for (std::size_t Index = 0; Index < Readers.size(); ++Index) {
        const Outcome& Got = Outcomes[Index];
        const QString Name = Readers[Index]->Settings().Name;
        const QString Named = Output.Named() ? Name + QStringLiteral(": ") : QString();
        if (!Got.Words) {
            Write_Error(Named + Got.Failure);
            Result = Unreadable_Controller;
            continue;
        }
        std::vector<std::string> Before;
        if (Output.Named() && !Output.Json()) {
            if (!First)
                Before.emplace_back();
            Before.push_back("== " + Name.toStdString() + " ==");
        }
        if (Decode_And_Print(Decoder, Output, QString::number(Got.Words->Alarm),
                             QString::number(Got.Words->Alarm_E),
                             QStringLiteral("alarm_decode: ") + Named, std::move(Before),
                             Name.toStdString()))
            First = false;
        else if (Result == Success)
            Result = Refused;
    }
    return Result;
}

// The service's controller file not yet made: the sample the installer put beside the program.
QString No_Controller_File_Text(const QString& Path) {
    const QString Sample = QDir::toNativeSeparators(QCoreApplication::applicationDirPath() +
                                                    QStringLiteral("/Sample/Controller.ini"));
    return QStringLiteral("%1 does not exist: no controller is configured yet. Copy %2 there, "
                          "uncomment [Controller] and give your controller's address and "
                          "registers, as its comments tell")
        .arg(Path, Sample);
}

// The site's broker, where the controller file has an [MQTT] section and --no-broker is not
// given: the JSON topics' link (with its TLS context) and the sink that feeds it, where [MQTT]
// has its Topic or there is no [Sparkplug]; the edge node where there is one.
struct Broker_Parts {
    std::unique_ptr<Tls_Context> Tls;
    std::unique_ptr<Broker_Link> Link;
    std::unique_ptr<Broker_Sink> Sink;
    std::unique_ptr<Tls_Context> Node_Tls;
    std::unique_ptr<Sparkplug_Node> Node;
};

// False after telling what is wrong with the [MQTT] section.
bool Make_Broker(const Decode_Options& Options, const Controller_Set& Set,
                 const QString& History_File, const QString& Help_File, Broker_Parts& Parts) {
    if (Options.No_Broker)
        return true;
    const Broker_Link::Kept_Elsewhere Kept = History_File.isEmpty()
                                                 ? Broker_Link::Kept_Elsewhere::Nowhere
                                                 : Broker_Link::Kept_Elsewhere::In_History;
    const Site_Brokers Read = Read_Site_Brokers(Options.Controller_File);
    if (!Read.Error().isEmpty()) {
        Write_Error(Read.Error());
        return false;
    }
    const Broker_File& File = Read.Mqtt;
    if (!File.Settings)
        return true;
    if (const auto& Node = Read.Sparkplug.Settings) {
        if (Node->Broker.Tls()) {
            QString Error;
            Parts.Node_Tls = Tls_Context::Make(Options.Controller_File, Node->Broker, Error);
            if (!Parts.Node_Tls) {
                Write_Error(Error);
                return false;
            }
        }
        Sparkplug_Node::Parts Given{*Node,
                                    Parts.Node_Tls.get(),
                                    Kept,
                                    History_File.toStdString(),
                                    Help_File.toStdString(),
                                    "Alarm Decoder " ALARM_DECODER_VERSION,
                                    {}};
        for (const auto& Reader : Set.Readers())
            Given.Devices.push_back(Reader->Settings().Name.toStdString());
        Parts.Node =
            std::make_unique<Sparkplug_Node>(std::move(Given), [](const std::string& Line) {
                Write_Error_Line("alarm_decode: " + Line);
            });
        if (!File.Settings->Topic_Written)
            return true;
    }
    if (File.Settings->Tls()) {
        QString Error;
        Parts.Tls = Tls_Context::Make(Options.Controller_File, *File.Settings, Error);
        if (!Parts.Tls) {
            Write_Error(Error);
            return false;
        }
    }
    const auto Say = [](const std::string& Line) { Write_Error_Line("alarm_decode: " + Line); };
    Parts.Link = std::make_unique<Broker_Link>(*File.Settings, Parts.Tls.get(), Kept, Say,
                                               Options.Quiet ? Broker_Link::Tell() : Say);
    Parts.Sink = std::make_unique<Broker_Sink>(*Parts.Link, File.Settings->Topic.toStdString());
    return true;
}

// Watches every controller until interrupted: the history first among the sinks, so that what
// is printed and published is on disk before.
int Watch(const Decode_Options& Options, const Controller_File& File,
          const std::vector<Controller_Settings>& Chosen, const Controller_Set& Set,
          const Decode_Output& Output, const QString& Help_File, Watch_Service* Service) {
    // A broker's settings are checked before anything is written or sent.
    const QString History_File =
        Options.No_History ? QString() : Choose_History(Options, &File).File;
    Broker_Parts Broker;
    if (!Make_Broker(Options, Set, History_File, Help_File, Broker))
        return Refused;
    std::optional<History_Sink> History;
    if (!Options.No_History) {
        if (History_File.isEmpty())
            Write_Error(QStringLiteral("no folder for the alarm history (neither XDG_DATA_HOME "
                                       "nor HOME is set); the watch goes on without it"));
        else
            History.emplace(
                History_File.toStdString(), File.History_Days,
                [](const std::string& Warning) { Write_Error_Line("alarm_decode: " + Warning); });
    }
    Printed_Lines Lines(Output, Options.Words);
    Start_Lines Starts(Chosen);
    std::vector<Watch_Sink*> Sinks;
    if (History)
        Sinks.push_back(&*History);
    // What a controller's watch starts with, before the events its first read printed.
    if (!Options.Quiet)
        Sinks.push_back(&Starts);
    Sinks.push_back(&Lines);
    if (Broker.Sink)
        Sinks.push_back(Broker.Sink.get());
    if (Broker.Node)
        Sinks.push_back(Broker.Node.get());
    std::vector<Controller_Reader*> Readers;
    for (const auto& Reader : Set.Readers())
        Readers.push_back(Reader.get());
    Alarm_Watch Watch(Readers, Help_File.toStdString(), Sinks);
    QObject::connect(&Watch, &Alarm_Watch::Failed, &Watch, [](const QString& Reason) {
        Write_Error(Reason);
        QCoreApplication::exit(Refused);
    });
    Quit_On_Stop_Request(Watch);
    if (Broker.Link)
        Broker.Link->Start();
    if (Broker.Node)
        Broker.Node->Start();
    Watch.Start();
    if (Service != nullptr)
        Service->Running();
    const int Result = QCoreApplication::exec();
    Watch.Stop();
    // What the broker has not yet taken, then "offline": bounded, as a service manager waits.
    if (Broker.Link)
        Broker.Link->Finish(std::chrono::seconds(5));
    if (Broker.Node)
        Broker.Node->Finish(std::chrono::seconds(5));
    return Result;
}

// --events and --report.
int Read_History(const Decode_Options& Options) {
    std::optional<Controller_File> File;
    if (!Options.Controller_File.isEmpty()) {
        File = Read_Controller_File_Told(Options.Controller_File);
        if (!File->Ok()) {
            Write_Error(File->Error);
            return Refused;
        }
    }
    // --only with a controller file: of the names it has, as the watch wrote them.
    std::vector<std::string> Only;
    if (File && !Options.Only.isEmpty()) {
        std::vector<Controller_Settings> Chosen;
        if (const QString Wrong = Choose_Controllers(Options, *File, Chosen); !Wrong.isEmpty()) {
            Write_Error(Wrong);
            return Refused;
        }
        for (const Controller_Settings& Settings : Chosen)
            Only.push_back(Settings.Name.toStdString());
    } else {
        for (const QString& Name : Options.Only)
            Only.push_back(Name.toStdString());
    }
    const History_Choice History = Choose_History(Options, File ? &*File : nullptr);
    const QString& Path = History.File;
    if (Path.isEmpty()) {
        Write_Error(QStringLiteral("no alarm history: neither XDG_DATA_HOME nor HOME is set; "
                                   "name one with --history FILE"));
        return Refused;
    }
    if (Options.Since_Ms && Options.Until_Ms && *Options.Since_Ms >= *Options.Until_Ms) {
        Write_Error(QStringLiteral("--since must be before --until"));
        return Refused;
    }
    std::string Error;
    std::optional<History_Query> Query = History_Query::Open(Path.toStdString(), Error);
    if (!Query) {
        Write_Error(QString::fromStdString(Error));
        return Refused;
    }
    Query->Only_Controllers(Only);
    const History_Period Period{Options.Since_Ms, Options.Until_Ms};
    try {
        if (Options.Run == Decode_Options::Mode::Events)
            Print_Events(*Query, Period,
                         Options.Csv    ? Events_Form::Csv
                         : Options.Json ? Events_Form::Json
                                        : Events_Form::Text);
        else
            Print_Report(Query->Report(Period, QDateTime::currentMSecsSinceEpoch()),
                         Options.Csv    ? Events_Form::Csv
                         : Options.Json ? Events_Form::Json
                                        : Events_Form::Text);
    } catch (const std::exception& Failure) {
        Write_Error(Path + QStringLiteral(": cannot read the alarm history: ") +
                    QString::fromUtf8(Failure.what()));
        return Refused;
    }
    // Which of the histories a machine may hold this was: on standard error, so that what a
    // script reads stays one format.
    if (!Options.Quiet)
        Write_Error(QStringLiteral("read from the alarm history %1 (%2)").arg(Path, History.Whose));
    return Success;
}

// Service: the service manager's link where the program runs as a service.
int Run(const Decode_Options& Options, Watch_Service* Service) {
    // The window's help file: HelpStr_01.txt of the folder the program starts in.
    const QString Help_File =
        Options.Help_File.isEmpty() ? QStringLiteral("HelpStr_01.txt") : Options.Help_File;
    Terminal_Decoder Decoder(Help_File.toStdString());
    Decode_Output Output(Options.Json);
    switch (Options.Run) {
    case Decode_Options::Mode::Help:
    case Decode_Options::Mode::Version: {
        const QString Text =
            Options.Run == Decode_Options::Mode::Help ? Usage_Text() : Version_Text();
        for (const QString& Line : Text.trimmed().split(u'\n'))
            Write_Output_Line(Line.toStdString());
        break;
    }
    case Decode_Options::Mode::Numbers:
        return Decode_And_Print(Decoder, Output, Options.Alarm, Options.Alarm_E,
                                QStringLiteral("alarm_decode: "))
                   ? Success
                   : Refused;
    case Decode_Options::Mode::Standard_Input:
        return Decode_Standard_Input(Decoder, Output);
    case Decode_Options::Mode::Controller: {
        // The installer leaves the service's controller file to the site.
        if (Service != nullptr && !QFileInfo::exists(Options.Controller_File)) {
            Write_Error(No_Controller_File_Text(Options.Controller_File));
            return Not_Configured;
        }
        const Controller_File File = Read_Controller_File_Told(Options.Controller_File);
        if (!File.Ok()) {
            Write_Error(File.Error);
            return Refused;
        }
        if (File.Configures_Nothing()) {
            Write_Error(Nothing_Configured_Text(Options.Controller_File));
            return Not_Configured;
        }
        // A fault in [MQTT] or [Sparkplug] is one of the file, as the service would refuse
        // it: refused by a read or a watch without a broker too, before any controller is asked.
        const Site_Brokers Brokers = Read_Site_Brokers(Options.Controller_File);
        if (const QString Error = Brokers.Error(); !Error.isEmpty()) {
            Write_Error(Error);
            return Refused;
        }
        if (!Tell_Exposed(File, Brokers.Mqtt, Service != nullptr || Started_By_Systemd()))
            return Refused;
        std::vector<Controller_Settings> Chosen;
        if (const QString Wrong = Choose_Controllers(Options, File, Chosen); !Wrong.isEmpty()) {
            Write_Error(Wrong);
            return Refused;
        }
        const Controller_Set Set(Chosen);
        // One controller prints as it always has; several, each line says which.
        Output = Decode_Output(Options.Json, Chosen.size() > 1);
        if (!Options.Watch)
            return Read_Controllers_Once(Set, Decoder, Output);
        return Watch(Options, File, Chosen, Set, Output, Help_File, Service);
    }
    case Decode_Options::Mode::Events:
    case Decode_Options::Mode::Report:
        return Read_History(Options);
    case Decode_Options::Mode::Check:
        return Check_Controller_File(Options.Controller_File) ? Success : Refused;
    }
    return Success;
}

// The watch as a service: its lines in the log files beside the controller file, and the
// service manager told how it ends, whatever ends it.
int Run_As_Service(const Decode_Options& Options) {
    QString Error;
    const QString Log_Folder =
        QDir(QFileInfo(Options.Controller_File).absolutePath()).filePath(QStringLiteral("Logs"));
    const std::unique_ptr<Watch_Service> Service =
        Connect_Watch_Service(QDir::toNativeSeparators(Log_Folder), Error);
    if (!Service) {
        Write_Error(Error);
        return Refused;
    }
    Log_Lines_To(
        [&Service](std::string_view Line, bool Error_Line) { Service->Write(Line, Error_Line); });
    Write_Error(QStringLiteral("the watch service starts: ") + Options.Controller_File);
    int Result = Refused;
    try {
        Result = Run(Options, Service.get());
    } catch (const std::exception& Failure) {
        Write_Error(QString::fromUtf8(Failure.what()));
    }
    Write_Error(QStringLiteral("the watch service stops, exit code %1").arg(Result));
    Log_Lines_To(nullptr);
    Service->Stopped(Result);
    return Result;
}
} // namespace

int Run_Alarm_Decode(int Argc, char** Argv) {
    try {
        QCoreApplication App(Argc, Argv);
        Keep_Qt_Messages_Out();
        const Parsed_Command_Line Parsed = Parse_Command_Line(App.arguments().mid(1));
        if (!Parsed.Options) {
            Write_Error(Parsed.Error);
            return Refused;
        }
        if (Parsed.Options->Service)
            return Run_As_Service(*Parsed.Options);
        return Run(*Parsed.Options, nullptr);
    } catch (const std::exception& Error) {
        Write_Error(QString::fromUtf8(Error.what()));
        return Refused;
    }
}
