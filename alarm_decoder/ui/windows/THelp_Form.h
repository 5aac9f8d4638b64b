#pragma once

#include "qv_Help_Box.h"

#include <QMarginsF>
#include <QWidget>

#include <memory>

class App_Frame;
class Page_Sink;

namespace Ui {
class THelp_Form;
}

// The help window: the help file's caption and lines, and their printout.
class THelp_Form : public QWidget, public Help_View {
    Q_OBJECT

public:
    static constexpr int Print_Client_Height = 1102;
    static constexpr int Print_List_Height = 986;

    THelp_Form(QWidget& Owner, App_Frame& Frame, Help_Store& Store, Page_Sink& Printer);
    ~THelp_Form() override;

    // Loads File_Name into the store and the list and shows this window; Caller comes back to
    // the front afterwards unless Stay_On_Help.
    void Show_Help_File(bool Stay_On_Help, Front_Window& Caller, const QString& File_Name);
    // The same for Caller, then the line that gives Flag its meaning selected and in view; the
    // list's top when no line does.
    void Show_Flag_Help(Front_Window& Caller, const QString& File_Name, int Flag);

    void Set_Caption(const std::string& Caption) override;
    void Clear_List() override;
    void Add_Line(const std::string& Line) override;
    void Bring_To_Front() override;

private:
    void Fit_Frame(const QMarginsF& Frame);
    void Watch_Frame();
    void OK_Click();
    void Print_Click();
    void Print_Pages();
    void Fill_List(int First, int Last, const QString& Label = QString());
    void Set_Client_Height(int Height);

    std::unique_ptr<Ui::THelp_Form> Ui_;
    const QWidget& Owner_;
    App_Frame& Frame_;
    Help_Store& Store_;
    Page_Sink& Printer_;
    bool Sized_With_Frame_ = false;
    bool Watching_Frame_ = false;
};
