/*
 * Runs history queries on two threads, each with a Worker and its own connection to the file. A
 * request goes through Run, which queues the job on a lane's Worker; the result comes back through
 * Tell, which queues the signal on the reader's own thread. The view lane also polls the file,
 * while the reports lane opens it on first need. The Latest_ counters are written by the caller
 * and read by the jobs, so they are atomic.
 */
#include "History_Reader.h"

#include "History_Csv.h"

#include <QSaveFile>
#include <QTimer>

#include <exception>

namespace {
constexpr std::size_t Export_Page = 4096;
} // namespace

// Lives on a lane's thread, with that lane's connection to the file. The one that polls tells
// the window when the file opens, fails or changes; the other opens it when asked.
class History_Reader::Worker : public QObject {
public:
    Worker(History_Reader& Reader, int Poll_Ms) : Reader_(Reader), Poll_Ms_(Poll_Ms) {}

    // Has to run on the lane's thread, because a QTimer can only be started on the thread it
    // belongs to.
    void Start() {
        if (Poll_Ms_ <= 0)
            return;
        Poll_ = new QTimer(this);
        connect(Poll_, &QTimer::timeout, this, &Worker::Poll);
        Poll_->start(Poll_Ms_);
        // The first poll is made at once, so that opening the file does not wait for an interval.
        Poll();
    }

    const History_Query* Query() {
        // The polling lane gets null until Poll has opened the file, so Opened is queued ahead of
        // any answer from that lane.
        if (!Query_ && Poll_Ms_ <= 0) {
            std::string Ignored; // the polling lane reports it
            Query_ = History_Query::Open(Reader_.Path_.toStdString(), Ignored);
        }
        return Query_ ? &*Query_ : nullptr;
    }

    void Poll() {
        try {
            if (!Query_) {
                Open();
                return;
            }
            const std::int64_t Version = Query_->Data_Version();
            // Only a difference counts, so several commits between two polls give one Changed.
            if (Version != Version_) {
                Version_ = Version;
                Reader_.Tell([R = &Reader_] { Q_EMIT R->Changed(); });
            }
        } catch (const std::exception& Error) {
            Fail(QString::fromUtf8(Error.what()));
        }
    }

    void Fail(const QString& Message) {
        // A file gone or broken is opened afresh at the next poll.
        Query_.reset();
        // At the default 250 ms a missing file would send the same message four times a second. A
        // repeat is dropped until the message differs or Open clears the last one.
        if (Message == Last_Error_)
            return;
        Last_Error_ = Message;
        Reader_.Tell([R = &Reader_, Message] { Q_EMIT R->Failed(Message); });
    }

private:
    void Open() {
        std::string Error;
        Query_ = History_Query::Open(Reader_.Path_.toStdString(), Error);
        if (!Query_) {
            Fail(QString::fromStdString(Error));
            return;
        }
        Last_Error_.clear();
        // The starting point for Poll: only commits after this reading are told as changes.
        Version_ = Query_->Data_Version();
        Reader_.Tell([R = &Reader_] { Q_EMIT R->Opened(); });
    }

    History_Reader& Reader_;
    int Poll_Ms_;
    QTimer* Poll_ = nullptr;
    std::optional<History_Query> Query_;
    std::int64_t Version_ = 0;
    QString Last_Error_;
};

History_Reader::History_Reader(QString Path, int Poll_Ms) : Path_(std::move(Path)) {
    Start_Lane(View_, "History view", Poll_Ms);
    Start_Lane(Reports_, "History reports", 0);
}

void History_Reader::Start_Lane(Lane& Lane, const char* Name, int Poll_Ms) {
    // Made without a parent, because Qt does not move an object that has one to another thread.
    Lane.Work = new Worker(*this, Poll_Ms);
    Lane.Work->moveToThread(&Lane.Thread);
    // The Worker is deleted as its thread finishes, so its timer and connection end on the thread
    // that used them.
    connect(&Lane.Thread, &QThread::finished, Lane.Work, &QObject::deleteLater);
    Lane.Thread.setObjectName(QString::fromLatin1(Name));
    Lane.Thread.start();
    QMetaObject::invokeMethod(
        Lane.Work, [W = Lane.Work] { W->Start(); }, Qt::QueuedConnection);
}

History_Reader::~History_Reader() {
    // A query under way ends first: each is bounded by the file's size, not by other writers.
    for (Lane* Each : {&View_, &Reports_})
        Each->Thread.quit();
    // Both threads are told to quit before either is waited for, so they wind down side by side.
    // The wait has to end before the members go, since jobs use this reader.
    for (Lane* Each : {&View_, &Reports_})
        Each->Thread.wait();
}

void History_Reader::Tell(std::function<void()> Answer) {
    // The reader is the context object, so answers still queued when it is destroyed are dropped
    // with it.
    QMetaObject::invokeMethod(this, std::move(Answer), Qt::QueuedConnection);
}

