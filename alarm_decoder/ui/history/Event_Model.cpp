/*
 * Serves history events to a view as a table while reading them in pages through History_Reader,
 * whose answers arrive later by signal. One answer is awaited at a time: Pending_ holds its id,
 * Pending_Newer_ tells which end of the rows it extends, and a wish for newer events meanwhile
 * waits in Newer_Again_. Older pages go on the end and newer ones on top, which keeps the rows
 * newest first.
 */
#include "Event_Model.h"

#include "History_Reader.h"
#include "History_Text.h"

#include <algorithm>

Event_Model::Event_Model(History_Reader& Reader, QObject* Parent)
    : QAbstractTableModel(Parent), Reader_(Reader) {
    connect(&Reader_, &History_Reader::Events_Read, this, &Event_Model::Events_Read);
}

void Event_Model::Show_Period(const History_Period& Period) {
    beginResetModel();
    Period_ = Period;
    Rows_.clear();
    // Clearing alone keeps the capacity, which after a long history can be large.
    Rows_.shrink_to_fit();
    Texts_.clear();
    Text_Indexes_.clear();
    Controller_Indexes_.clear();
    At_End_ = false;
    // With the id forgotten, a late answer for the old period is dropped in Events_Read. Ids count
    // up and start at 1, so it cannot match a later request or the idle 0.
    Pending_ = 0;
    Newer_Again_ = false;
    endResetModel();
    fetchMore({});
}

void Event_Model::Fetch_Newer() {
    if (Pending_ != 0) {
        // Several wishes during one read cost a single request afterwards, made by Events_Read.
        Newer_Again_ = true;
        return;
    }
    if (Rows_.empty()) {
        // Without rows there is no id to read on from, so this is a first page again. The end mark
        // is lifted because fetchMore would refuse otherwise.
        At_End_ = false;
        fetchMore({});
        return;
    }
    Pending_ = ++Next_Id_;
    Pending_Newer_ = true;
    // Read oldest first from the top row's id, so that the pages of a large backlog join on
    // without a gap.
    Reader_.Read_Events(Pending_, Period_, Page, Rows_.front().Id, false);
}

bool Event_Model::canFetchMore(const QModelIndex& Parent) const {
    // Refusing while an answer is awaited keeps a scrolling view from asking for the same page
    // twice.
    return !Parent.isValid() && !At_End_ && Pending_ == 0;
}

void Event_Model::fetchMore(const QModelIndex& Parent) {
    if (!canFetchMore(Parent))
        return;
    Pending_ = ++Next_Id_;
    Pending_Newer_ = false;
    Reader_.Read_Events(Pending_, Period_, Page, Rows_.empty() ? 0 : Rows_.back().Id, true);
}

void Event_Model::Events_Read(int Id, const std::vector<History_Event>& Events) {
    if (Id != Pending_)
        return; // for a period since left
    // Cleared before the rows change, since both fetchMore and Fetch_Newer hold back while an id
    // is pending.
    Pending_ = 0;
    const int Count = static_cast<int>(Events.size());
    if (Pending_Newer_) {
        if (Count > 0) {
            // Oldest first as read: the newest goes on top.
            beginInsertRows({}, 0, Count - 1);
            // Built apart and inserted in one step, as inserting each event at the front would
            // move all the rows every time. Ids 8, 9, 10 above a top row of 7 end as 10, 9, 8, 7.
            std::vector<Row> Newer;
            Newer.reserve(Events.size());
            for (auto Event = Events.rbegin(); Event != Events.rend(); ++Event)
                Newer.push_back(Compact(*Event));
            Rows_.insert(Rows_.begin(), Newer.begin(), Newer.end());
            endInsertRows();
        }
        // A full page may have more behind it, so reading goes on until a short one: 600 new
        // events come as 256, 256 and 88.
        if (Events.size() == Page || Newer_Again_) {
            Newer_Again_ = false;
            Fetch_Newer();
        }
        return;
    }
    if (Count > 0) {
        beginInsertRows({}, rowCount(), rowCount() + Count - 1);
        for (const History_Event& Event : Events)
            Rows_.push_back(Compact(Event));
        endInsertRows();
    }
    // A count that is an exact multiple of the page size takes one more, empty read before the end
    // is known.
    At_End_ = Events.size() < Page;
    if (Newer_Again_) {
        Newer_Again_ = false;
        Fetch_Newer();
    }
}

// Gives a text's place in Texts_, adding it if it is new. The places stay valid because Texts_
// only grows until Show_Period clears it together with the rows.
int Event_Model::Text_Index(const std::string& Text) {
    const QString Shown = QString::fromStdString(Text);
    const auto Found = Text_Indexes_.constFind(Shown);
    if (Found != Text_Indexes_.constEnd())
        return *Found;
    Texts_.append(Shown);
    const int Index = static_cast<int>(Texts_.size() - 1);
    Text_Indexes_.insert(Shown, Index);
    return Index;
}

Event_Model::Row Event_Model::Compact(const History_Event& Event) {
    const int Controller = Text_Index(Event.Controller);
    // Names and meanings share Texts_; this set of keys is how Controllers tells the names apart.
    // The stored bool is not read.
    Controller_Indexes_.insert(Controller, true);
    return {Event.Id,
            Event.Utc_Ms,
            Event.Offset_S,
            Controller,
            Text_Index(Event.Text),
            static_cast<std::uint8_t>(Event.What),
            static_cast<std::uint8_t>(Event.Flag)};
}

QStringList Event_Model::Controllers() const {
    QStringList Names;
    for (auto It = Controller_Indexes_.constBegin(); It != Controller_Indexes_.constEnd(); ++It)
        Names.append(Texts_[It.key()]);
    Names.sort();
    return Names;
}

int Event_Model::rowCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : static_cast<int>(Rows_.size());
}

int Event_Model::columnCount(const QModelIndex& Parent) const {
    return Parent.isValid() ? 0 : Columns;
}

QVariant Event_Model::data(const QModelIndex& Index, int Role) const {
    // The default view asks for many roles, such as font and alignment; an empty value leaves
    // those to the view.
    if (!Index.isValid() || Index.row() >= rowCount() || Role != Qt::DisplayRole)
        return {};
    const Row& Event = Rows_[static_cast<std::size_t>(Index.row())];
    switch (Index.column()) {
    case Time:
        return Stored_Time_Text(Event.Utc_Ms, Event.Offset_S);
    case Controller:
        return Texts_[Event.Controller];
    case Flag:
        return Flag_Label(Event.Flag);
    case State:
        return QString::fromLatin1(Kind_Word(static_cast<History_Event::Kind>(Event.What)));
    case Meaning:
        return Texts_[Event.Text];
    default:
        return {};
    }
}

QVariant Event_Model::headerData(int Section, Qt::Orientation Orientation, int Role) const {
    static const char* const Titles[Columns] = {"Time", "Controller", "Flag", "State", "Meaning"};
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole || Section < 0 ||
        Section >= Columns)
        return QAbstractTableModel::headerData(Section, Orientation, Role);
    return QString::fromLatin1(Titles[Section]);
}
