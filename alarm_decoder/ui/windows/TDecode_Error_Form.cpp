#include "TDecode_Error_Form.h"

#include "App_Frame.h"
#include "Controller_Read_Request.h"
#include "Form_Layout.h"
#include "History_Window_Opener.h"
#include "Sharp_Picture.h"
#include "TAboutBox.h"
#include "THelp_Form.h"
#include "ui_TDecode_Error_Form.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace {
constexpr Form_Design Design{96, 13};
const char* const Copyright_Line = "Copyright (C) 2026 Alarm Decoder developers";
const char* const Software_Line = "Built with C++20 and Qt 6 Widgets";
} // namespace

TDecode_Error_Form::TDecode_Error_Form(App_Frame& Frame, Error_Decoder& Decoder)
    : Ui_(std::make_unique<Ui::TDecode_Error_Form>()), Frame_(Frame), Decoder_(Decoder) {
    Ui_->setupUi(this);
    Prepare_Form(*this, *Ui_->Client, Design, screen()->logicalDotsPerInch());
    Ui_->Ostrel_Logo->setPixmap(
        Sharp_Picture(QStringLiteral("logo_small"), {115, 53}, screen()->devicePixelRatio()));
    Assign_Access_Letters(*Ui_->MainMenu1);
    // The client area is fixed; the frame adds only the menu bar above it.
    setFixedSize(Ui_->Client->width(), Ui_->Client->height() + menuBar()->sizeHint().height());
    move(530, 0);

    connect(Ui_->Button1, &QPushButton::clicked, this, &TDecode_Error_Form::Button_Click);
    connect(Ui_->Exit1, &QAction::triggered, this, &TDecode_Error_Form::Exit_Click);
    connect(Ui_->Ostrel_Help, &QAction::triggered, this, &TDecode_Error_Form::Help_Click);
    connect(Ui_->About1, &QAction::triggered, this, &TDecode_Error_Form::About_Click);
    Ui_->Button1->installEventFilter(this);
    // Enter or a double-click on a flag line opens the help at that flag's line.
    connect(Ui_->Error_Box_low, &QListWidget::activated, this,
            &TDecode_Error_Form::Low_Flag_Activated);
    connect(Ui_->Error_Box_high, &QListWidget::activated, this,
            &TDecode_Error_Form::High_Flag_Activated);
    Ui_->Error_Box_low->installEventFilter(this);
    Ui_->Error_Box_high->installEventFilter(this);

    Ui_->E_Code_low32->setFocus(Qt::TabFocusReason);
    Ui_->E_Code_low32->selectAll();
}

TDecode_Error_Form::~TDecode_Error_Form() = default;

void TDecode_Error_Form::Attach(TAboutBox& About_Box, THelp_Form& Help_Form,
                                const QString& Start_Dir) {
    About_Box_ = &About_Box;
    Help_Form_ = &Help_Form;
    Start_Dir_ = Start_Dir;
}

void TDecode_Error_Form::Attach_Controller(Controller_Read_Request& Controller) {
    Controller_ = &Controller;
    auto* Read = new QAction(QStringLiteral("Read from Controller"), this);
    Read->setObjectName(QStringLiteral("Read_Controller"));
    Read->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    Ui_->File1->insertAction(Ui_->Exit1, Read);
    Assign_Access_Letters(*Ui_->MainMenu1);
    connect(Read, &QAction::triggered, this, &TDecode_Error_Form::Read_Controller_Click);
    connect(&Controller, &Controller_Read_Request::Words_Read, this,
            &TDecode_Error_Form::Show_Controller_Words);
    connect(&Controller, &Controller_Read_Request::Failed, this,
            [this](const QString& Message) { Frame_.Show_Error(this, Message); });
}

void TDecode_Error_Form::Attach_History(History_Window_Opener& History) {
    auto* Open = new QAction(QStringLiteral("Alarm History..."), this);
    Open->setObjectName(QStringLiteral("Alarm_History"));
    Ui_->File1->insertAction(Ui_->Exit1, Open);
    Assign_Access_Letters(*Ui_->MainMenu1);
    connect(Open, &QAction::triggered, this,
            [this, &History] { Frame_.Guard(this, [&History] { History.Show(); }); });
}

std::string TDecode_Error_Form::Low_Input_Text() const {
    return Ui_->E_Code_low32->text().toStdString();
}

std::string TDecode_Error_Form::High_Input_Text() const {
    return Ui_->E_Code_high32->text().toStdString();
}

void TDecode_Error_Form::Set_Bit_Text(int Word_Index, const std::string& Bits) {
    (Word_Index == 0 ? Ui_->E_32bit_low : Ui_->E_32bit_high)->setText(QString::fromStdString(Bits));
}

