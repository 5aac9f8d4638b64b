#pragma once

#include "Error_Code.h"
#include "Window_Fit.h"
#include "qv_Help_Box.h"

#include <QMainWindow>

#include <memory>
#include <utility>
#include <vector>

class App_Frame;
class Controller_Read_Request;
class History_Window_Opener;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QModelIndex;
class QStatusBar;
class TAboutBox;
class THelp_Form;
class Watch_Tally;

namespace Ui {
class TDecode_Error_Form;
}

// The main window: two input fields, the decode button, the status field and one column of
// bits and flags per alarm word.
class TDecode_Error_Form : public QMainWindow, public Decode_View, public Front_Window {
    Q_OBJECT

public:
    TDecode_Error_Form(App_Frame& Frame, Error_Decoder& Decoder);
    ~TDecode_Error_Form() override;

    // The About box and the help window are created after this window, which owns them.
    void Attach(TAboutBox& About_Box, THelp_Form& Help_Form, const QString& Start_Dir);
    // Each item a site's setup adds to File goes above Exit, in the order attached.
    // Where the site has a controller file, File offers to read the words from the controller;
    // where the file names several (Names), a submenu of them.
    void Attach_Controller(Controller_Read_Request& Controller, const QStringList& Names = {});
    // With it, File offers the Alarm History window, above Exit.
    void Attach_History(History_Window_Opener& History);

    // What a watch of the controller (Watch_Session) shows here.
    // An item of File above Exit, or a submenu of File with an item per name (its data).
    void Add_File_Item(QAction& Item);
    QMenu* Add_Names_Menu(const QString& Title, const char* Name, const QStringList& Names);
    // Below the fixed client area, the same width.
    void Show_Status_Bar(QStatusBar& Bar);
    // With a tally the fields show a watch's words: typing, the button and Read from Controller
    // rest, and each flag line is marked and described by what it did in the watch. Without,
    // all is as before the watch.
    void Show_Watching(const Watch_Tally* Tally);
    void Show_Read_Words(Alarm_Words Words);
    // The flag's line as the tally has it now.
    void Show_Flag_Notes(int Flag);
    // The lists hold the last words read, which are not current: greyed, and Why told to
    // screen readers.
    void Show_Lists_Not_Current(const QString& Why);
    void Show_Lists_Current();

    std::string Low_Input_Text() const override;
    std::string High_Input_Text() const override;
    std::string Help_File_Name() const override;
    void Set_Bit_Text(int Word_Index, const std::string& Bits) override;
    void Replace_Flag_Lines(int Word_Index, std::span<const std::string> Lines) override;
    void Set_Flag_Meanings(int Word_Index, std::span<const std::string> Meanings) override;
    void Set_Status_Text(const std::string& Status) override;
    void Bring_To_Front() override;

    QString Help_File_Path() const;

Q_SIGNALS:
    // Words read from Controller ("" where the file names one) are shown, not by a watch.
    void Controller_Words_Shown(QString Controller);
    // The window is being closed.
    void Closing();

private:
    void Button_Click();
    void Exit_Click();
    void Read_Controller_Click(const QString& Name);
    void Show_Controller_Words(Alarm_Words Words);
    void Help_Click();
    void About_Click();
    void Low_Flag_Activated(const QModelIndex& Index);
    void High_Flag_Activated(const QModelIndex& Index);
    void Show_Flag_Help(int Word_Index, int Row);
    void Copy_Active_Flags(int Word_Index);
    QListWidget* Flag_List(int Word_Index) const;
    void Show_Flag_Notes(QListWidgetItem& Line, int Flag);
    void Set_Lists_Current(bool Current, const QString& Why);

    // The laid-out layout on the screen it is on (Window_Fit); again once the frame it gets
    // is known, and when that screen's free area changes or the window goes to another.
    void Fit_To_Screen();
    QMargins Frame_Margins() const;
    void Follow_Screen();

    bool event(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

    std::unique_ptr<Ui::TDecode_Error_Form> Ui_;
    App_Frame& Frame_;
    Error_Decoder& Decoder_;
    TAboutBox* About_Box_ = nullptr;
    THelp_Form* Help_Form_ = nullptr;
    Controller_Read_Request* Controller_ = nullptr;
    QAction* Read_Controller_ = nullptr;
    QString Start_Dir_;
    QString Read_Name_;                  // the controller of the read asked for
    const Watch_Tally* Tally_ = nullptr; // while watching
    QStatusBar* Status_Bar_ = nullptr;
    Fixed_Layout Layout_;
    // As laid out: the lists, which get shorter, and the column's input group, which rises.
    std::vector<std::pair<QWidget*, QRect>> Laid_Lists_, Laid_Column_;
    QMargins Frame_Used_;
    bool Following_Screen_ = false;
};
