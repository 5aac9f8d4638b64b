#include "Application_Windows.h"

#include "Controller_Sections.h"

#include "Default_Printer_Sink.h"
#include "Form_Layout.h"
#include "Site_Folder.h"
#include "Start_Up_Guard.h"
#include "System_Fonts.h"
#include "Window_System.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <optional>
#include <utility>

QIcon Application_Icon() {
    const QDir Folder(QStringLiteral(":/icons"));
    QList<std::pair<int, QString>> Sizes;
    for (const QString& Name : Folder.entryList(QDir::Files)) {
        const QString Path = Folder.filePath(Name);
        Sizes.append({QImageReader(Path).size().width(), Path});
    }
    // Smallest first: X11 takes sizes in this order until a window property would be too
    // large, so the small ones that panels show must come first.
    std::sort(Sizes.begin(), Sizes.end());
    QIcon Icon;
    for (const auto& [Width, Path] : Sizes)
        Icon.addFile(Path, QSize(Width, Width));
    return Icon;
}

void Prepare_Application(QApplication& App, const QString& Title) {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    Install_Font_Substitutes();
    // The application name, not the display name: Qt would append a display name to every
    // window caption.
    App.setApplicationName(Title);
    // Every window shows the application's icon, as sharp as the window system wants it.
    App.setWindowIcon(Application_Icon());
    // Lets Wayland compositors and docks find the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(ALARM_DECODER_APP_ID));
}

QString Terminal_Program_Path() {
    const QFileInfo Self(QCoreApplication::applicationFilePath());
    const QString Suffix = Self.suffix().isEmpty() ? QString() : u'.' + Self.suffix();
    return Self.dir().filePath(QStringLiteral("alarm_decode") + Suffix);
}

namespace {
// A controller file that names a controller; a sample with every line commented counts as none.
bool Names_Controller(const QString& Folder) {
    const QString File = Folder + QDir::separator() + QStringLiteral("Controller.ini");
    return QFileInfo(File).isFile() && !Read_Controller_Sections(File).Configures_Nothing();
}

// The folder the site's files are read from: the one the program starts in, unless it holds
// neither a help file nor a controller file and the system keeps a site's files elsewhere.
QString Site_Files_Folder() {
    const QString Start = QDir::toNativeSeparators(QDir::currentPath());
    if (QFileInfo::exists(Start + QDir::separator() + QStringLiteral("HelpStr_01.txt")) ||
        Names_Controller(Start))
        return Start;
    const QString Shared = Shared_Site_Folder();
    return Shared.isEmpty() ? Start : Shared;
}
} // namespace

Application_Windows::Application_Windows(const QString& Title, Page_Sink& Printer,
                                         const QString& Controller_Reader)
    : Frame(Title), Decode_Error_Form(Frame, Decoder), AboutBox(Decode_Error_Form),
      Help_Form(Decode_Error_Form, Frame, Help_Lines, Printer), Start_Dir(Site_Files_Folder()) {
    Decode_Error_Form.Attach(AboutBox, Help_Form, Start_Dir);
    const QString Controller_File =
        Start_Dir + QDir::separator() + QStringLiteral("Controller.ini");
    if (Names_Controller(Start_Dir)) {
        // Several controllers: the items offer them by name, as the file has them at the start.
        const QStringList Names = Controller_Names(Controller_File);
        Controller = std::make_unique<Controller_Read_Request>(Controller_File, Controller_Reader,
                                                               Start_Dir);
        Decode_Error_Form.Attach_Controller(*Controller, Names);
        Watch = std::make_unique<Controller_Watch>(Controller_File, Controller_Reader, Start_Dir);
        Session = std::make_unique<Watch_Session>(Frame, Decode_Error_Form, *Watch, Names);
        QObject::connect(Controller.get(), &Controller_Read_Request::Warning, Session.get(),
                         &Watch_Session::Show_Warning);
        History = std::make_unique<History_Window_Opener>(
            Decode_Error_Form, Controller_File, [this](QWidget& Parent, const QString& Message) {
                Frame.Show_Error(&Parent, Message);
            });
        Decode_Error_Form.Attach_History(*History);
    }
}

int Run_Alarm_Decoder(int Argc, char** Argv) {
    Install_Failure_Reports(Argc > 0 ? Argv[0] : "alarm_decoder");
    try {
        // The program reads no command line, not even Qt's own options.
        int Program_Only = std::min(Argc, 1);
        Choose_Window_System();
        std::optional<Held_Warnings> Until_Connected(std::in_place);
        QApplication App(Program_Only, Argv);
        Until_Connected.reset();
        const QString Title = Application_Title(QApplication::applicationFilePath());
        Prepare_Application(App, Title);
        Default_Printer_Sink Printer;
        Application_Windows Windows(Title, Printer);
        Windows.Decode_Error_Form.show();
        return QApplication::exec();
    } catch (const std::exception& Error) {
        Report_Failure_And_Exit(std::string("cannot start: ") + Error.what());
    }
}
