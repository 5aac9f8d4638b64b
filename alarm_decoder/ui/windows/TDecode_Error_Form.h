#pragma once

#include "Error_Code.h"
#include "Flag_Changes.h"
#include "Watch_Tally.h"
#include "qv_Help_Box.h"

#include <QMainWindow>

#include <memory>

class App_Frame;
class Controller_Read_Request;
class Controller_Watch;
class History_Window_Opener;
class QListWidget;
class QListWidgetItem;
class QModelIndex;
class TAboutBox;
class THelp_Form;
class Watch_Status_Bar;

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
    // And to watch it: a checkable item (a submenu of the names, one checked at most), and a
    // status bar below the fixed client area that says which one the window shows.
    void Attach_Watch(Controller_Watch& Watch, const QStringList& Names = {});
    // With it, File offers the Alarm History window, above Exit.
    void Attach_History(History_Window_Opener& History);

    std::string Low_Input_Text() const override;
    std::string High_Input_Text() const override;
    std::string Help_File_Name() const override;
    void Set_Bit_Text(int Word_Index, const std::string& Bits) override;
    void Replace_Flag_Lines(int Word_Index, std::span<const std::string> Lines) override;
    void Set_Flag_Meanings(int Word_Index, std::span<const std::string> Meanings) override;
    void Set_Status_Text(const std::string& Status) override;
    void Bring_To_Front() override;

    QString Help_File_Path() const;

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

    void Watch_Toggled(QAction& Item, bool On);
    void Watch_Started(const QDateTime& Since, const QString& Controller);
    void Watch_Words(Alarm_Words Words);
    void Watch_Flag_Changed(int Flag, bool Raised, const QString& Time);
    void Watch_Ended(const QString& Message);
    void Leave_Watch();
    void Show_Flag_Notes(int Flag);
    void Show_Flag_Notes(QListWidgetItem& Line, int Flag);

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
    // Only while a site has a controller file.
    Controller_Watch* Watch_ = nullptr;
    QAction* Watch_Controller_ = nullptr; // the item, or the submenu's
    QAction* Watched_Item_ = nullptr;     // the item checked
    QString Read_Name_;                   // the controller of the read asked for
    Watch_Status_Bar* Watch_Bar_ = nullptr;
    bool Watching_ = false;
    Watch_Tally Tally_;
};
