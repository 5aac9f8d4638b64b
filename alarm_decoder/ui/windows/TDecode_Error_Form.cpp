#include "TDecode_Error_Form.h"

#include "App_Frame.h"
#include "Controller_Read_Request.h"
#include "Form_Layout.h"
#include "History_Window_Opener.h"
#include "Row_Delegate.h"
#include "Sharp_Picture.h"
#include "TAboutBox.h"
#include "THelp_Form.h"
#include "Watch_Tally.h"
#include "ui_TDecode_Error_Form.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QStatusBar>
#include <QWindow>

#include <utility>

namespace {
constexpr Form_Design Design{96, 13};
const char* const Copyright_Line = "Copyright (C) 2026 Alarm Decoder developers";
const char* const Software_Line = "Built with C++20 and Qt 6 Widgets";
// A flag line's meaning from the help file, kept for its notes while watching.
constexpr int Meaning_Role = Qt::UserRole + 2;
} // namespace

TDecode_Error_Form::TDecode_Error_Form(App_Frame& Frame, Error_Decoder& Decoder)
    : Ui_(std::make_unique<Ui::TDecode_Error_Form>()), Frame_(Frame), Decoder_(Decoder) {
    Ui_->setupUi(this);
    Prepare_Form(*this, *Ui_->Client, Design, screen()->logicalDotsPerInch());
    Ui_->Ostrel_Logo->setPixmap(
        Sharp_Picture(QStringLiteral("logo_small"), {115, 53}, screen()->devicePixelRatio()));
    Assign_Access_Letters(*Ui_->MainMenu1);
    // The client area is fixed, but for its height where the screen is too short for it; the
    // frame adds only the menu bar above it.
    const Ui::TDecode_Error_Form& U = *Ui_;
    for (QWidget* List : {U.Error_Box_low, U.Error_Box_high})
        Laid_Lists_.emplace_back(List, List->geometry());
    for (QWidget* Control : std::initializer_list<QWidget*>{
             U.Label1, U.E_Code_low32, U.Label2, U.E_Code_high32, U.E_message, U.Button1})
        Laid_Column_.emplace_back(Control, Control->geometry());
    const QRect Logo = U.Ostrel_Logo->geometry();
    Layout_ = {.Place = QPoint(530, 0),
               .Client = U.Client->size(),
               .Column_Top = U.Label1->y(),
               // Below the button the margin the logo keeps from the left edge.
               .Column_Bottom = U.Button1->geometry().bottom() + 1 + Logo.left(),
               .Column_Least_Top = Logo.top(),
               .Logo_Bottom = Logo.bottom() + 1};
    Fit_To_Screen();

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

QMenu* TDecode_Error_Form::Add_Names_Menu(const QString& Title, const char* Name,
                                          const QStringList& Names) {
    auto* Menu = new QMenu(Title, this);
    Menu->setObjectName(QString::fromLatin1(Name) + QStringLiteral("_Menu"));
    Menu->menuAction()->setObjectName(QString::fromLatin1(Name));
    for (const QString& Controller : Names)
        Menu->addAction(Controller)->setData(Controller);
    Ui_->File1->insertMenu(Ui_->Exit1, Menu);
    Assign_Access_Letters(*Ui_->MainMenu1);
    return Menu;
}

void TDecode_Error_Form::Add_File_Item(QAction& Item) {
    Ui_->File1->insertAction(Ui_->Exit1, &Item);
    Assign_Access_Letters(*Ui_->MainMenu1);
}

void TDecode_Error_Form::Show_Status_Bar(QStatusBar& Bar) {
    setStatusBar(&Bar);
    Status_Bar_ = &Bar;
    Fit_To_Screen();
}

QMargins TDecode_Error_Form::Frame_Margins() const {
    // Nothing until the window manager has framed the window; Windows knows it before.
    const QRect Outer = frameGeometry();
    const QRect Inner = geometry();
    return {Inner.left() - Outer.left(), Inner.top() - Outer.top(), Outer.right() - Inner.right(),
            Outer.bottom() - Inner.bottom()};
}

void TDecode_Error_Form::Fit_To_Screen() {
    Frame_Used_ = Frame_Margins();
    // As tall as the window's layout makes it at this width: a pixel more than it hints.
    const int Menu = menuBar()->heightForWidth(Layout_.Client.width());
    const int Status = Status_Bar_ != nullptr ? Status_Bar_->sizeHint().height() : 0;
    const QMargins Around = Frame_Used_ + QMargins(0, Menu, 0, Status);
    Fixed_Layout Layout = Layout_;
    // Once shown, the window stays where its user put it wherever that still fits.
    if (isVisible())
        Layout.Place = frameGeometry().topLeft();
    const Window_Fit Fit = Fit_Window(screen()->availableGeometry(), Around, Layout);

    const int Shorter = Layout_.Client.height() - Fit.Client_Height;
    for (const auto& [List, Laid] : Laid_Lists_)
        List->resize(Laid.width(), Laid.height() - Shorter);
    for (const auto& [Control, Laid] : Laid_Column_)
        Control->move(Laid.left(), Laid.top() - Fit.Column_Raise);
    Ui_->Ostrel_Logo->setVisible(Fit.Logo_Shown);
    Ui_->Client->setFixedSize(Layout_.Client.width(), Fit.Client_Height);
    setFixedSize(Layout_.Client.width(), Fit.Client_Height + Menu + Status);
    move(Fit.Place);
}

void TDecode_Error_Form::Follow_Screen() {
    if (Following_Screen_ || windowHandle() == nullptr)
        return;
    Following_Screen_ = true;
    const auto Watch_Area = [this](QScreen* Screen) {
        if (Screen != nullptr)
            connect(Screen, &QScreen::availableGeometryChanged, this, [this, Screen] {
                if (Screen == screen())
                    Fit_To_Screen();
            });
    };
    for (QScreen* Screen : QGuiApplication::screens())
        Watch_Area(Screen);
    connect(qApp, &QGuiApplication::screenAdded, this, Watch_Area);
    connect(windowHandle(), &QWindow::screenChanged, this, [this] { Fit_To_Screen(); });
}

void TDecode_Error_Form::Attach_Controller(Controller_Read_Request& Controller,
                                           const QStringList& Names) {
    Controller_ = &Controller;
    if (Names.size() > 1) {
        QMenu* Menu =
            Add_Names_Menu(QStringLiteral("Read from Controller"), "Read_Controller", Names);
        Read_Controller_ = Menu->menuAction();
        connect(Menu, &QMenu::triggered, this,
                [this](QAction* Item) { Read_Controller_Click(Item->data().toString()); });
    } else {
        Read_Controller_ = new QAction(QStringLiteral("Read from Controller"), this);
        Read_Controller_->setObjectName(QStringLiteral("Read_Controller"));
        Read_Controller_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
        Add_File_Item(*Read_Controller_);
        connect(Read_Controller_, &QAction::triggered, this,
                [this] { Read_Controller_Click(QString()); });
    }
    connect(&Controller, &Controller_Read_Request::Words_Read, this,
            &TDecode_Error_Form::Show_Controller_Words);
    connect(&Controller, &Controller_Read_Request::Failed, this,
            [this](const QString& Message) { Frame_.Show_Error(this, Message); });
}

void TDecode_Error_Form::Attach_History(History_Window_Opener& History) {
    auto* Open = new QAction(QStringLiteral("Alarm History..."), this);
    Open->setObjectName(QStringLiteral("Alarm_History"));
    Add_File_Item(*Open);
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
    if (Tally_ != nullptr && List->count() == static_cast<int>(Lines.size())) {
        // Line by line, so that a watch's reads keep the scroll position and the selection and
        // repaint only what changed.
        for (int Row = 0; Row < List->count(); ++Row) {
            const QString Text = QString::fromStdString(Lines[static_cast<std::size_t>(Row)]);
            if (List->item(Row)->text() != Text)
                List->item(Row)->setText(Text);
        }
        return;
    }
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
        Item->setData(Meaning_Role, Meaning);
        Show_Flag_Notes(*Item, Flag_Number(Word_Index, Row));
    }
}

