#include "Timeline_Drawing.h"

#include "History_Text.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr std::int64_t Second = 1000, Minute = 60 * Second, Hour = 60 * Minute, Day = 24 * Hour;
constexpr std::array<std::int64_t, 26> Tick_Steps{
    100,         200,         500,      Second,     2 * Second, 5 * Second,  10 * Second,
    15 * Second, 30 * Second, Minute,   2 * Minute, 5 * Minute, 10 * Minute, 15 * Minute,
    30 * Minute, Hour,        2 * Hour, 3 * Hour,   6 * Hour,   12 * Hour,   Day,
    2 * Day,     7 * Day,     14 * Day, 28 * Day,   91 * Day};

const QColor Active_Colour(196, 32, 32);
const QColor Unreachable_Colour(90, 90, 90);

QString Tick_Text(const QDateTime& When, std::int64_t Step) {
    if (Step < Second)
        return When.toString(QStringLiteral("HH:mm:ss.zzz"));
    if (Step < Minute)
        return When.toString(QStringLiteral("HH:mm:ss"));
    if (Step < Day)
        return When.toString(QStringLiteral("HH:mm"));
    return When.toString(QStringLiteral("ddd"));
}

} // namespace

std::optional<int> Label_Left(int Tick_X, int Width, int Previous_End, int Right_Edge) {
    constexpr int Gap = 3;
    const int Left = std::min(Tick_X + Gap, Right_Edge + 1 - Width);
    if (Left < Previous_End + Gap || Left < Tick_X - Width)
        return std::nullopt;
    return Left;
}

namespace {
// Ticks on local time: whole minutes, hours or days of this machine's clock.
void Draw_Axis(QPainter& Painter, const Timeline_Geometry& G, const QPalette& Palette) {
    const QFontMetrics Metrics = Painter.fontMetrics();
    const QRect Plot = G.Plot();
    const double Span_Ms = G.Until_Ms() - G.From_Ms();
    if (Span_Ms <= 0 || Plot.width() <= 0)
        return;
    const double Label_Room = Metrics.horizontalAdvance(QStringLiteral("00:00:00.000")) * 1.3;
    std::int64_t Step = Tick_Steps.back();
    for (std::int64_t Candidate : Tick_Steps)
        if (static_cast<double>(Candidate) / Span_Ms * Plot.width() >= Label_Room) {
            Step = Candidate;
            break;
        }
    const auto From = static_cast<std::int64_t>(std::floor(G.From_Ms()));
    const std::int64_t Offset =
        static_cast<std::int64_t>(QDateTime::fromMSecsSinceEpoch(From).offsetFromUtc()) * Second;
    std::int64_t Tick = (From + Offset) / Step * Step - Offset;
    const int Line = Metrics.height();
    const int Top = Plot.top() - G.Axis_Height();
    QString Last_Date;
    int Date_End = Plot.left();
    int Time_End = Plot.left();
    Painter.setPen(Palette.color(QPalette::WindowText));
    for (; static_cast<double>(Tick) <= G.Until_Ms(); Tick += Step) {
        if (static_cast<double>(Tick) < G.From_Ms())
            continue;
        const int X = static_cast<int>(std::lround(G.X_Of(static_cast<double>(Tick))));
        const QDateTime When = QDateTime::fromMSecsSinceEpoch(Tick);
        Painter.setPen(Palette.color(QPalette::Mid));
        Painter.drawLine(X, Plot.top() - 3, X, Plot.bottom());
        Painter.setPen(Palette.color(QPalette::WindowText));
        const QString Date = When.toString(QStringLiteral("yyyy-MM-dd"));
        if (Date != Last_Date) {
            if (const auto Left =
                    Label_Left(X, Metrics.horizontalAdvance(Date), Date_End, G.Area().right())) {
                Painter.drawText(*Left, Top + Metrics.ascent() + 1, Date);
                Date_End = *Left + Metrics.horizontalAdvance(Date);
                Last_Date = Date;
            }
        }
        const QString Text = Tick_Text(When, Step);
        if (const auto Left =
                Label_Left(X, Metrics.horizontalAdvance(Text), Time_End, G.Area().right())) {
            Painter.drawText(*Left, Top + Line + Metrics.ascent() + 1, Text);
            Time_End = *Left + Metrics.horizontalAdvance(Text);
        }
    }
}

void Draw_Layer(QPainter& Painter, const Timeline_Geometry& G, const Span_Layer& Layer) {
    const QRect Plot = G.Plot();
    const int Pad = std::max(2, G.Row_Height() / 6);
    for (std::size_t I = 0; I < Layer.Spans.size(); ++I) {
        const Timeline_Span& Span = Layer.Spans[I];
        if (static_cast<double>(Span.End_Ms) < G.From_Ms() ||
            static_cast<double>(Span.Start_Ms) > G.Until_Ms())
            continue;
        const QRect Row = G.Row_Rect(Layer.Rows[I]);
        if (!Row.intersects(Plot))
            continue;
        const double X1 = std::max(G.X_Of(static_cast<double>(Span.Start_Ms)), Plot.left() - 1.0);
        const double X2 = std::min(G.X_Of(static_cast<double>(Span.End_Ms)), Plot.right() + 1.0);
        // The shortest span still shows: one pixel at least.
        const QRectF Bar(X1, Row.top() + Pad, std::max(1.0, X2 - X1), Row.height() - 2 * Pad);
        if (Span.Flag == 0) {
            // The controller unreachable: hatched across every row, solid in its own.
            Painter.fillRect(QRectF(Bar.left(), Plot.top(), Bar.width(), Plot.height()),
                             QBrush(QColor(90, 90, 90, 110), Qt::BDiagPattern));
            Painter.fillRect(Bar, Unreachable_Colour);
        } else if (Span.What == Timeline_Span::Kind::Unknown) {
            // Over the flag's bar, whose red it replaces: nobody saw it active then.
            Painter.fillRect(Bar, Unreachable_Colour);
        } else {
            Painter.fillRect(Bar, Active_Colour);
        }
    }
}
} // namespace

