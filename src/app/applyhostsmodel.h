#pragma once

// The rows of the apply dialog: one per host, with where its password
// comes from and what became of the last apply.

#include "applyhosts.h"

#include <QAbstractTableModel>

#include <functional>

namespace kestrova {

class CApplyHostsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { HostColumn, PortColumn, PasswordColumn, ResultColumn, TimeColumn, ColumnCount };

    // `describePassword` says where a host's password comes from, for the
    // Password column.
    explicit CApplyHostsModel(std::function<QString(const ApplyHost&)> describePassword, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    QList<ApplyHost> Hosts() const;
    const ApplyHost& Host(int row) const { return m_rows.at(row).host; }
    void SetHosts(const QList<ApplyHost>& hosts);
    void Add(const ApplyHost& host);
    void Replace(int row, const ApplyHost& host);
    void Remove(int row);
    // The row of a host (SecretKey alike), or -1.
    int Find(const RpcEndpoint& endpoint) const;

    // Every row waits for the apply that starts.
    void MarkWaiting();
    void SetStep(int row, const QString& step);
    void SetResult(int row, const HostResult& result);
    // The last apply's result of a row; Pending while it runs, and before.
    const HostResult& Result(int row) const { return m_rows.at(row).result; }
    bool HasResult(int row) const { return m_rows.at(row).result.outcome != HostOutcome::Pending; }
    // The Password column is said afresh (a password typed, the store found).
    void RefreshPasswords();

    // The Result column's text: "applied", "applied with problems (2)",
    // "wrong password", ...; the step while it runs.
    static QString ResultText(const HostResult& result);

private:
    struct Row
    {
        ApplyHost host;
        HostResult result;
        QString step;   // what the apply is doing for it; empty when idle
    };

    std::function<QString(const ApplyHost&)> m_describePassword;
    QList<Row> m_rows;
};

} // namespace kestrova
