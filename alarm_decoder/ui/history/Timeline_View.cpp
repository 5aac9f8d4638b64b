#include "Timeline_View.h"

#include "History_Text.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {
constexpr double Zoom_Step = 0.8;
constexpr double Pan_Step = 0.1;
constexpr double Shortest_View_Ms = 1000;
// A period fitted to its spans: this much of their width either side, a minute at least.
constexpr double Fit_Padding = 0.05;
constexpr double Narrowest_Fit_Ms = 60'000;

// Where the span rests on reads its controller could not answer.
void Add_Unknown(QStringList& Lines, const Timeline_Span& Span, const Timeline_Span* Here) {
    if (Span.Unknown_Ms > 0 || Here != nullptr)
        Lines.append(QStringLiteral("Unknown %1 of it: the controller could not be read")
                         .arg(Duration_Text(Span.Unknown_Ms)));
    if (Here != nullptr)
        Lines.append(QStringLiteral("Unknown here: %1 to %2")
                         .arg(Local_Time_Text(Here->Start_Ms),
                              Here->Open ? QStringLiteral("now") : Local_Time_Text(Here->End_Ms)));
}

QString Span_Text(const Timeline_Span& Span, const QString& Meaning, const Timeline_Span* Here) {
    QStringList Lines;
    if (Span.Flag == 0)
        Lines.append(QStringLiteral("%1 unreachable").arg(QString::fromStdString(Span.Controller)));
    else
        Lines.append(Meaning.isEmpty() ? Flag_Label(Span.Flag)
                                       : Flag_Label(Span.Flag) + QStringLiteral(": ") + Meaning);
    const QString From_Word = Span.Flag == 0 ? QStringLiteral("Lost") : QStringLiteral("Raised");
    const QString Until_Word = Span.Flag == 0 ? QStringLiteral("Back") : QStringLiteral("Cleared");
    if (Span.Count > 1) {
        Lines.append(QStringLiteral("%1 spans from %2 to %3; zoom in to tell them apart")
                         .arg(Span.Count)
                         .arg(Local_Time_Text(Span.Start_Ms), Local_Time_Text(Span.End_Ms)));
        Add_Unknown(Lines, Span, Here);
        return Lines.join(u'\n');
    }
    Lines.append(From_Word + u' ' + Local_Time_Text(Span.Start_Ms));
    if (Span.Open)
        Lines.append(Until_Word + QStringLiteral(" not yet"));
    else if (Span.Cleared)
        Lines.append(Until_Word + u' ' + Local_Time_Text(Span.End_Ms));
    else
        Lines.append(QStringLiteral("Active at the last read, ") + Local_Time_Text(Span.End_Ms) +
                     QStringLiteral(": the watch ended"));
    Lines.append(QStringLiteral("Duration ") + Duration_Text(Span.End_Ms - Span.Start_Ms) +
                 (Span.Open ? QStringLiteral(" so far") : QString()));
    Add_Unknown(Lines, Span, Here);
    return Lines.join(u'\n');
}

// Shown as written: a help file's meaning may hold markup characters.
QString Tooltip_Html(const QString& Text) {
    QStringList Lines = Text.split(u'\n');
    for (QString& Line : Lines)
        Line = Line.toHtmlEscaped();
    return QStringLiteral("<p style=\"white-space:pre\">") + Lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

bool Is_Zoom_Key(const QKeyEvent& Key, QKeySequence::StandardKey Standard, Qt::Key Also) {
    const bool Ctrl = Key.modifiers() & Qt::ControlModifier;
    return Key.matches(Standard) || (Ctrl && Key.key() == Also);
}
} // namespace

Timeline_View::Timeline_View(Timeline_Source& Source, QWidget* Parent)
    : QWidget(Parent), Source_(Source), Rows_Bar_(new QScrollBar(Qt::Vertical, this)) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Timeline"));
    setMinimumSize(200, 120);
    Ask_Timer_.setSingleShot(true);
    // Wheel steps and key repeats that come together make one request.
    Ask_Timer_.setInterval(20);
    connect(&Ask_Timer_, &QTimer::timeout, this, &Timeline_View::Ask_Detail);
    Rows_Bar_->hide();
    Rows_Bar_->setFocusPolicy(Qt::NoFocus);
    connect(Rows_Bar_, &QScrollBar::valueChanged, this, [this] { update(); });
}

Timeline_Geometry Timeline_View::Geometry() const {
    QRect Area = rect();
    if (!Rows_Bar_->isHidden())
        Area.setRight(Rows_Bar_->x() - 1);
    return {Area, fontMetrics(), Label_Width_Now(), View_From_, View_Until_, Rows_Bar_->value()};
}

