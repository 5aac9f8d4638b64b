#pragma once

#include "History_Query.h"
#include "Timeline_View.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class Event_Model;
class History_Reader;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class Report_Model;

// The Alarm History window: a period of the history file as a timeline, a report of the
// flags raised (the timeline's text alternative) and the events, newest first. It follows
// every commit to the file, whichever process makes it, and exports the events as CSV and
// the report as a PDF.
class THistory_Form : public QWidget, private Timeline_Source {
    Q_OBJECT

public:
    // Shows a message in a modal box over the window.
    using Error_Box = std::function<void(QWidget& Parent, const QString& Message)>;

    enum class Period_Kind { Last_Hour, Last_Day, Last_Week, All, From_To };

    THistory_Form(QWidget& Owner, const QString& History_File, Error_Box Show_Error);
    ~THistory_Form() override;

    void Bring_To_Front();
    const QString& History_File() const { return File_; }
    // Shows another history file, read only, as Open History... does.
    void Show_File(const QString& History_File);
    // The period as last read, in UTC milliseconds.
    const History_Period& Period() const { return Period_; }

private:
    void Connect_Reader();
    void Open_History_Click();
    void Request_Spans(const Timeline_Request& Request) override;
    void Load_Period();
    void Follow_Changes();
    void Show_Report(const History_Report& Report);
    void Spans_Read(int Id, const std::vector<Timeline_Span>& Spans);
    void Start_Read(std::optional<std::int64_t> Utc_Ms);
    void Summary_Activated(const QModelIndex& Index);
    void Export_Click();
    void Save_Report_Click();
    void Save_Report(const std::vector<Timeline_Span>& Spans);
    void Show_Status(const QString& Text);
    Period_Kind Kind() const;
    std::int64_t Extent_Until(std::int64_t Now_Ms) const;
    template <class Handler> void Guard(Handler&& Run) noexcept;

    QString File_;
    Error_Box Show_Error_;
    std::unique_ptr<History_Reader> Reader_;
    Report_Model* Report_;
    Event_Model* Events_;
    QSortFilterProxyModel* Sorted_Report_;
    QComboBox* Period_Choice_;
    QDateTimeEdit* From_Edit_;
    QDateTimeEdit* To_Edit_;
    QPushButton* Open_Button_;
    QPushButton* Export_Button_;
    QPushButton* Save_Button_;
    QLabel* Status_;
    Timeline_View* Timeline_;
    QTableView* Summary_Table_;
    QTableView* Events_Table_;
    History_Period Period_;
    std::int64_t Extent_From_ = 0;
    bool Awaiting_Start_ = false;
    bool Report_Shown_ = false;
    int Report_Spans_Id_ = 0;
    QString Pending_Pdf_;
    QTimer Follow_Timer_;
};
