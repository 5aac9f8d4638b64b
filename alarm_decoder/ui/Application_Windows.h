#pragma once

#include "App_Frame.h"
#include "Controller_Read_Request.h"
#include "Controller_Watch.h"
#include "Error_Code.h"
#include "History_Window_Opener.h"
#include "TAboutBox.h"
#include "TDecode_Error_Form.h"
#include "THelp_Form.h"
#include "Watch_Session.h"
#include "qv_Help_Box.h"

class QApplication;
class QIcon;

// The program's icon with every size that the build rendered from its one picture.
QIcon Application_Icon();

// The terminal program installed beside this one: alarm_decode, with this program's suffix.
QString Terminal_Program_Path();

// Gives the whole application the classic control look, the font substitutes and its title.
void Prepare_Application(QApplication& App, const QString& Title);

// The program's state and its three windows, created in start-up order: the decode window
// first, as it owns the others, then the About box and the help window, then the start
// directory is recorded.
class Application_Windows {
public:
    // Controller_Reader: the terminal program that reads a controller for the window.
    Application_Windows(const QString& Title, Page_Sink& Printer,
                        const QString& Controller_Reader = Terminal_Program_Path());

    App_Frame Frame;
    Error_Decoder Decoder;
    Help_Store Help_Lines;
    TDecode_Error_Form Decode_Error_Form;
    TAboutBox AboutBox;
    THelp_Form Help_Form;
    const QString Start_Dir;
    // Only where the controller file of the site's folder names a controller.
    std::unique_ptr<Controller_Read_Request> Controller;
    std::unique_ptr<Controller_Watch> Watch;
    std::unique_ptr<Watch_Session> Session;
    // The same: the Alarm History window, made on first use.
    std::unique_ptr<History_Window_Opener> History;
};

// Runs the program until its main window is closed.
int Run_Alarm_Decoder(int Argc, char** Argv);
