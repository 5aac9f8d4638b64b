#include "THistory_Form.h"

#include "Event_Model.h"
#include "History_Reader.h"
#include "History_Text.h"
#include "Report_Model.h"
#include "Report_Pdf.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <map>

namespace {
constexpr std::int64_t Hour_Ms = 3'600'000;
constexpr int Follow_Ms = 10'000;
// The saved report's timeline: as finely as a printed page can show.
constexpr std::int64_t Report_Columns = 2000;

std::int64_t Now_Ms() { return QDateTime::currentMSecsSinceEpoch(); }

// Names the whole path: the service's history and a user's have the same file name.
QString Title_For(const QString& File) {
    return QStringLiteral("Alarm History - ") + QDir::toNativeSeparators(File);
}

QTableView* Table(QWidget* Parent, const char* Name) {
    auto* View = new QTableView(Parent);
    View->setObjectName(QString::fromLatin1(Name));
    View->setSelectionBehavior(QAbstractItemView::SelectRows);
    View->setSelectionMode(QAbstractItemView::SingleSelection);
    View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    View->setAlternatingRowColors(true);
    View->setWordWrap(false);
    View->verticalHeader()->hide();
    View->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    View->verticalHeader()->setDefaultSectionSize(View->fontMetrics().height() * 3 / 2);
    View->horizontalHeader()->setStretchLastSection(true);
    return View;
}
// Times, flags and states as wide as they are written, never cut: the meaning takes the rest.
void Size_Event_Columns(QTableView& View) {
    for (const int Column : {Event_Model::Time, Event_Model::Flag, Event_Model::State})
        View.horizontalHeader()->setSectionResizeMode(Column, QHeaderView::ResizeToContents);
}
} // namespace

template <class Handler> void THistory_Form::Guard(Handler&& Run) noexcept {
    try {
        Run();
    } catch (const std::exception& Error) {
        Show_Error_(*this, QString::fromUtf8(Error.what()));
    } catch (...) {
        Show_Error_(*this, QStringLiteral("An unexpected error of unknown kind occurred"));
    }
}

