#include "TDecode_Error_Form.h"

#include "App_Frame.h"
#include "Controller_Read_Request.h"
#include "Controller_Watch.h"
#include "Form_Layout.h"
#include "History_Window_Opener.h"
#include "Row_Delegate.h"
#include "Sharp_Picture.h"
#include "TAboutBox.h"
#include "THelp_Form.h"
#include "Watch_Status_Bar.h"
#include "ui_TDecode_Error_Form.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QSignalBlocker>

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

namespace {
// A submenu of File, above Exit, with an item per name.
QMenu* Names_Menu(QMenu& File, QAction& Before, const QString& Title, const char* Name,
                  const QStringList& Names, QWidget* Parent) {
    auto* Menu = new QMenu(Title, Parent);
    Menu->setObjectName(QString::fromLatin1(Name) + QStringLiteral("_Menu"));
    Menu->menuAction()->setObjectName(QString::fromLatin1(Name));
    for (const QString& Controller : Names)
        Menu->addAction(Controller)->setData(Controller);
    File.insertMenu(&Before, Menu);
    return Menu;
}
} // namespace

void TDecode_Error_Form::Attach_Controller(Controller_Read_Request& Controller,
                                           const QStringList& Names) {
    Controller_ = &Controller;
    if (Names.size() > 1) {
        QMenu* Menu = Names_Menu(*Ui_->File1, *Ui_->Exit1, QStringLiteral("Read from Controller"),
                                 "Read_Controller", Names, this);
        Read_Controller_ = Menu->menuAction();
        connect(Menu, &QMenu::triggered, this,
                [this](QAction* Item) { Read_Controller_Click(Item->data().toString()); });
    } else {
        Read_Controller_ = new QAction(QStringLiteral("Read from Controller"), this);
        Read_Controller_->setObjectName(QStringLiteral("Read_Controller"));
        Read_Controller_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
        Ui_->File1->insertAction(Ui_->Exit1, Read_Controller_);
        connect(Read_Controller_, &QAction::triggered, this,
                [this] { Read_Controller_Click(QString()); });
    }
    Assign_Access_Letters(*Ui_->MainMenu1);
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
    if (Watching_ && List->count() == static_cast<int>(Lines.size())) {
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
    const QString Notes = QString::fromStdString(Tally_.Description(Flag, Meaning.toStdString()));
    const auto Changes = Tally_.Record(Flag);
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
        if (Controller_ != nullptr && !Watching_ && !Controller_->Pending()) {
            Read_Name_ = Name;
            Controller_->Start(Name);
        }
    });
}

void TDecode_Error_Form::Show_Controller_Words(Alarm_Words Words) {
    // Which of several controllers the fields show.
    if (!Watching_ && !Read_Name_.isEmpty() && Watch_Bar_ != nullptr)
        Watch_Bar_->Show_Read(Read_Name_);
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
                                       Flag_Number(Word_Index, Row));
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

void TDecode_Error_Form::closeEvent(QCloseEvent* Event) {
    // The watch ends with the window.
    if (Watched_Item_ != nullptr)
        Watched_Item_->setChecked(false);
    QMainWindow::closeEvent(Event);
}