// Work is stored and runs later, so a job has to capture by value or refer only to members of the
// reader. Each lane's event queue keeps its jobs in the order made.
template <class Job> void History_Reader::Run(Lane& On, Job&& Work) {
    QMetaObject::invokeMethod(
        On.Work,
        [W = On.Work, Work = std::forward<Job>(Work)]() mutable {
            const History_Query* Query = W->Query();
            if (Query == nullptr)
                return; // the window reads again once the file opens
            // An exception must not escape into Qt's event loop. Fail also drops the connection,
            // so the next use of the file opens it afresh.
            try {
                Work(*Query);
            } catch (const std::exception& Error) {
                W->Fail(QString::fromUtf8(Error.what()));
            }
        },
        Qt::QueuedConnection);
}

void History_Reader::Read_Report(const History_Period& Period, std::int64_t Now_Ms) {
    const int Id = ++Report_Count_;
    Latest_Report_ = Id;
    Run(Reports_, [this, Id, Period, Now_Ms](const History_Query& Query) {
        // Checked when the job starts, not when it is queued: if reports 2 and 3 are asked for
        // while 1 runs, 2 is skipped and 3 is read.
        if (Id != Latest_Report_)
            return;
        // The query runs in the capture's initialiser, still on the lane's thread; only the
        // finished report crosses to the window's.
        Tell([this, Report = Query.Report(Period, Now_Ms)] { Q_EMIT Report_Read(Report); });
    });
}

void History_Reader::Read_Spans(const Timeline_Request& Request, std::int64_t Now_Ms) {
    // The overview and the detail each replace only older requests of their own kind. The job may
    // hold this reference because it is to a member, and the destructor waits for the lanes.
    std::atomic<int>& Latest = Request.Overview ? Latest_Overview_ : Latest_Detail_;
    Latest = Request.Id;
    Run(View_, [this, &Latest, Request, Now_Ms](const History_Query& Query) {
        if (Request.Id != Latest)
            return;
        const History_Period Period{Request.From_Ms, Request.Until_Ms};
        Tell(
            [this, Id = Request.Id, Spans = Query.Timeline(Period, Request.Resolution_Ms, Now_Ms)] {
                Q_EMIT Spans_Read(Id, Spans);
            });
    });
}

void History_Reader::Read_Report_Spans(int Id, const History_Period& Period,
                                       std::int64_t Resolution_Ms, std::int64_t Now_Ms) {
    // Takes no part in the Latest_ check, and shares the lane with reports and exports rather than
    // delaying the view.
    Run(Reports_, [this, Id, Period, Resolution_Ms, Now_Ms](const History_Query& Query) {
        Tell([this, Id, Spans = Query.Timeline(Period, Resolution_Ms, Now_Ms)] {
            Q_EMIT Spans_Read(Id, Spans);
        });
    });
}

void History_Reader::Read_Start(const History_Period& Period) {
    Run(View_, [this, Period](const History_Query& Query) {
        const std::vector<History_Event> First = Query.Events(Period, 1);
        std::optional<std::int64_t> Start;
        // A period without events leaves Start empty, and the signal is still sent.
        if (!First.empty())
            Start = First.front().Utc_Ms;
        Tell([this, Start] { Q_EMIT Start_Read(Start); });
    });
}

void History_Reader::Read_Events(int Id, const History_Period& Period, std::size_t Limit,
                                 std::int64_t After_Id, bool Newest_First) {
    // Pages are not skipped; the id passed back lets the receiver drop an answer it no longer
    // wants.
    Run(View_, [this, Id, Period, Limit, After_Id, Newest_First](const History_Query& Query) {
        Tell([this, Id, Events = Query.Events(Period, Limit, After_Id, Newest_First)] {
            Q_EMIT Events_Read(Id, Events);
        });
    });
}

void History_Reader::Export_Csv(const QString& File, const History_Period& Period) {
    Run(Reports_, [this, File, Period](const History_Query& Query) {
        QSaveFile Out(File);
        std::int64_t Written = 0;
        bool Ok = Out.open(QIODevice::WriteOnly) && Out.write(Csv_Header) >= 0;
        // Each page starts after the last id of the one before, so memory is bounded by a page and
        // not by the history: 10,000 events take pages of 4096, 4096 and 1808.
        for (std::int64_t After = 0; Ok;) {
            const std::vector<History_Event> Page = Query.Events(Period, Export_Page, After);
            std::string Text;
            for (const History_Event& Event : Page)
                Text += Csv_Line(Event);
            Ok = Out.write(Text.data(), static_cast<qint64>(Text.size())) >= 0;
            Written += static_cast<std::int64_t>(Page.size());
            // A short page is the last one. Past this check the page is full, so taking its last
            // event is valid.
            if (Page.size() < Export_Page)
                break;
            After = Page.back().Id;
        }
        // Until commit the output is in a temporary file; without it QSaveFile discards that file
        // and leaves an existing one as it was.
        Ok = Ok && Out.commit();
        const QString Error = Ok ? QString() : Out.errorString();
        Tell([this, File, Written, Error] { Q_EMIT Exported(File, Written, Error); });
    });
}