THistory_Form::THistory_Form(QWidget& Owner, const QString& History_File, Error_Box Show_Error)
    : QWidget(&Owner, Qt::Window), File_(History_File), Show_Error_(std::move(Show_Error)),
      Reader_(std::make_unique<History_Reader>(History_File)), Report_(new Report_Model(this)),
      Events_(new Event_Model(*Reader_, this)), Sorted_Report_(new QSortFilterProxyModel(this)),
      Period_Choice_(new QComboBox(this)), From_Edit_(new QDateTimeEdit(this)),
      To_Edit_(new QDateTimeEdit(this)),
      Open_Button_(new QPushButton(QStringLiteral("&Open History..."), this)),
      Export_Button_(new QPushButton(QStringLiteral("&Export..."), this)),
      Save_Button_(new QPushButton(QStringLiteral("&Save Report..."), this)),
      Status_(new QLabel(this)), Timeline_(new Timeline_View(*this, this)),
      Summary_Table_(Table(this, "Summary_Table")), Events_Table_(Table(this, "Events_Table")) {
    setObjectName(QStringLiteral("History_Form"));
    setWindowTitle(Title_For(File_));
    setAttribute(Qt::WA_DeleteOnClose, false);

    Period_Choice_->setObjectName(QStringLiteral("Period_Choice"));
    Period_Choice_->addItems({QStringLiteral("Last hour"), QStringLiteral("Last 24 hours"),
                              QStringLiteral("Last 7 days"), QStringLiteral("All"),
                              QStringLiteral("From and to")});
    Period_Choice_->setCurrentIndex(static_cast<int>(Period_Kind::Last_Day));
    auto* Period_Label = new QLabel(QStringLiteral("&Period:"), this);
    Period_Label->setBuddy(Period_Choice_);
    const QDateTime Now = QDateTime::currentDateTime();
    for (auto [Edit, Name, Value] : {std::tuple{From_Edit_, "Period_From", Now.addDays(-1)},
                                     std::tuple{To_Edit_, "Period_To", Now}}) {
        Edit->setObjectName(QString::fromLatin1(Name));
        Edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        Edit->setCalendarPopup(true);
        Edit->setDateTime(Value);
        Edit->setEnabled(false);
    }
    auto* From_Label = new QLabel(QStringLiteral("&From:"), this);
    From_Label->setBuddy(From_Edit_);
    auto* To_Label = new QLabel(QStringLiteral("&To:"), this);
    To_Label->setBuddy(To_Edit_);
    Open_Button_->setObjectName(QStringLiteral("Open_History_Button"));
    Open_Button_->setToolTip(QStringLiteral("Another alarm history, read only (Ctrl+O)"));
    auto* Open_Action = new QAction(QStringLiteral("Open History..."), this);
    Open_Action->setShortcut(QKeySequence::Open);
    Open_Action->setShortcutContext(Qt::WindowShortcut);
    addAction(Open_Action);
    Export_Button_->setObjectName(QStringLiteral("Export_Button"));
    Save_Button_->setObjectName(QStringLiteral("Save_Report_Button"));
    Export_Button_->setEnabled(false);
    Save_Button_->setEnabled(false);
    Status_->setObjectName(QStringLiteral("Status_Line"));
    Status_->setTextFormat(Qt::PlainText);
    Status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Timeline_->setObjectName(QStringLiteral("Timeline"));

    Sorted_Report_->setSourceModel(Report_);
    Sorted_Report_->setSortRole(Report_Model::Sort_Role);
    Summary_Table_->setModel(Sorted_Report_);
    Summary_Table_->setSortingEnabled(true);
    Summary_Table_->sortByColumn(Report_Model::Raised, Qt::DescendingOrder);
    Summary_Table_->setAccessibleName(QStringLiteral("Summary"));
    Events_Table_->setModel(Events_);
    Size_Event_Columns(*Events_Table_);
    Events_Table_->setAccessibleName(QStringLiteral("Events, newest first"));

    auto* Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("History_Tabs"));
    Tabs->addTab(Summary_Table_, QStringLiteral("S&ummary"));
    Tabs->addTab(Events_Table_, QStringLiteral("E&vents"));
    auto* Split = new QSplitter(Qt::Vertical, this);
    Split->addWidget(Timeline_);
    Split->addWidget(Tabs);
    Split->setStretchFactor(0, 3);
    Split->setStretchFactor(1, 2);
    Split->setChildrenCollapsible(false);

    auto* Choices = new QHBoxLayout;
    Choices->addWidget(Period_Label);
    Choices->addWidget(Period_Choice_);
    Choices->addSpacing(fontMetrics().height());
    Choices->addWidget(From_Label);
    Choices->addWidget(From_Edit_);
    Choices->addWidget(To_Label);
    Choices->addWidget(To_Edit_);
    Choices->addStretch(1);
    Choices->addWidget(Open_Button_);
    Choices->addWidget(Export_Button_);
    Choices->addWidget(Save_Button_);
    auto* Layout = new QVBoxLayout(this);
    Layout->addLayout(Choices);
    Layout->addWidget(Status_);
    Layout->addWidget(Split, 1);

    // The layout's pixels are at 96 dpi; fonts follow the screen's resolution, so does this.
    const double Scale = screen()->logicalDotsPerInch() / 96.0;
    const QRect Room = screen()->availableGeometry();
    resize(std::min(static_cast<int>(960 * Scale), Room.width() * 9 / 10),
           std::min(static_cast<int>(640 * Scale), Room.height() * 8 / 10));
    Summary_Table_->setColumnWidth(Report_Model::Meaning - 1, static_cast<int>(90 * Scale));

    connect(Period_Choice_, &QComboBox::currentIndexChanged, this, [this] {
        const bool Own = Kind() == Period_Kind::From_To;
        From_Edit_->setEnabled(Own);
        To_Edit_->setEnabled(Own);
        Guard([this] { Load_Period(); });
    });
    for (QDateTimeEdit* Edit : {From_Edit_, To_Edit_})
        connect(Edit, &QDateTimeEdit::editingFinished, this, [this] {
            if (Kind() == Period_Kind::From_To)
                Guard([this] { Load_Period(); });
        });
    connect(Open_Action, &QAction::triggered, this,
            [this] { Guard([this] { Open_History_Click(); }); });
    connect(Open_Button_, &QPushButton::clicked, Open_Action, &QAction::trigger);
    connect(Export_Button_, &QPushButton::clicked, this,
            [this] { Guard([this] { Export_Click(); }); });
    connect(Save_Button_, &QPushButton::clicked, this,
            [this] { Guard([this] { Save_Report_Click(); }); });
    connect(Summary_Table_, &QTableView::doubleClicked, this, &THistory_Form::Summary_Activated);
    connect(Summary_Table_, &QTableView::activated, this, &THistory_Form::Summary_Activated);

    Connect_Reader();
    // Spans still open grow with the clock while nothing is written.
    Follow_Timer_.setInterval(Follow_Ms);
    connect(&Follow_Timer_, &QTimer::timeout, this, [this] {
        if (!Period_.Until && Report_Shown_)
            Guard([this] { Follow_Changes(); });
    });
    Follow_Timer_.start();
    Show_Status(QStringLiteral("Reading %1").arg(QDir::toNativeSeparators(File_)));
}

