#pragma once

#include "History_Query.h"

#include <QAbstractTableModel>

// The report as a table, a flag a row. Sort_Role gives each column's value to sort by
// (numbers as numbers), Flag_Role the row's flag.
class Report_Model : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        Flag,
        Raised,
        Active,
        Longest,
        Unknown,
        Chattering,
        Still_Active,
        Meaning,
        Columns
    };
    static constexpr int Sort_Role = Qt::UserRole;
    static constexpr int Flag_Role = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    void Set_Report(History_Report Report);
    const History_Report& Report() const { return Report_; }

    int rowCount(const QModelIndex& Parent = {}) const override;
    int columnCount(const QModelIndex& Parent = {}) const override;
    QVariant data(const QModelIndex& Index, int Role) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

private:
    History_Report Report_;
};

// "yes", or "yes, at 07:02" where it rests on a read before the report's end (with the date
// where that was another day); "no" where it is not active.
QString Still_Active_Text(const Flag_Report& Line, std::int64_t Until_Ms);

// The report in sentences: what a screen reader reads for the timeline, and the line under
// the period choice.
QString Report_Sentences(const History_Report& Report);
QString Period_Line(const History_Report& Report);