Timeline_Geometry::Timeline_Geometry(const QRect& Area, const QFontMetrics& Metrics,
                                     int Label_Width, double From_Ms, double Until_Ms,
                                     int First_Row)
    : Area_(Area), Row_Height_(Metrics.height() * 3 / 2), Axis_Height_(Metrics.height() * 2 + 6),
      From_(From_Ms), Until_(Until_Ms), First_Row_(First_Row) {
    Plot_ = Area.adjusted(Label_Width, Axis_Height_, 0, 0);
}

double Timeline_Geometry::X_Of(double Ms) const {
    const double Span = Until_ - From_;
    return Span <= 0 ? Plot_.left() : Plot_.left() + (Ms - From_) / Span * Plot_.width();
}

double Timeline_Geometry::Time_At(double X) const {
    if (Plot_.width() <= 0)
        return From_;
    return From_ + (X - Plot_.left()) / Plot_.width() * (Until_ - From_);
}

int Timeline_Geometry::Row_At(int Y) const {
    if (Y < Plot_.top() || Y > Plot_.bottom())
        return -1;
    return First_Row_ + (Y - Plot_.top()) / Row_Height_;
}

QRect Timeline_Geometry::Row_Rect(int Row) const {
    return {Plot_.left(), Plot_.top() + (Row - First_Row_) * Row_Height_, Plot_.width(),
            Row_Height_};
}

QRect Timeline_Geometry::Label_Rect(int Row) const {
    const QRect Band = Row_Rect(Row);
    return {Area_.left(), Band.top(), Plot_.left() - Area_.left(), Band.height()};
}

int Timeline_Geometry::Visible_Rows() const { return std::max(1, Plot_.height() / Row_Height_); }

QString Row_Label(const Timeline_Row& Row, bool Name_Controllers) {
    const QString Flag = Row.Flag == 0 ? QStringLiteral("unreachable") : Flag_Label(Row.Flag);
    return Name_Controllers ? Row.Controller + u' ' + Flag : Flag;
}

int Label_Width(const std::vector<Timeline_Row>& Rows, bool Name_Controllers,
                const QFontMetrics& Metrics) {
    // As wide as the controller's row from the start, so that the plot rarely moves.
    int Width = Metrics.horizontalAdvance(QStringLiteral("unreachable"));
    for (const Timeline_Row& Row : Rows)
        Width = std::max(Width, Metrics.horizontalAdvance(Row_Label(Row, Name_Controllers)));
    return Width + Metrics.height();
}

void Draw_Timeline(QPainter& Painter, const Timeline_Geometry& G, const Timeline_Content& Content,
                   const QPalette& Palette) {
    const QRect Plot = G.Plot();
    const QFontMetrics Metrics = Painter.fontMetrics();
    Painter.fillRect(Plot, Palette.color(QPalette::Base));
    const auto& Rows = *Content.Rows;
    for (int Row = 0; Row < static_cast<int>(Rows.size()); ++Row) {
        const QRect Band = G.Row_Rect(Row);
        if (Band.bottom() < Plot.top() || Band.top() > Plot.bottom())
            continue;
        const QRect Label = G.Label_Rect(Row);
        if (Row == Content.Selected_Row) {
            Painter.fillRect(Band.united(Label), Palette.color(QPalette::Highlight).lighter(170));
        } else if (Row % 2 == 1) {
            Painter.fillRect(Band, Palette.color(QPalette::AlternateBase));
        }
        Painter.setPen(Palette.color(QPalette::WindowText));
        Painter.drawText(Label.adjusted(0, 0, -Metrics.height() / 2, 0),
                         Qt::AlignRight | Qt::AlignVCenter,
                         Row_Label(Rows[static_cast<std::size_t>(Row)], Content.Name_Controllers));
    }
    Draw_Axis(Painter, G, Palette);
    // Each layer where none after it was read.
    for (std::size_t I = 0; I < Content.Layers.size(); ++I) {
        QRegion Where(Plot);
        for (std::size_t Later = I + 1; Later < Content.Layers.size(); ++Later) {
            const Span_Layer& Over = *Content.Layers[Later];
            // Zoomed far in, a layer's ends lie far outside the plot, beyond what an int holds.
            const auto Clamped = [&Plot](double X) {
                return std::clamp(X, Plot.left() - 1.0, Plot.right() + 2.0);
            };
            const int X1 = static_cast<int>(std::floor(Clamped(G.X_Of(Over.Covered_From))));
            const int X2 = static_cast<int>(std::ceil(Clamped(G.X_Of(Over.Covered_Until))));
            Where -= QRegion(X1, Plot.top(), std::max(0, X2 - X1), Plot.height());
        }
        Painter.save();
        Painter.setClipRegion(Where);
        Draw_Layer(Painter, G, *Content.Layers[I]);
        Painter.restore();
    }
    Painter.setPen(Palette.color(QPalette::Mid));
    Painter.drawRect(Plot.adjusted(0, 0, -1, -1));
}
