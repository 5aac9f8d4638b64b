#pragma once

#include "History_Query.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include <cstdint>
#include <vector>

class History_Reader;

// The period's events, newest first, read a page at a time as a view scrolls down
// (canFetchMore, fetchMore) and kept compactly: a history's texts repeat, and each is kept once.
class Event_Model : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Time, Controller, Flag, State, Meaning, Columns };
    static constexpr std::size_t Page = 256;

    explicit Event_Model(History_Reader& Reader, QObject* Parent = nullptr);

    // Shows the period's events from its newest.
    void Show_Period(const History_Period& Period);
    // Adds the events that came since, on top.
    void Fetch_Newer();
    // The controllers' names among the events read.
    QStringList Controllers() const;
    bool Reading() const { return Pending_ != 0; }

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
    bool canFetchMore(const QModelIndex& Parent) const override;
    void fetchMore(const QModelIndex& Parent) override;

private:
    struct Row {
        std::int64_t Id;
        std::int64_t Utc_Ms;
        std::int32_t Offset_S;
        std::int32_t Controller; // index into Texts_
        std::int32_t Text;
        std::uint8_t What;
        std::uint8_t Flag;
    };
    void Events_Read(int Id, const std::vector<History_Event>& Events);
    Row Compact(const History_Event& Event);
    int Text_Index(const std::string& Text);

    History_Reader& Reader_;
    History_Period Period_;
    std::vector<Row> Rows_; // newest first
    QStringList Texts_;
    QHash<QString, int> Text_Indexes_;
    QHash<int, bool> Controller_Indexes_;
    bool At_End_ = false;
    int Next_Id_ = 0;
    int Pending_ = 0;
    bool Pending_Newer_ = false;
    bool Newer_Again_ = false;
};