int Timeline_View::Label_Width_Now() const {
    return Label_Width(Rows_, Name_Controllers_, fontMetrics());
}

void Timeline_View::Set_Extent(std::int64_t From_Ms, std::int64_t Until_Ms, Opening Open) {
    Fit_Pending_ = Open == Opening::Fitted;
    Extent_From_ = From_Ms;
    Extent_Until_ = std::max(Until_Ms, From_Ms + 1);
    View_From_ = static_cast<double>(Extent_From_);
    View_Until_ = static_cast<double>(Extent_Until_);
    Rows_.clear();
    Name_Controllers_ = false;
    Overview_ = {};
    Detail_ = {};
    Detail_Shown_ = Detail_Asked_;
    Detail_Request_ = {};
    Selected_Row_ = -1;
    // Asked for once the view has its width: a window just shown is laid out first.
    Overview_Pixels_ = 0;
    Overview_Asked_ = ++Next_Id_;
    Ask_Timer_.start();
    Update_Scroll_Bar();
    update();
    Q_EMIT View_Changed();
}

void Timeline_View::Update_Extent(std::int64_t From_Ms, std::int64_t Until_Ms) {
    const double Width = View_Until_ - View_From_;
    const bool Following = View_Until_ >= static_cast<double>(Extent_Until_) - Width / 100;
    const bool Whole = View_From_ <= static_cast<double>(Extent_From_) && Following;
    Extent_From_ = From_Ms;
    Extent_Until_ = std::max(Until_Ms, From_Ms + 1);
    if (Whole)
        Set_View(static_cast<double>(Extent_From_), static_cast<double>(Extent_Until_));
    else if (Following)
        Set_View(static_cast<double>(Extent_Until_) - Width, static_cast<double>(Extent_Until_));
    else
        Set_View(View_From_, View_Until_);
    // The data changed: both are read again, and shown as they are until then.
    Ask(true);
    Detail_Stale_ = true;
    Ask_Timer_.start();
}

int Timeline_View::Plot_Pixels() const { return std::max(100, Geometry().Plot().width()); }

void Timeline_View::Ask(bool Overview) {
    const int Pixels = Plot_Pixels();
    Timeline_Request Request;
    Request.Id = ++Next_Id_;
    Request.Overview = Overview;
    double Width = View_Until_ - View_From_;
    if (Overview) {
        Request.From_Ms = Extent_From_;
        Request.Until_Ms = Extent_Until_;
        Width = static_cast<double>(Extent_Until_ - Extent_From_);
        Overview_Asked_ = Request.Id;
        Overview_Pixels_ = Pixels;
    } else {
        // A view's width either side, so that a pan shows read spans at once.
        Request.From_Ms = std::max(Extent_From_, static_cast<std::int64_t>(View_From_ - Width));
        Request.Until_Ms =
            std::min(Extent_Until_, static_cast<std::int64_t>(std::ceil(View_Until_ + Width)));
        Detail_Asked_ = Request.Id;
        Detail_Stale_ = false;
    }
    Request.Resolution_Ms = std::max<std::int64_t>(1, static_cast<std::int64_t>(Width / Pixels));
    if (!Overview)
        Detail_Request_ = Request;
    Source_.Request_Spans(Request);
}

void Timeline_View::Ask_Detail() {
    const bool Whole = View_From_ <= static_cast<double>(Extent_From_) &&
                       View_Until_ >= static_cast<double>(Extent_Until_);
    if (Whole) {
        // The overview shows the whole period, as finely as the view can.
        Detail_ = {};
        Detail_Shown_ = Detail_Asked_;
        if (Overview_Pixels_ != Plot_Pixels())
            Ask(true);
        return;
    }
    const double Wanted = (View_Until_ - View_From_) / Plot_Pixels();
    const double Have = static_cast<double>(Detail_Request_.Resolution_Ms);
    const bool Covered = Detail_Asked_ > 0 &&
                         static_cast<double>(Detail_Request_.From_Ms) <= View_From_ &&
                         static_cast<double>(Detail_Request_.Until_Ms) >= View_Until_;
    if (!Detail_Stale_ && Covered && Have <= std::max(1.0, Wanted * 1.4) && Have >= Wanted * 0.7)
        return;
    Ask(false);
}