THistory_Form::~THistory_Form() = default;

void THistory_Form::Connect_Reader() {
    connect(Reader_.get(), &History_Reader::Opened, this,
            [this] { Guard([this] { Load_Period(); }); });
    connect(Reader_.get(), &History_Reader::Failed, this, [this](const QString& Message) {
        Show_Status(Message);
        Export_Button_->setEnabled(false);
        Save_Button_->setEnabled(false);
    });
    connect(Reader_.get(), &History_Reader::Changed, this,
            [this] { Guard([this] { Follow_Changes(); }); });
    connect(Reader_.get(), &History_Reader::Report_Read, this, &THistory_Form::Show_Report);
    connect(Reader_.get(), &History_Reader::Spans_Read, this, &THistory_Form::Spans_Read);
    connect(Reader_.get(), &History_Reader::Start_Read, this, &THistory_Form::Start_Read);
    connect(Reader_.get(), &History_Reader::Exported, this,
            [this](const QString& File, std::int64_t Count, const QString& Error) {
                if (Error.isEmpty())
                    Show_Status(QStringLiteral("%1 events exported to %2")
                                    .arg(Count)
                                    .arg(QDir::toNativeSeparators(File)));
                else
                    Show_Error_(*this, QStringLiteral("cannot export the events to %1: %2")
                                           .arg(QDir::toNativeSeparators(File), Error));
            });
}

void THistory_Form::Show_File(const QString& History_File) {
    File_ = History_File;
    setWindowTitle(Title_For(File_));
    // The events' model reads through the reader: it goes first, then the reader, whose
    // threads end with it and whose answers for the other file are dropped.
    auto Reader = std::make_unique<History_Reader>(File_);
    Event_Model* Old_Events = Events_;
    QItemSelectionModel* Old_Selection = Events_Table_->selectionModel();
    Events_ = new Event_Model(*Reader, this);
    Events_Table_->setModel(Events_);
    Size_Event_Columns(*Events_Table_);
    delete Old_Selection;
    delete Old_Events;
    Reader_ = std::move(Reader);
    Connect_Reader();
    // Nothing of the other file stays in view while this one opens.
    Report_Shown_ = false;
    Report_->Set_Report({});
    Timeline_->Set_Meanings({});
    Timeline_->setAccessibleDescription({});
    Timeline_->Set_Extent(Extent_From_, Extent_Until(Now_Ms()));
    Export_Button_->setEnabled(false);
    Save_Button_->setEnabled(false);
    Show_Status(QStringLiteral("Reading %1").arg(QDir::toNativeSeparators(File_)));
}

