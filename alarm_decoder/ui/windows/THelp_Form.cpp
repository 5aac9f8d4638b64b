#include "THelp_Form.h"

#include "App_Frame.h"
#include "Form_Layout.h"
#include "Help_Page.h"
#include "Row_Delegate.h"
#include "Window_System.h"
#include "ui_THelp_Form.h"

#include <QScreen>

namespace {
constexpr Form_Design Design{96, 13};
constexpr QSize Outer_Size{493, 509};
constexpr int Page_Rows = 56;

QString Shown_Text(const std::string& Utf8) { return QString::fromStdString(Utf8); }
} // namespace

THelp_Form::THelp_Form(QWidget& Owner, App_Frame& Frame, Help_Store& Store, Page_Sink& Printer)
    : QWidget(&Owner, Qt::Window), Ui_(std::make_unique<Ui::THelp_Form>()), Owner_(Owner),
      Frame_(Frame), Store_(Store), Printer_(Printer) {
    Ui_->setupUi(this);
    Prepare_Form(*this, *Ui_->Help_Client, Design, screen()->logicalDotsPerInch());
    // Scroll bars appear once the window is smaller than what its controls cover.
    const QRect Controls = Ui_->Help_Client->childrenRect();
    Ui_->Help_Client->setMinimumSize(Controls.x() + Controls.width(),
                                     Controls.y() + Controls.height());
    // The layout places the outer edge, frame included, as it does for the decode window.
    resize(Outer_Size);
    move(0, 0);

    // The keys go to the list when the window is activated, not to the area around it.
    Ui_->Client_Area->setFocusPolicy(Qt::NoFocus);

    connect(Ui_->OK_Button, &QPushButton::clicked, this, &THelp_Form::OK_Click);
    connect(Ui_->Print_Button, &QPushButton::clicked, this, &THelp_Form::Print_Click);
}

THelp_Form::~THelp_Form() = default;

void THelp_Form::Show_Help_File(bool Stay_On_Help, Front_Window& Caller, const QString& File_Name) {
    // A window manager would give the newly mapped window the focus after Caller took it back.
    setAttribute(Qt::WA_ShowWithoutActivating, !Stay_On_Help);
    Store_.Show_Help_File(*this, Stay_On_Help, Caller, File_Name.toStdString());
    // A refilled list keeps the place it was scrolled to until it is laid out again.
    Ui_->Help_Box1->scrollToTop();
}

void THelp_Form::Show_Flag_Help(Front_Window& Caller, const QString& File_Name, int Flag) {
    Show_Help_File(false, Caller, File_Name);
    // Found in the lines just loaded: the file may have changed since the flags were decoded.
    const int Index = Store_.Meaning_Index(Flag);
    QListWidget* List = Ui_->Help_Box1;
    if (Index < 1 || Index > List->count())
        return; // shown from its top, as any load
    // The list holds the help text lines from row 0 on; the caption line is not among them.
    QListWidgetItem* Line = List->item(Index - 1);
    List->setCurrentItem(Line);
    List->scrollToItem(Line, QAbstractItemView::PositionAtCenter);
}

void THelp_Form::Set_Caption(const std::string& Caption) { setWindowTitle(Shown_Text(Caption)); }

void THelp_Form::Clear_List() { Ui_->Help_Box1->clear(); }

void THelp_Form::Add_Line(const std::string& Line) { Ui_->Help_Box1->addItem(Shown_Text(Line)); }

void THelp_Form::Bring_To_Front() {
    // The layout gives the outer size: the client area gives way to the frame the window
    // manager puts around it, asked for before the first showing.
    std::optional<QMarginsF> Frame;
    const QPoint Outer_Place = pos();
    if (!Sized_With_Frame_) {
        Frame = Frame_Extents(*this);
        if (Frame)
            Fit_Frame(*Frame);
        else
            Watch_Frame();
    }
    show();
    if (Frame)
        Place_Frame(*this, Outer_Place, *Frame);
    Set_Owner(*this, Owner_);
    // Where the window system knows the frame at once (Windows), it is taken from there.
    if (!Sized_With_Frame_ && frameGeometry().size() != size()) {
        Sized_With_Frame_ = true;
        resize(Outer_Size - (frameGeometry().size() - size()));
    }
    raise();
    if (!testAttribute(Qt::WA_ShowWithoutActivating))
        activateWindow();
}

void THelp_Form::Fit_Frame(const QMarginsF& Frame) {
    Sized_With_Frame_ = true;
    resize(QSizeF(Outer_Size).shrunkBy(Frame).toSize());
}

// For window managers that frame the window without answering beforehand: once framed, the
// client area gives way as it would have, and the frame stays where it was put.
void THelp_Form::Watch_Frame() {
    if (Watching_Frame_)
        return;
    Watching_Frame_ = true;
    Fit_When_Framed(*this, Outer_Size, [this] { Sized_With_Frame_ = true; });
}

void THelp_Form::OK_Click() {
    Frame_.Guard(this, [this] { hide(); });
}

void THelp_Form::Print_Click() {
    Frame_.Guard(this, [this] { Print_Pages(); });
}

void THelp_Form::Print_Pages() {
    // The window is put back whichever way printing ends.
    struct Restore {
        THelp_Form& Form;
        int Client_Height;
        int List_Height;
        ~Restore() {
            Form.Fill_List(0, Form.Store_.Help_Last());
            Form.Set_Client_Height(Client_Height);
            Form.Ui_->Help_Box1->resize(Form.Ui_->Help_Box1->width(), List_Height);
            Form.Ui_->OK_Button->show();
            Form.Ui_->Print_Button->show();
        }
    } Put_Back{*this, height(), Ui_->Help_Box1->height()};

    Ui_->OK_Button->hide();
    Ui_->Print_Button->hide();
    const int Pages = Store_.Help_Last() > Page_Rows - 1 ? 2 : 1;
    Set_Client_Height(Print_Client_Height);
    Ui_->Help_Box1->resize(Ui_->Help_Box1->width(), Print_List_Height);

    Help_Page Page;
    // The page is drawn at its full height even where the screen keeps the window lower.
    Page.Layout.Client = QSize(Ui_->Help_Client->width(), Print_Client_Height);
    Page.Layout.List = Ui_->Help_Box1->geometry();
    Page.Layout.List_Font = Ui_->Help_Box1->font();
    Page.Layout.Palette = palette();
    Page.Layout.Row_Height =
        static_cast<Row_Delegate*>(Ui_->Help_Box1->itemDelegate())->Row_Height();
    Page.Screen_Ppi = screen()->logicalDotsPerInch();

    for (int Number = 1; Number <= Pages; ++Number) {
        const int First = (Number - 1) * Page_Rows;
        Fill_List(First, std::min(First + Page_Rows - 1, Help_Store::Max_Lines),
                  QStringLiteral("Page %1").arg(Number));
        Page.Rows.clear();
        for (int Row = 0; Row < Ui_->Help_Box1->count(); ++Row)
            Page.Rows.append(Ui_->Help_Box1->item(Row)->text());
        Printer_.Print_Page(Page);
    }
}

void THelp_Form::Fill_List(int First, int Last, const QString& Label) {
    Ui_->Help_Box1->clear();
    for (int I = First; I <= Last; ++I)
        Add_Line(Store_.Help_Lines()[static_cast<std::size_t>(I)]);
    if (!Label.isEmpty())
        Ui_->Help_Box1->addItem(Label);
}

void THelp_Form::Set_Client_Height(int Height) { resize(width(), Height); }
