#include "multiapply.h"

#include <QTimer>

namespace kestrova {

CMultiHostApply::CMultiHostApply(HostJobOptions options, QObject* parent)
    : QObject(parent), m_options(options)
{}

CMultiHostApply::~CMultiHostApply()
{
    ForgetWaiting();
}

void CMultiHostApply::ForgetWaiting()
{
    for (auto& [index, target] : m_waiting)
        target.password.fill(QChar(0));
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
    for (int i = 0; i < targets.size(); ++i) {
        HostResult row;
        row.endpoint = targets[i].endpoint;
        m_results << row;
        m_jobs << nullptr;
        m_waiting.emplace_back(i, std::move(targets[i]));
    }
    targets.clear();
    // Everything from the event loop, so that the caller has connected
    // whatever it needs before the first signal.
    QTimer::singleShot(0, this, [this] {
        if (!m_running)
            return;
        if (m_results.isEmpty())
            return FinishAll();
        StartNext();
    });
}

void CMultiHostApply::StartNext()
{
    if (m_starting)
        return;
    m_starting = true;
    int running = 0;
    for (CHostJob* job : m_jobs)
        running += job != nullptr;
    while (m_running && running < m_maxConcurrent && !m_waiting.empty()) {
        const int index = m_waiting.front().first;
        ApplyTarget target = std::move(m_waiting.front().second);
        m_waiting.pop_front();
        emit hostStarted(index);
        if (!target.passwordProblem.isEmpty()) {
            HostResult row;
            row.endpoint = target.endpoint;
            row.outcome = HostOutcome::NoPassword;
            row.failure = {RpcError::None, target.endpoint.ToString() + ": " + target.passwordProblem};
            OnJobFinished(index, row);
            continue;
        }
        auto* job = new CHostJob(m_options, this);
        m_jobs[index] = job;
        ++running;
        connect(job, &CHostJob::stepChanged, this, [this, index](const QString& step) {
            emit hostStepChanged(index, step);
        });
        connect(job, &CHostJob::finished, this, [this, index](const HostResult& result) {
            OnJobFinished(index, result);
        });
        job->StartApply(target.endpoint, std::move(target.password), m_text);
        target.password.fill(QChar(0));
    }
    m_starting = false;
}

void CMultiHostApply::OnJobFinished(int index, const HostResult& result)
{
    if (CHostJob* job = m_jobs[index]) {
        m_jobs[index] = nullptr;
        job->disconnect(this);
        job->deleteLater();
    }
    m_results[index] = result;
    ++m_done;
    emit hostFinished(index, result);
    emit progress(m_done, int(m_results.size()));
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
    for (const auto& [index, target] : m_waiting) {
        m_results[index].outcome = HostOutcome::Cancelled;
        m_results[index].failure = {RpcError::Cancelled, target.endpoint.ToString() + ": cancelled."};
    }
    ForgetWaiting();
    for (int i = 0; i < m_jobs.size(); ++i) {
        if (CHostJob* job = m_jobs[i]) {
            m_jobs[i] = nullptr;
            job->disconnect(this);
            job->Abort();
            m_results[i] = job->Result();
            job->deleteLater();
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