void THistory_Form::Open_History_Click() {
    const QString File = QFileDialog::getOpenFileName(
        this, QStringLiteral("Open History"), QFileInfo(File_).absolutePath(),
        QStringLiteral("Alarm histories (*.sqlite);;All files (*)"));
    if (!File.isEmpty())
        Show_File(QDir::toNativeSeparators(File));
}

void THistory_Form::Bring_To_Front() {
    show();
    raise();
    activateWindow();
}

THistory_Form::Period_Kind THistory_Form::Kind() const {
    return static_cast<Period_Kind>(Period_Choice_->currentIndex());
}

std::int64_t THistory_Form::Extent_Until(std::int64_t Now) const {
    return Period_.Until ? *Period_.Until : Now;
}

void THistory_Form::Load_Period() {
    const std::int64_t Now = Now_Ms();
    Period_ = {};
    Awaiting_Start_ = false;
    switch (Kind()) {
    case Period_Kind::Last_Hour:
        Period_.From = Now - Hour_Ms;
        break;
    case Period_Kind::Last_Day:
        Period_.From = Now - 24 * Hour_Ms;
        break;
    case Period_Kind::Last_Week:
        Period_.From = Now - 7 * 24 * Hour_Ms;
        break;
    case Period_Kind::All:
        Awaiting_Start_ = true;
        break;
    case Period_Kind::From_To:
        Period_.From = From_Edit_->dateTime().toMSecsSinceEpoch();
        Period_.Until =
            std::max<std::int64_t>(*Period_.From + 1000, To_Edit_->dateTime().toMSecsSinceEpoch());
        break;
    }
    Report_Shown_ = false;
    Save_Button_->setEnabled(false);
    Events_->Show_Period(Period_);
    if (Awaiting_Start_) {
        Reader_->Read_Start(Period_);
    } else {
        Extent_From_ = *Period_.From;
        Timeline_->Set_Extent(Extent_From_, Extent_Until(Now), Timeline_View::Opening::Fitted);
    }
    Reader_->Read_Report(Period_, Now);
}

void THistory_Form::Start_Read(std::optional<std::int64_t> Utc_Ms) {
    if (!Awaiting_Start_)
        return;
    Awaiting_Start_ = false;
    const std::int64_t Now = Now_Ms();
    Extent_From_ = Utc_Ms.value_or(Now - Hour_Ms);
    Timeline_->Set_Extent(Extent_From_, Now, Timeline_View::Opening::Fitted);
}

void THistory_Form::Follow_Changes() {
    const std::int64_t Now = Now_Ms();
    const Period_Kind Chosen = Kind();
    // A period back from now moves with it.
    if (Chosen == Period_Kind::Last_Hour || Chosen == Period_Kind::Last_Day ||
        Chosen == Period_Kind::Last_Week)
        Period_.From = Now - (Chosen == Period_Kind::Last_Hour  ? Hour_Ms
                              : Chosen == Period_Kind::Last_Day ? 24 * Hour_Ms
                                                                : 7 * 24 * Hour_Ms);
    if (Period_.From)
        Extent_From_ = *Period_.From;
    Events_->Fetch_Newer();
    Reader_->Read_Report(Period_, Now);
    if (!Awaiting_Start_)
        Timeline_->Update_Extent(Extent_From_, Extent_Until(Now));
}

void THistory_Form::Request_Spans(const Timeline_Request& Request) {
    Reader_->Read_Spans(Request, Now_Ms());
}

void THistory_Form::Spans_Read(int Id, const std::vector<Timeline_Span>& Spans) {
    if (Id < 0) {
        if (Id == Report_Spans_Id_)
            Guard([this, &Spans] { Save_Report(Spans); });
        return;
    }
    Timeline_->Take_Spans(Id, Spans);
}