void TDecode_Error_Form::Attach_Watch(Controller_Watch& Watch, const QStringList& Names) {
    Watch_ = &Watch;
    QList<QAction*> Items;
    if (Names.size() > 1) {
        QMenu* Menu = Names_Menu(*Ui_->File1, *Ui_->Exit1, QStringLiteral("Watch Controller"),
                                 "Watch_Controller", Names, this);
        Watch_Controller_ = Menu->menuAction();
        Items = Menu->actions();
    } else {
        Watch_Controller_ = new QAction(QStringLiteral("Watch Controller"), this);
        Watch_Controller_->setObjectName(QStringLiteral("Watch_Controller"));
        // Beside Read's Ctrl+R; no standard key of Windows, KDE or GNOME.
        Watch_Controller_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
        Ui_->File1->insertAction(Ui_->Exit1, Watch_Controller_);
        Items = {Watch_Controller_};
    }
    Assign_Access_Letters(*Ui_->MainMenu1);
    for (QAction* Item : Items) {
        Item->setCheckable(true);
        connect(Item, &QAction::toggled, this, [this, Item](bool On) { Watch_Toggled(*Item, On); });
    }

    Watch_Bar_ = new Watch_Status_Bar(this);
    setStatusBar(Watch_Bar_);
    setFixedSize(Ui_->Client->width(), Ui_->Client->height() + menuBar()->sizeHint().height() +
                                           Watch_Bar_->sizeHint().height());

    connect(&Watch, &Controller_Watch::Started, this, &TDecode_Error_Form::Watch_Started);
    connect(&Watch, &Controller_Watch::Words_Read, this, &TDecode_Error_Form::Watch_Words);
    connect(&Watch, &Controller_Watch::Flag_Changed, this, &TDecode_Error_Form::Watch_Flag_Changed);
    connect(&Watch, &Controller_Watch::Controller_Lost, Watch_Bar_,
            &Watch_Status_Bar::Show_Unreachable);
    connect(&Watch, &Controller_Watch::Controller_Back, Watch_Bar_,
            &Watch_Status_Bar::Show_Answering);
    connect(&Watch, &Controller_Watch::Warning, Watch_Bar_, &Watch_Status_Bar::Show_Warning);
    connect(&Watch, &Controller_Watch::Ended, this, &TDecode_Error_Form::Watch_Ended);
}

void TDecode_Error_Form::Watch_Toggled(QAction& Item, bool On) {
    Frame_.Guard(this, [this, &Item, On] {
        if (On) {
            // Another controller's watch ends first: one watch at a time.
            if (QAction* Before = std::exchange(Watched_Item_, &Item)) {
                const QSignalBlocker Quiet(Before);
                Before->setChecked(false);
                Watch_->Stop();
                Leave_Watch();
            }
            Watch_->Start(Item.data().toString());
            return;
        }
        if (Watched_Item_ != &Item)
            return;
        Watched_Item_ = nullptr;
        Watch_->Stop();
        Leave_Watch();
    });
}

void TDecode_Error_Form::Watch_Started(const QDateTime& Since, const QString& Controller) {
    Frame_.Guard(this, [this, &Since, &Controller] {
        Watching_ = true;
        Tally_.Clear();
        // The fields show what the controller holds, not what is typed.
        Ui_->E_Code_low32->setReadOnly(true);
        Ui_->E_Code_high32->setReadOnly(true);
        Ui_->Button1->setEnabled(false);
        if (Read_Controller_ != nullptr)
            Read_Controller_->setEnabled(false);
        Watch_Bar_->Show_Watching(Since, Controller);
    });
}

void TDecode_Error_Form::Watch_Words(Alarm_Words Words) {
    Frame_.Guard(this, [this, Words] {
        Tally_.Words_Read(Words);
        Watch_Bar_->Show_Answering();
        Show_Controller_Words(Words);
    });
}

void TDecode_Error_Form::Watch_Flag_Changed(int Flag, bool Raised, const QString& Time) {
    Frame_.Guard(this, [this, Flag, Raised, &Time] {
        Tally_.Flag_Changed(Flag, Raised, Time.toStdString());
        Show_Flag_Notes(Flag);
    });
}

void TDecode_Error_Form::Watch_Ended(const QString& Message) {
    // Unchecking leaves the watch as the user would; then the reason, as Read tells it.
    if (Watched_Item_ != nullptr)
        Watched_Item_->setChecked(false);
    Leave_Watch();
    Frame_.Show_Error(this, Message);
}

void TDecode_Error_Form::Leave_Watch() {
    if (!Watching_)
        return;
    Watching_ = false;
    Tally_.Clear();
    Ui_->E_Code_low32->setReadOnly(false);
    Ui_->E_Code_high32->setReadOnly(false);
    Ui_->Button1->setEnabled(true);
    if (Read_Controller_ != nullptr)
        Read_Controller_->setEnabled(true);
    Watch_Bar_->Show_Not_Watching();
    // The marks go with the watch.
    for (int Flag = 1; Flag <= Watch_Tally::Flags; ++Flag)
        Show_Flag_Notes(Flag);
}
