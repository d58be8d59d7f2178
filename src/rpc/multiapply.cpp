#include "multiapply.h"

#include <QHostInfo>
#include <QTimer>

#include <algorithm>
#include <numeric>

namespace kestrova {

CMultiHostApply::CMultiHostApply(HostJobOptions options, QObject* parent)
    : QObject(parent), m_options(options)
{}

CMultiHostApply::~CMultiHostApply()
{
    for (const int id : std::as_const(m_lookups))
        QHostInfo::abortHostLookup(id);
    ForgetWaiting();
}

void CMultiHostApply::ForgetWaiting()
{
    for (ApplyTarget& target : m_targets)
        target.password.fill(QChar(0));
    m_targets.clear();
    m_waiting.clear();
}

void CMultiHostApply::SetMaxConcurrent(int count)
{
    m_maxConcurrent = std::max(1, count);
}

void CMultiHostApply::Start(QList<ApplyTarget> targets, QByteArray text)
{
    Q_ASSERT(!m_running);
    m_running = true;
    m_text = std::move(text);
    m_done = 0;
    m_results.clear();
    m_jobs.clear();
    m_waiting.clear();
    m_groups.clear();
    m_lookups.clear();
    m_addresses = QList<QList<QHostAddress>>(targets.size());
    for (const ApplyTarget& target : std::as_const(targets)) {
        HostResult row;
        row.endpoint = target.endpoint;
        m_results << row;
        m_jobs << nullptr;
    }
    m_targets = std::move(targets);
    // Everything from the event loop, so that the caller has connected
    // whatever it needs before the first signal.
    QTimer::singleShot(0, this, [this] {
        if (!m_running)
            return;
        if (m_results.isEmpty())
            return FinishAll();
        Resolve();
    });
}

void CMultiHostApply::Resolve()
{
    // One count for this loop, so that no lookup answered at once groups
    // the targets before every lookup is under way.
    m_lookupsPending = 1;
    for (int i = 0; i < m_targets.size(); ++i) {
        const QString& host = m_targets[i].endpoint.host;
        if (const QHostAddress address(host); !address.isNull()) {
            m_addresses[i] = {address};
            continue;
        }
        // A host without a password is not contacted: nothing to look up.
        if (!m_targets[i].passwordProblem.isEmpty())
            continue;
        ++m_lookupsPending;
        m_lookups << QHostInfo::lookupHost(host, this, [this, i](const QHostInfo& info) {
            OnResolved(i, info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
        });
    }
    OnResolved(-1, {});
}

void CMultiHostApply::OnResolved(int index, const QList<QHostAddress>& addresses)
{
    if (index >= 0)
        m_addresses[index] = addresses;
    if (--m_lookupsPending == 0 && m_running) {
        m_lookups.clear();
        Group();
    }
}

void CMultiHostApply::Group()
{
    // Targets are one client when their ports are the same and their names
    // share an address, also through a third one.
    const int count = int(m_targets.size());
    QList<int> head(count);
    std::iota(head.begin(), head.end(), 0);
    auto find = [&](int i) {
        while (head[i] != i)
            i = head[i] = head[head[i]];
        return i;
    };
    auto shareAddress = [&](int a, int b) {
        for (const QHostAddress& x : std::as_const(m_addresses[a])) {
            for (const QHostAddress& y : std::as_const(m_addresses[b])) {
                if (x.isEqual(y, QHostAddress::TolerantConversion))
                    return true;
            }
        }
        return false;
    };
    auto contacted = [&](int i) { return m_targets[i].passwordProblem.isEmpty(); };
    for (int a = 0; a < count; ++a) {
        for (int b = a + 1; b < count && contacted(a); ++b) {
            if (contacted(b) && m_targets[a].endpoint.port == m_targets[b].endpoint.port && shareAddress(a, b)) {
                const int x = find(a);
                const int y = find(b);
                head[std::max(x, y)] = std::min(x, y);
            }
        }
    }
    m_groups = QList<QList<int>>(count);
    for (int i = 0; i < count; ++i)
        m_groups[find(i)] << i;
    for (int i = 0; i < count; ++i) {
        if (!m_groups[i].isEmpty())
            m_waiting.push_back(i);
    }
    StartNext();
}

void CMultiHostApply::StartNext()
{
    if (m_starting)
        return;
    m_starting = true;
    int running = 0;
    for (CHostJob* job : std::as_const(m_jobs))
        running += job != nullptr;
    while (m_running && running < m_maxConcurrent && !m_waiting.empty()) {
        const int first = m_waiting.front();
        m_waiting.pop_front();
        ApplyTarget& target = m_targets[first];
        for (const int index : std::as_const(m_groups[first]))
            emit hostStarted(index);
        if (!target.passwordProblem.isEmpty()) {
            HostResult row;
            row.endpoint = target.endpoint;
            row.outcome = HostOutcome::NoPassword;
            row.failure = {RpcError::None, target.endpoint.ToString() + ": " + target.passwordProblem};
            OnJobFinished(first, row);
            continue;
        }
        auto* job = new CHostJob(m_options, this);
        m_jobs[first] = job;
        ++running;
        connect(job, &CHostJob::stepChanged, this, [this, first](const QString& step) {
            for (const int index : std::as_const(m_groups[first]))
                emit hostStepChanged(index, step);
        });
        connect(job, &CHostJob::finished, this, [this, first](const HostResult& result) {
            OnJobFinished(first, result);
        });
        job->StartApply(target.endpoint, std::move(target.password), m_text);
        target.password.fill(QChar(0));
        // The group's other passwords are not needed.
        for (const int index : std::as_const(m_groups[first]))
            m_targets[index].password.fill(QChar(0));
    }
    m_starting = false;
}

namespace {

// `result`, of the job for the group's first target, as the row of the
// target `endpoint` in a group of `group`.
HostResult RowOf(const HostResult& result, const RpcEndpoint& endpoint, const QList<RpcEndpoint>& group)
{
    HostResult row = result;
    row.endpoint = endpoint;
    const QString before = result.endpoint.ToString() + QStringLiteral(": ");
    if (endpoint != result.endpoint && row.failure.text.startsWith(before))
        row.failure.text = endpoint.ToString() + QStringLiteral(": ") + row.failure.text.mid(before.size());
    for (const RpcEndpoint& other : group) {
        if (other != endpoint)
            row.sameClient << other;
    }
    return row;
}

} // namespace

void CMultiHostApply::OnJobFinished(int first, const HostResult& result)
{
    if (CHostJob* job = m_jobs[first]) {
        m_jobs[first] = nullptr;
        job->disconnect(this);
        job->deleteLater();
    }
    QList<RpcEndpoint> group;
    for (const int index : std::as_const(m_groups[first]))
        group << m_results[index].endpoint;
    for (const int index : std::as_const(m_groups[first])) {
        m_results[index] = RowOf(result, m_results[index].endpoint, group);
        ++m_done;
        emit hostFinished(index, m_results[index]);
        emit progress(m_done, int(m_results.size()));
    }
    if (!m_running)
        return;
    if (m_done == m_results.size())
        return FinishAll();
    StartNext();
}

void CMultiHostApply::Abort()
{
    if (!m_running)
        return;
    for (const int id : std::as_const(m_lookups))
        QHostInfo::abortHostLookup(id);
    m_lookups.clear();
    m_lookupsPending = 0;
    ForgetWaiting();
    for (int first = 0; first < m_jobs.size(); ++first) {
        if (CHostJob* job = m_jobs[first]) {
            m_jobs[first] = nullptr;
            job->disconnect(this);
            job->Abort();
            QList<RpcEndpoint> group;
            for (const int index : std::as_const(m_groups[first]))
                group << m_results[index].endpoint;
            for (const int index : std::as_const(m_groups[first]))
                m_results[index] = RowOf(job->Result(), m_results[index].endpoint, group);
            job->deleteLater();
        }
    }
    for (HostResult& row : m_results) {
        if (row.outcome == HostOutcome::Pending) {
            row.outcome = HostOutcome::Cancelled;
            row.failure = {RpcError::Cancelled, row.endpoint.ToString() + QStringLiteral(": cancelled.")};
        }
    }
    FinishAll();
}

void CMultiHostApply::FinishAll()
{
    m_running = false;
    m_text.clear();
    emit finished(m_results);
}

} // namespace kestrova