void THistory_Form::Show_Report(const History_Report& Report) {
    Report_->Set_Report(Report);
    std::map<int, QString> Meanings;
    for (const Flag_Report& Flag : Report.Flags)
        Meanings[Flag.Flag] = QString::fromStdString(Flag.Meaning);
    Timeline_->Set_Meanings(std::move(Meanings));
    // The timeline's text alternative.
    Timeline_->setAccessibleDescription(Report_Sentences(Report));
    Show_Status(Period_Line(Report));
    // The period as shown, to start a period of one's own from.
    if (Kind() != Period_Kind::From_To) {
        From_Edit_->setDateTime(QDateTime::fromMSecsSinceEpoch(Report.From_Ms));
        To_Edit_->setDateTime(QDateTime::fromMSecsSinceEpoch(Report.Until_Ms));
    }
    Report_Shown_ = true;
    Export_Button_->setEnabled(true);
    Save_Button_->setEnabled(true);
}

void THistory_Form::Summary_Activated(const QModelIndex& Index) {
    const int Flag = Index.data(Report_Model::Flag_Role).toInt();
    if (Flag > 0 && Timeline_->Select_Flag(Flag))
        Timeline_->update();
}

void THistory_Form::Show_Status(const QString& Text) {
    Status_->setText(Text);
    Status_->setAccessibleName(Text);
}

namespace {
QString Suggested_File(const QString& Stem, const QString& Suffix) {
    return QDir::current().filePath(
        Stem + QDateTime::currentDateTime().toString(QStringLiteral("-yyyy-MM-dd")) + Suffix);
}
} // namespace

void THistory_Form::Export_Click() {
    const QString File =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export Events"),
                                     Suggested_File(QStringLiteral("alarm-events"), ".csv"),
                                     QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (File.isEmpty())
        return;
    Show_Status(QStringLiteral("Exporting to %1").arg(QDir::toNativeSeparators(File)));
    Reader_->Export_Csv(File, Period_);
}

void THistory_Form::Save_Report_Click() {
    const QString File = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save Report"), Suggested_File(QStringLiteral("alarm-report"), ".pdf"),
        QStringLiteral("PDF files (*.pdf);;All files (*)"));
    if (File.isEmpty())
        return;
    Pending_Pdf_ = File;
    const History_Report& Report = Report_->Report();
    const History_Period Whole{Report.From_Ms, Report.Until_Ms};
    Report_Spans_Id_ -= 1;
    Reader_->Read_Report_Spans(
        Report_Spans_Id_, Whole,
        std::max<std::int64_t>(1, (Report.Until_Ms - Report.From_Ms) / Report_Columns), Now_Ms());
    Show_Status(QStringLiteral("Saving the report to %1").arg(QDir::toNativeSeparators(File)));
}

void THistory_Form::Save_Report(const std::vector<Timeline_Span>& Spans) {
    Report_Document Document;
    Document.Period = Period_Choice_->currentText() + QStringLiteral(", ") +
                      Local_Time_Text(Report_->Report().From_Ms).left(16) + QStringLiteral(" to ") +
                      Local_Time_Text(Report_->Report().Until_Ms).left(16);
    Document.Controllers = Events_->Controllers();
    for (const Timeline_Span& Span : Spans) {
        const QString Name = QString::fromStdString(Span.Controller);
        if (!Document.Controllers.contains(Name))
            Document.Controllers.append(Name);
    }
    Document.Made = QDateTime::currentDateTime();
    Document.Report = Report_->Report();
    Document.Spans = Spans;
    const QString Error = Write_Report_Pdf(Pending_Pdf_, Document, Report_Page_Size());
    if (!Error.isEmpty()) {
        Show_Error_(*this, Error);
        return;
    }
    Show_Status(QStringLiteral("Report saved to %1").arg(QDir::toNativeSeparators(Pending_Pdf_)));
}