void Timeline_View::Take_Spans(int Request, std::vector<Timeline_Span> Spans) {
    Span_Layer* Layer = nullptr;
    if (Request == Overview_Asked_)
        Layer = &Overview_;
    else if (Request == Detail_Asked_)
        Layer = &Detail_;
    if (Layer == nullptr)
        return; // for a view since left
    Layer->Spans = std::move(Spans);
    Layer->Rows.clear();
    const std::size_t Rows_Before = Rows_.size();
    for (const Timeline_Span& Span : Layer->Spans)
        Layer->Rows.push_back(Row_Index(Span));
    if (Rows_.size() != Rows_Before) {
        Sort_Rows();
        Ask_Timer_.start(); // the labels may take another width
    }
    if (Layer == &Overview_) {
        Layer->Covered_From = static_cast<double>(Extent_From_);
        Layer->Covered_Until = static_cast<double>(Extent_Until_);
        Overview_Shown_ = Request;
        Fit_To(Layer->Spans);
    } else {
        Layer->Covered_From = static_cast<double>(Detail_Request_.From_Ms);
        Layer->Covered_Until = static_cast<double>(Detail_Request_.Until_Ms);
        Detail_Shown_ = Request;
    }
    Update_Scroll_Bar();
    update();
}

int Timeline_View::Row_Index(const Timeline_Span& Span) {
    const QString Controller = QString::fromStdString(Span.Controller);
    for (std::size_t Row = 0; Row < Rows_.size(); ++Row)
        if (Rows_[Row].Flag == Span.Flag && Rows_[Row].Controller == Controller)
            return static_cast<int>(Row);
    Rows_.push_back({Controller, Span.Flag});
    return static_cast<int>(Rows_.size() - 1);
}

void Timeline_View::Sort_Rows() {
    const std::vector<Timeline_Row> Before = Rows_;
    const std::optional<Timeline_Row> Selected =
        Selected_Row_ >= 0 ? std::optional(Before[static_cast<std::size_t>(Selected_Row_)])
                           : std::nullopt;
    std::sort(Rows_.begin(), Rows_.end(), [](const Timeline_Row& A, const Timeline_Row& B) {
        return A.Flag != B.Flag ? A.Flag < B.Flag : A.Controller < B.Controller;
    });
    std::vector<int> New_Index(Before.size());
    for (std::size_t Old = 0; Old < Before.size(); ++Old)
        New_Index[Old] =
            static_cast<int>(std::find(Rows_.begin(), Rows_.end(), Before[Old]) - Rows_.begin());
    for (Span_Layer* Layer : {&Overview_, &Detail_})
        for (int& Row : Layer->Rows)
            Row = New_Index[static_cast<std::size_t>(Row)];
    Selected_Row_ =
        Selected
            ? static_cast<int>(std::find(Rows_.begin(), Rows_.end(), *Selected) - Rows_.begin())
            : -1;
    Name_Controllers_ = std::any_of(Rows_.begin(), Rows_.end(), [this](const Timeline_Row& Row) {
        return Row.Controller != Rows_.front().Controller;
    });
}

void Timeline_View::Set_Meanings(std::map<int, QString> Meanings) {
    Meanings_ = std::move(Meanings);
}

bool Timeline_View::Select_Flag(int Flag) {
    for (std::size_t Row = 0; Row < Rows_.size(); ++Row)
        if (Rows_[Row].Flag == Flag) {
            Select_Row(static_cast<int>(Row));
            return true;
        }
    return false;
}

int Timeline_View::Selected_Flag() const {
    return Selected_Row_ < 0 ? -1 : Rows_[static_cast<std::size_t>(Selected_Row_)].Flag;
}

void Timeline_View::Select_Row(int Row) {
    if (Rows_.empty())
        return;
    Selected_Row_ = std::clamp(Row, 0, static_cast<int>(Rows_.size()) - 1);
    const int Visible = Geometry().Visible_Rows();
    if (Selected_Row_ < Rows_Bar_->value())
        Rows_Bar_->setValue(Selected_Row_);
    else if (Selected_Row_ >= Rows_Bar_->value() + Visible)
        Rows_Bar_->setValue(Selected_Row_ - Visible + 1);
    update();
}

void Timeline_View::Update_Scroll_Bar() {
    const Timeline_Geometry G(rect(), fontMetrics(), 0, 0, 1);
    const int Visible = G.Visible_Rows();
    const int Hidden_Rows = static_cast<int>(Rows_.size()) - Visible;
    const int Width = Rows_Bar_->sizeHint().width();
    Rows_Bar_->setGeometry(width() - Width, G.Plot().top(), Width, G.Plot().height());
    Rows_Bar_->setRange(0, std::max(0, Hidden_Rows));
    Rows_Bar_->setPageStep(Visible);
    Rows_Bar_->setVisible(Hidden_Rows > 0);
}

