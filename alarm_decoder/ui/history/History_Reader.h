#pragma once

#include "History_Query.h"
#include "Timeline_View.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The history file, read on threads of their own so that no query holds up the window. The
// file is opened when it is there (a watch may make it later) and watched for commits from
// any process. Requests run in the order made, except that a request is skipped where a newer
// one of its kind makes it needless; each answer comes as a signal on the window's thread.
class History_Reader : public QObject {
    Q_OBJECT

public:
    explicit History_Reader(QString Path, int Poll_Ms = 250);
    ~History_Reader() override;
    const QString& Path() const { return Path_; }

    void Read_Report(const History_Period& Period, std::int64_t Now_Ms);
    void Read_Spans(const Timeline_Request& Request, std::int64_t Now_Ms);
    // The spans of a saved report: never skipped.
    void Read_Report_Spans(int Id, const History_Period& Period, std::int64_t Resolution_Ms,
                           std::int64_t Now_Ms);
    // The period's first event's time, to start the timeline of an open period.
    void Read_Start(const History_Period& Period);
    void Read_Events(int Id, const History_Period& Period, std::size_t Limit, std::int64_t After_Id,
                     bool Newest_First);
    // The period's events as CSV, oldest first, into File (replaced only once complete).
    void Export_Csv(const QString& File, const History_Period& Period);

Q_SIGNALS:
    void Opened();
    // The file cannot be read (yet): missing, not an alarm history, or failing.
    void Failed(const QString& Message);
    // Another commit reached the file.
    void Changed();
    void Report_Read(const History_Report& Report);
    void Spans_Read(int Id, const std::vector<Timeline_Span>& Spans);
    void Start_Read(std::optional<std::int64_t> Utc_Ms);
    void Events_Read(int Id, const std::vector<History_Event>& Events);
    // Error is empty where the file was written.
    void Exported(const QString& File, std::int64_t Events, const QString& Error);

private:
    class Worker;
    // A thread with its own connection: the view's spans and pages never wait for a report
    // or an export.
    struct Lane {
        QThread Thread;
        Worker* Work = nullptr;
    };
    void Start_Lane(Lane& Lane, const char* Name, int Poll_Ms);
    template <class Job> void Run(Lane& On, Job&& Work);
    void Tell(std::function<void()> Answer);

    QString Path_;
    Lane View_;
    Lane Reports_;
    std::atomic<int> Latest_Report_{0};
    std::atomic<int> Latest_Overview_{0};
    std::atomic<int> Latest_Detail_{0};
    int Report_Count_ = 0;
};
