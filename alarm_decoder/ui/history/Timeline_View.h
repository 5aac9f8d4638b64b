#pragma once

#include "Timeline_Drawing.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class QScrollBar;

// What the timeline asks for: the spans of a time range, merged to a resolution.
struct Timeline_Request {
    int Id = 0;
    // The overview of the whole period, or the detail of the view: a newer request of the
    // same kind makes an older one needless.
    bool Overview = false;
    std::int64_t From_Ms = 0;
    std::int64_t Until_Ms = 0;
    std::int64_t Resolution_Ms = 1;
};

// Where the timeline gets its spans. The answer may come later, through
// Timeline_View::Take_Spans with the request's Id.
class Timeline_Source {
public:
    virtual ~Timeline_Source() = default;
    virtual void Request_Spans(const Timeline_Request& Request) = 0;
};

// The timeline: a row per flag, a bar for each span it was active, local times across.
// The wheel and Ctrl+Plus/Minus zoom around the pointer, dragging and the arrow keys pan.
// A step repaints at once with the spans it has, scaled; the spans for the new view are asked
// for meanwhile and replace them when they come.
class Timeline_View : public QWidget {
    Q_OBJECT

public:
    explicit Timeline_View(Timeline_Source& Source, QWidget* Parent = nullptr);

    // How a new period opens: all of it, or fitted to its spans once they are read (padded,
    // a minute at least), so that a short watch in a long period shows bars one can read.
    enum class Opening { Whole, Fitted };
    // A new period: the view shows it as Open says, the rows start afresh.
    void Set_Extent(std::int64_t From_Ms, std::int64_t Until_Ms, Opening Open = Opening::Whole);
    // The period grew (a watch goes on): the view stays, or keeps following the end where it
    // showed it; the spans are asked for again.
    void Update_Extent(std::int64_t From_Ms, std::int64_t Until_Ms);
    void Take_Spans(int Request, std::vector<Timeline_Span> Spans);
    // The meanings the tooltips give, by flag.
    void Set_Meanings(std::map<int, QString> Meanings);

    // Selects the flag's row and scrolls it into view; false where the flag has none.
    bool Select_Flag(int Flag);
    int Selected_Flag() const;
    const std::vector<Timeline_Row>& Rows() const { return Rows_; }

    double View_From() const { return View_From_; }
    double View_Until() const { return View_Until_; }
    // The point in this widget where Ms falls on the Row's bar line.
    QPoint Point_At(double Ms, int Row) const;
    // The tooltip's text at Position, "" where no bar is.
    QString Tooltip_At(QPoint Position) const;
    Timeline_Geometry Geometry() const;
    // Until the spans for the view as it is now have come.
    bool Waiting() const {
        return Ask_Timer_.isActive() || Overview_Asked_ != Overview_Shown_ ||
               Detail_Asked_ != Detail_Shown_;
    }

Q_SIGNALS:
    void View_Changed();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool event(QEvent* Event) override;

private:
    void Zoom(double Factor, std::optional<QPoint> Around);
    void Pan(double Fraction);
    void Set_View(double From, double Until);
    void Fit_To(const std::vector<Timeline_Span>& Spans);
    void Ask_Detail();
    void Ask(bool Overview);
    int Plot_Pixels() const;
    int Row_Index(const Timeline_Span& Span);
    void Sort_Rows();
    void Select_Row(int Row);
    void Update_Scroll_Bar();
    int Label_Width_Now() const;

    Timeline_Source& Source_;
    std::int64_t Extent_From_ = 0;
    std::int64_t Extent_Until_ = 0;
    double View_From_ = 0;
    double View_Until_ = 0;
    std::vector<Timeline_Row> Rows_;
    bool Name_Controllers_ = false;
    Span_Layer Overview_;
    Span_Layer Detail_;
    std::map<int, QString> Meanings_;
    int Selected_Row_ = -1;
    int Next_Id_ = 0;
    int Overview_Asked_ = 0;
    int Overview_Shown_ = 0;
    int Overview_Pixels_ = 0;
    int Detail_Asked_ = 0;
    int Detail_Shown_ = 0;
    Timeline_Request Detail_Request_;
    bool Detail_Stale_ = false;
    // Until spans are read for the period or the user moves the view.
    bool Fit_Pending_ = false;
    QTimer Ask_Timer_;
    std::optional<QPoint> Pointer_;
    std::optional<QPoint> Drag_From_;
    double Drag_View_From_ = 0;
    QScrollBar* Rows_Bar_;
};