void Timeline_View::resizeEvent(QResizeEvent* Event) {
    Update_Scroll_Bar();
    Ask_Timer_.start();
    QWidget::resizeEvent(Event);
}

void Timeline_View::Set_View(double From, double Until) {
    const double Extent = static_cast<double>(Extent_Until_ - Extent_From_);
    double Width = std::clamp(Until - From, std::min(Shortest_View_Ms, Extent), Extent);
    From = std::clamp(From, static_cast<double>(Extent_From_),
                      static_cast<double>(Extent_Until_) - Width);
    if (From == View_From_ && From + Width == View_Until_)
        return;
    View_From_ = From;
    View_Until_ = From + Width;
    update();
    Ask_Timer_.start();
    Q_EMIT View_Changed();
}

void Timeline_View::Fit_To(const std::vector<Timeline_Span>& Spans) {
    // A history without events yet is fitted once a watch writes some.
    if (!Fit_Pending_ || Spans.empty())
        return;
    Fit_Pending_ = false;
    double First = static_cast<double>(Spans.front().Start_Ms);
    double Last = static_cast<double>(Spans.front().End_Ms);
    for (const Timeline_Span& Span : Spans) {
        First = std::min(First, static_cast<double>(Span.Start_Ms));
        Last = std::max(Last, static_cast<double>(Span.End_Ms));
    }
    const double Width = std::max(Narrowest_Fit_Ms, (Last - First) * (1 + 2 * Fit_Padding));
    const double Middle = (First + Last) / 2;
    Set_View(Middle - Width / 2, Middle + Width / 2);
}

void Timeline_View::Zoom(double Factor, std::optional<QPoint> Around) {
    const Timeline_Geometry G = Geometry();
    const QRect Plot = G.Plot();
    const double X = Around && Plot.contains(*Around) ? Around->x() : Plot.center().x();
    const double At = G.Time_At(X);
    const double Width = (View_Until_ - View_From_) * Factor;
    const double From = At - (X - Plot.left()) / std::max(1, Plot.width()) * Width;
    Set_View(From, From + Width);
}

void Timeline_View::Pan(double Fraction) {
    const double Shift = (View_Until_ - View_From_) * Fraction;
    Set_View(View_From_ + Shift, View_Until_ + Shift);
}

