#include "applyhostsmodel.h"

#include "document/visibletext.h"
#include "secrets/secretstore.h"

#include <QApplication>
#include <QStyle>

namespace kestrova {

CApplyHostsModel::CApplyHostsModel(std::function<QString(const ApplyHost&)> describePassword, QObject* parent)
    : QAbstractTableModel(parent), m_describePassword(std::move(describePassword))
{}

int CApplyHostsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CApplyHostsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString CApplyHostsModel::ResultText(const HostResult& result)
{
    if (result.outcome == HostOutcome::AppliedWithProblems)
        return QStringLiteral("applied with problems (%1)").arg(result.summary.problems.size());
    return OutcomeName(result.outcome);
}

QVariant CApplyHostsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    const bool hasResult = row.result.outcome != HostOutcome::Pending;
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case HostColumn:
            return row.host.endpoint.host;
        case PortColumn:
            return int(row.host.endpoint.port);
        case PasswordColumn:
            return m_describePassword ? m_describePassword(row.host) : QString();
        case ResultColumn:
            return hasResult ? ResultText(row.result) : row.step;
        case TimeColumn:
            return hasResult && row.result.outcome != HostOutcome::NoPassword
                       ? QString::number(row.result.elapsedMs / 1000.0, 'f', 2) + QStringLiteral(" s")
                       : QString();
        default:
            return {};
        }
    }
    if (role == Qt::ToolTipRole && index.column() == ResultColumn && hasResult)
        return VisibleText(row.result.Text());
    if (role == Qt::DecorationRole && index.column() == ResultColumn && hasResult) {
        QStyle::StandardPixmap icon = QStyle::SP_MessageBoxCritical;
        if (row.result.outcome == HostOutcome::Applied)
            icon = QStyle::SP_DialogApplyButton;
        else if (row.result.outcome == HostOutcome::AppliedWithProblems ||
                 row.result.outcome == HostOutcome::NotConfirmed)
            icon = QStyle::SP_MessageBoxWarning;
        else if (row.result.outcome == HostOutcome::Cancelled)
            icon = QStyle::SP_DialogCancelButton;
        return QApplication::style()->standardIcon(icon);
    }
    if (role == Qt::TextAlignmentRole && (index.column() == PortColumn || index.column() == TimeColumn))
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant CApplyHostsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case HostColumn:
        return QStringLiteral("Host");
    case PortColumn:
        return QStringLiteral("Port");
    case PasswordColumn:
        return QStringLiteral("Password");
    case ResultColumn:
        return QStringLiteral("Result");
    case TimeColumn:
        return QStringLiteral("Time");
    default:
        return {};
    }
}

QList<ApplyHost> CApplyHostsModel::Hosts() const
{
    QList<ApplyHost> hosts;
    for (const Row& row : m_rows)
        hosts << row.host;
    return hosts;
}

void CApplyHostsModel::SetHosts(const QList<ApplyHost>& hosts)
{
    beginResetModel();
    m_rows.clear();
    for (const ApplyHost& host : hosts)
        m_rows << Row{host, {}, {}};
    endResetModel();
}

void CApplyHostsModel::Add(const ApplyHost& host)
{
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows << Row{host, {}, {}};
    endInsertRows();
}

void CApplyHostsModel::Replace(int row, const ApplyHost& host)
{
    // A host that changes has no result yet.
    m_rows[row] = Row{host, {}, {}};
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void CApplyHostsModel::Remove(int row)
{
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

int CApplyHostsModel::Find(const RpcEndpoint& endpoint) const
{
    const QString key = SecretKey(endpoint);
    for (int i = 0; i < m_rows.size(); ++i) {
        if (SecretKey(m_rows[i].host.endpoint) == key)
            return i;
    }
    return -1;
}

void CApplyHostsModel::MarkWaiting()
{
    for (Row& row : m_rows) {
        row.result = HostResult{};
        row.result.endpoint = row.host.endpoint;
        row.step = QStringLiteral("waiting");
    }
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

void CApplyHostsModel::SetStep(int row, const QString& step)
{
    m_rows[row].step = step;
    emit dataChanged(index(row, ResultColumn), index(row, ResultColumn));
}

void CApplyHostsModel::SetResult(int row, const HostResult& result)
{
    m_rows[row].result = result;
    m_rows[row].step.clear();
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void CApplyHostsModel::RefreshPasswords()
{
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, PasswordColumn), index(int(m_rows.size()) - 1, PasswordColumn));
}

} // namespace kestrova
