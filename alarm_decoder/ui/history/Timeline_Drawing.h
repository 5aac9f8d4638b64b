#pragma once

#include "History_Query.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QFontMetrics;
class QPainter;
class QPalette;

// One row of the timeline: a flag of a controller, or (Flag 0) the controller unreachable.
struct Timeline_Row {
    QString Controller;
    int Flag = 0;
    friend bool operator==(const Timeline_Row&, const Timeline_Row&) = default;
};

// Where things go in a timeline drawn into Area: the row labels on the left, the axis on top,
// the rows below it from First_Row on, and times across the plot's width.
class Timeline_Geometry {
public:
    Timeline_Geometry(const QRect& Area, const QFontMetrics& Metrics, int Label_Width,
                      double From_Ms, double Until_Ms, int First_Row = 0);

    QRect Area() const { return Area_; }
    QRect Plot() const { return Plot_; }
    int Row_Height() const { return Row_Height_; }
    int Axis_Height() const { return Axis_Height_; }
    double From_Ms() const { return From_; }
    double Until_Ms() const { return Until_; }
    double X_Of(double Ms) const;
    double Time_At(double X) const;
    // -1 above the rows or left of the plot's bottom.
    int Row_At(int Y) const;
    QRect Row_Rect(int Row) const;
    // The row's label, left of the plot.
    QRect Label_Rect(int Row) const;
    // How many rows fit below the axis.
    int Visible_Rows() const;

private:
    QRect Area_;
    QRect Plot_;
    int Row_Height_;
    int Axis_Height_;
    double From_;
    double Until_;
    int First_Row_;
};

// The rows' labels: "E003", the controller's name before it where Name_Controllers,
// "unreachable" for Flag 0.
QString Row_Label(const Timeline_Row& Row, bool Name_Controllers);

// The width that fits every label.
int Label_Width(const std::vector<Timeline_Row>& Rows, bool Name_Controllers,
                const QFontMetrics& Metrics);

// Where an axis label Width wide goes for the tick at Tick_X: just right of it, or moved left
// to end at Right_Edge (the area's last column) rather than be cut there; none where it would
// then touch the label before it, ending at Previous_End, or no longer reach its tick.
std::optional<int> Label_Left(int Tick_X, int Width, int Previous_End, int Right_Edge);

// A layer of spans, each with the index of its row; Covered the time range they were read for
// (other layers show outside it).
struct Span_Layer {
    std::vector<Timeline_Span> Spans;
    std::vector<int> Rows;
    double Covered_From = 0;
    double Covered_Until = 0;
};

struct Timeline_Content {
    const std::vector<Timeline_Row>* Rows = nullptr;
    bool Name_Controllers = false;
    // Drawn in order, each outside the ranges of those after it: an overview of the whole
    // period, then the detail for the view.
    std::span<const Span_Layer* const> Layers;
    int Selected_Row = -1;
};

void Draw_Timeline(QPainter& Painter, const Timeline_Geometry& Geometry,
                   const Timeline_Content& Content, const QPalette& Palette);