void Timeline_View::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    Painter.fillRect(rect(), palette().color(QPalette::Window));
    if (Rows_.empty()) {
        Painter.drawText(rect(), Qt::AlignCenter,
                         Overview_Shown_ > 0 && !Waiting()
                             ? QStringLiteral("No flag was active in this period.")
                             : QString());
        return;
    }
    const Span_Layer* Layers[] = {&Overview_, &Detail_};
    const Timeline_Content Content{&Rows_, Name_Controllers_, Layers, Selected_Row_};
    Draw_Timeline(Painter, Geometry(), Content, palette());
    if (hasFocus()) {
        Painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        Painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void Timeline_View::wheelEvent(QWheelEvent* Event) {
    Fit_Pending_ = false;
    const QPoint Delta = Event->angleDelta();
    if (Delta.x() != 0 || (Event->modifiers() & Qt::ShiftModifier)) {
        const int Steps = Delta.x() != 0 ? Delta.x() : Delta.y();
        Pan(-Pan_Step * Steps / 120.0);
    } else {
        Zoom(std::pow(Zoom_Step, Delta.y() / 120.0), Event->position().toPoint());
    }
    Event->accept();
}

void Timeline_View::keyPressEvent(QKeyEvent* Event) {
    const double Width = View_Until_ - View_From_;
    if (Is_Zoom_Key(*Event, QKeySequence::ZoomIn, Qt::Key_Equal))
        Zoom(Zoom_Step, Pointer_);
    else if (Is_Zoom_Key(*Event, QKeySequence::ZoomOut, Qt::Key_Minus))
        Zoom(1 / Zoom_Step, Pointer_);
    else if (Event->key() == Qt::Key_0 && (Event->modifiers() & Qt::ControlModifier))
        Set_View(static_cast<double>(Extent_From_), static_cast<double>(Extent_Until_));
    else if (Event->key() == Qt::Key_Left)
        Pan(-Pan_Step);
    else if (Event->key() == Qt::Key_Right)
        Pan(Pan_Step);
    else if (Event->key() == Qt::Key_Home)
        Set_View(static_cast<double>(Extent_From_), static_cast<double>(Extent_From_) + Width);
    else if (Event->key() == Qt::Key_End)
        Set_View(static_cast<double>(Extent_Until_) - Width, static_cast<double>(Extent_Until_));
    else if (Event->key() == Qt::Key_Up)
        Select_Row(Selected_Row_ - 1);
    else if (Event->key() == Qt::Key_Down)
        Select_Row(Selected_Row_ + 1);
    else
        return QWidget::keyPressEvent(Event);
    Fit_Pending_ = false;
    Event->accept();
}

void Timeline_View::mousePressEvent(QMouseEvent* Event) {
    const Timeline_Geometry G = Geometry();
    const QPoint At = Event->position().toPoint();
    if (Event->button() != Qt::LeftButton || !G.Plot().contains(At))
        return QWidget::mousePressEvent(Event);
    const int Row = G.Row_At(At.y());
    if (Row >= 0 && Row < static_cast<int>(Rows_.size()))
        Select_Row(Row);
    Fit_Pending_ = false;
    Drag_From_ = At;
    Drag_View_From_ = View_From_;
    setCursor(Qt::ClosedHandCursor);
}

void Timeline_View::mouseMoveEvent(QMouseEvent* Event) {
    Pointer_ = Event->position().toPoint();
    if (!Drag_From_ || !(Event->buttons() & Qt::LeftButton))
        return QWidget::mouseMoveEvent(Event);
    const Timeline_Geometry G = Geometry();
    const double Width = View_Until_ - View_From_;
    const double From =
        Drag_View_From_ - (Pointer_->x() - Drag_From_->x()) * Width / std::max(1, G.Plot().width());
    Set_View(From, From + Width);
}

void Timeline_View::mouseReleaseEvent(QMouseEvent* Event) {
    if (Drag_From_ && Event->button() == Qt::LeftButton) {
        Drag_From_.reset();
        unsetCursor();
    }
    QWidget::mouseReleaseEvent(Event);
}

void Timeline_View::leaveEvent(QEvent* Event) {
    Pointer_.reset();
    QWidget::leaveEvent(Event);
}

QPoint Timeline_View::Point_At(double Ms, int Row) const {
    const Timeline_Geometry G = Geometry();
    return {static_cast<int>(std::lround(G.X_Of(Ms))), G.Row_Rect(Row).center().y()};
}

QString Timeline_View::Tooltip_At(QPoint Position) const {
    const Timeline_Geometry G = Geometry();
    const int Row = G.Row_At(Position.y());
    if (!G.Plot().contains(Position) || Row < 0 || Row >= static_cast<int>(Rows_.size()))
        return {};
    const double At = G.Time_At(Position.x());
    const Span_Layer& Layer =
        At >= Detail_.Covered_From && At < Detail_.Covered_Until ? Detail_ : Overview_;
    const Timeline_Span* Best = nullptr;
    const Timeline_Span* Unknown_Here = nullptr;
    double Best_Distance = 3; // pixels: a bar of one pixel is still easy to point at
    for (std::size_t I = 0; I < Layer.Spans.size(); ++I) {
        if (Layer.Rows[I] != Row)
            continue;
        const Timeline_Span& Span = Layer.Spans[I];
        const double X1 = G.X_Of(static_cast<double>(Span.Start_Ms));
        const double X2 = std::max(X1 + 1, G.X_Of(static_cast<double>(Span.End_Ms)));
        const double Distance = Position.x() < X1   ? X1 - Position.x()
                                : Position.x() > X2 ? Position.x() - X2
                                                    : 0;
        if (Span.What == Timeline_Span::Kind::Unknown) {
            if (Distance == 0)
                Unknown_Here = &Span;
        } else if (Distance < Best_Distance) {
            Best_Distance = Distance;
            Best = &Span;
        }
    }
    if (Best == nullptr)
        return {};
    const auto Meaning = Meanings_.find(Best->Flag);
    return Span_Text(*Best, Meaning == Meanings_.end() ? QString() : Meaning->second, Unknown_Here);
}

bool Timeline_View::event(QEvent* Event) {
    if (Event->type() != QEvent::ToolTip)
        return QWidget::event(Event);
    const auto* Help = static_cast<QHelpEvent*>(Event);
    const QString Text = Tooltip_At(Help->pos());
    if (Text.isEmpty()) {
        QToolTip::hideText();
        Event->ignore();
    } else {
        QToolTip::showText(Help->globalPos(), Tooltip_Html(Text), this);
    }
    return true;
}