std::string TDecode_Error_Form::Help_File_Name() const { return Help_File_Path().toStdString(); }

QListWidget* TDecode_Error_Form::Flag_List(int Word_Index) const {
    return Word_Index == 0 ? Ui_->Error_Box_low : Ui_->Error_Box_high;
}

void TDecode_Error_Form::Replace_Flag_Lines(int Word_Index, std::span<const std::string> Lines) {
    QListWidget* List = Flag_List(Word_Index);
    QStringList Items;
    Items.reserve(static_cast<qsizetype>(Lines.size()));
    for (const std::string& Line : Lines)
        Items.append(QString::fromStdString(Line));
    List->clear();
    List->addItems(Items);
}

void TDecode_Error_Form::Set_Flag_Meanings(int Word_Index, std::span<const std::string> Meanings) {
    QListWidget* List = Flag_List(Word_Index);
    for (int Row = 0; Row < List->count() && Row < static_cast<int>(Meanings.size()); ++Row) {
        const QString Meaning = QString::fromStdString(Meanings[static_cast<std::size_t>(Row)]);
        QListWidgetItem* Item = List->item(Row);
        // Plain text: the lists' delegate shows it as such (Plain_Tooltip).
        Item->setToolTip(Meaning);
        Item->setData(Qt::AccessibleDescriptionRole, Meaning);
    }
}

void TDecode_Error_Form::Set_Status_Text(const std::string& Status) {
    Ui_->E_message->setText(QString::fromStdString(Status));
}

void TDecode_Error_Form::Bring_To_Front() {
    show();
    raise();
    activateWindow();
}

QString TDecode_Error_Form::Help_File_Path() const {
    return Start_Dir_ + QDir::separator() + QStringLiteral("HelpStr_01.txt");
}

void TDecode_Error_Form::Button_Click() {
    Frame_.Guard(this, [this] { Decoder_.Get_Error_List(*this); });
}

void TDecode_Error_Form::Exit_Click() {
    Frame_.Guard(this, [this] { close(); });
}

void TDecode_Error_Form::Read_Controller_Click() {
    Frame_.Guard(this, [this] {
        if (Controller_ != nullptr)
            Controller_->Start();
    });
}

void TDecode_Error_Form::Show_Controller_Words(Alarm_Words Words) {
    // As if typed: the fields show what was read, and the usual request decodes it.
    Ui_->E_Code_low32->setText(QString::number(Words.Alarm));
    Ui_->E_Code_high32->setText(QString::number(Words.Alarm_E));
    Button_Click();
}

void TDecode_Error_Form::Help_Click() {
    Frame_.Guard(this, [this] {
        if (Help_Form_ != nullptr)
            Help_Form_->Show_Help_File(false, *this, Help_File_Path());
    });
}

void TDecode_Error_Form::About_Click() {
    Frame_.Guard(this, [this] {
        if (About_Box_ != nullptr)
            About_Box_->Show_About(QStringLiteral("OSTREL Errormessage Decoder"), QString(),
                                   QString::fromUtf8(Copyright_Line),
                                   QString::fromUtf8(Software_Line));
    });
}

void TDecode_Error_Form::Low_Flag_Activated(const QModelIndex& Index) {
    Show_Flag_Help(0, Index.row());
}

void TDecode_Error_Form::High_Flag_Activated(const QModelIndex& Index) {
    Show_Flag_Help(1, Index.row());
}

void TDecode_Error_Form::Show_Flag_Help(int Word_Index, int Row) {
    Frame_.Guard(this, [this, Word_Index, Row] {
        if (Help_Form_ != nullptr)
            Help_Form_->Show_Flag_Help(*this, Help_File_Path(),
                                       Error_Decoder::Flag_Number(Word_Index, Row));
    });
}

void TDecode_Error_Form::Copy_Active_Flags(int Word_Index) {
    Frame_.Guard(this, [this, Word_Index] {
        QGuiApplication::clipboard()->setText(
            QString::fromStdString(Decoder_.Active_Flags_Text(Word_Index)));
    });
}

bool TDecode_Error_Form::eventFilter(QObject* Watched, QEvent* Event) {
    // Copy in a flag list takes the word's active flags, not the current line alone.
    for (int Word_Index : {0, 1})
        if (Watched == Flag_List(Word_Index) && Event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Copy)) {
            Copy_Active_Flags(Word_Index);
            return true;
        }
    // Enter presses the focused button only without Shift, Ctrl or Alt.
    if (Watched == Ui_->Button1 && Event->type() == QEvent::KeyPress) {
        const auto* Key = static_cast<QKeyEvent*>(Event);
        const bool Enter = Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter;
        const auto Blocking = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
        if (Enter && (Key->modifiers() & Blocking))
            return true;
    }
    return QMainWindow::eventFilter(Watched, Event);
}