void TDecode_Error_Form::Show_Flag_Notes(QListWidgetItem& Line, int Flag) {
    const QString Meaning = Line.data(Meaning_Role).toString();
    const QString Notes =
        Tally_ != nullptr ? QString::fromStdString(Tally_->Description(Flag, Meaning.toStdString()))
                          : Meaning;
    const auto Changes = Tally_ != nullptr ? Tally_->Record(Flag) : std::nullopt;
    const QVariant Mark = Changes ? QVariant(Changes->Raised) : QVariant();
    // Set only where it differs: a watch's reads repaint only what changed.
    // Plain text: the lists' delegate shows it as such (Plain_Tooltip).
    if (Line.toolTip() != Notes || !Line.data(Qt::AccessibleDescriptionRole).isValid()) {
        Line.setToolTip(Notes);
        Line.setData(Qt::AccessibleDescriptionRole, Notes);
    }
    if (Line.data(Row_Delegate::Mark_Role) != Mark)
        Line.setData(Row_Delegate::Mark_Role, Mark);
}

void TDecode_Error_Form::Show_Flag_Notes(int Flag) {
    const int Word_Index = (Flag - 1) / Flags_Per_Word;
    const int Row = (Flag - 1) % Flags_Per_Word;
    if (QListWidgetItem* Line = Flag_List(Word_Index)->item(Row))
        Show_Flag_Notes(*Line, Flag);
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

void TDecode_Error_Form::Read_Controller_Click(const QString& Name) {
    Frame_.Guard(this, [this, &Name] {
        // The watch keeps the fields current; a read beside it would only repeat it.
        if (Controller_ != nullptr && Tally_ == nullptr && !Controller_->Pending()) {
            Read_Name_ = Name;
            Controller_->Start(Name);
        }
    });
}

void TDecode_Error_Form::Show_Controller_Words(Alarm_Words Words) {
    Show_Read_Words(Words);
    Q_EMIT Controller_Words_Shown(Read_Name_);
}

void TDecode_Error_Form::Show_Read_Words(Alarm_Words Words) {
    // The fields show what was read; the lists are decoded from the numbers themselves.
    Ui_->E_Code_low32->setText(QString::number(Words.Alarm));
    Ui_->E_Code_high32->setText(QString::number(Words.Alarm_E));
    Frame_.Guard(this, [this, Words] { Decoder_.Show_Words(*this, Words); });
}

void TDecode_Error_Form::Show_Watching(const Watch_Tally* Tally) {
    Tally_ = Tally;
    const bool Watching = Tally != nullptr;
    // The fields show what the controller holds, not what is typed.
    Ui_->E_Code_low32->setReadOnly(Watching);
    Ui_->E_Code_high32->setReadOnly(Watching);
    Ui_->Button1->setEnabled(!Watching);
    if (Read_Controller_ != nullptr)
        Read_Controller_->setEnabled(!Watching);
    for (int Flag = 1; Flag <= Flag_Count; ++Flag)
        Show_Flag_Notes(Flag);
}

void TDecode_Error_Form::Show_Lists_Not_Current(const QString& Why) {
    Set_Lists_Current(false, Why);
}

void TDecode_Error_Form::Show_Lists_Current() { Set_Lists_Current(true, QString()); }

void TDecode_Error_Form::Set_Lists_Current(bool Current, const QString& Why) {
    for (int Word_Index : {0, 1}) {
        QListWidget* List = Flag_List(Word_Index);
        auto* Delegate = qobject_cast<Row_Delegate*>(List->itemDelegate());
        if (Delegate == nullptr || Delegate->Current() == Current)
            continue;
        Delegate->Set_Current(Current);
        // What a screen reader says of the list as a whole.
        List->setAccessibleDescription(
            Current ? QString() : Why + QStringLiteral(": the last words read, not current"));
        List->viewport()->update();
    }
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
            Help_Form_->Show_Flag_Help(*this, Help_File_Path(), Flag_Number(Word_Index, Row));
    });
}

void TDecode_Error_Form::Copy_Active_Flags(int Word_Index) {
    Frame_.Guard(this, [this, Word_Index] {
        QGuiApplication::clipboard()->setText(
            QString::fromStdString(Decoder_.Active_Flags_Text(Word_Index)));
    });
}

bool TDecode_Error_Form::event(QEvent* Event) {
    const bool Handled = QMainWindow::event(Event);
    if (Event->type() == QEvent::Show)
        Follow_Screen();
    // The frame becomes known after the window is shown: it is fitted again with it.
    if ((Event->type() == QEvent::Show || Event->type() == QEvent::Move) &&
        Frame_Margins() != Frame_Used_)
        Fit_To_Screen();
    return Handled;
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

void TDecode_Error_Form::closeEvent(QCloseEvent* Event) {
    Q_EMIT Closing();
    QMainWindow::closeEvent(Event);
}
