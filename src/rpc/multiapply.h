#pragma once

// Sending one cc_config.xml to many BOINC clients at once.

#include "hostjob.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <deque>

namespace kestrova {

struct ApplyTarget
{
    RpcEndpoint endpoint;
    QString password;   // the client's password; empty for a client without one
    // Why no password could be had for this host (a password file that
    // cannot be read, a secret store that said no). When set, the host is
    // not contacted and its row is NoPassword with this text.
    QString passwordProblem;
};

// Applies a file to a list of clients (CHostJob::StartApply each), a
// bounded number at a time, and reports one HostResult per target in the
// targets' order. The hosts' names are looked up first: targets whose
// names resolve to a common address, with the same port, are one client,
// sent the file once (with the first one's password), and each of their
// rows holds that one result (HostResult::sameClient names the others).
// Each password is kept until that host's job starts and no longer.
class CMultiHostApply : public QObject
{
    Q_OBJECT

public:
    // Hosts worked on at once unless SetMaxConcurrent says otherwise. A
    // job mostly waits for its client, so many run side by side cheaply;
    // the bound keeps a long list from opening hundreds of sockets.
    static constexpr int kDefaultMaxConcurrent = 64;

    explicit CMultiHostApply(HostJobOptions options = {}, QObject* parent = nullptr);
    ~CMultiHostApply() override;

    void SetMaxConcurrent(int count);   // at least 1; before Start
    int MaxConcurrent() const { return m_maxConcurrent; }

    // Sends `text` to every target. hostStarted, hostFinished and progress
    // follow as the jobs run; finished() comes once, after the last row,
    // from the event loop (also for an empty list).
    void Start(QList<ApplyTarget> targets, QByteArray text);

    // Ends the jobs still running or waiting: their rows become Cancelled,
    // and finished() is emitted at once.
    void Abort();

    bool IsRunning() const { return m_running; }
    // One row per target, in the targets' order; rows not done yet are Pending.
    const QList<HostResult>& Results() const { return m_results; }

signals:
    void hostStarted(int index);
    // What the host's job is doing now (CHostJob::stepChanged).
    void hostStepChanged(int index, const QString& step);
    void hostFinished(int index, const kestrova::HostResult& result);
    void progress(int done, int total);
    void finished(const QList<kestrova::HostResult>& results);

private:
    void Resolve();
    // What the name of the target `index` resolves to; -1: the end of Resolve.
    void OnResolved(int index, const QList<QHostAddress>& addresses);
    // Puts the targets of one client together, each group under its first.
    void Group();
    void StartNext();
    // `result` of the job of the group under `first`, for each of its rows.
    void OnJobFinished(int first, const HostResult& result);
    void FinishAll();
    void ForgetWaiting();

    HostJobOptions m_options;
    int m_maxConcurrent = kDefaultMaxConcurrent;
    QByteArray m_text;
    QList<ApplyTarget> m_targets;   // by index; a password goes once its job starts
    QList<QList<QHostAddress>> m_addresses;   // by index: what the host's name resolves to
    QList<int> m_lookups;           // the lookups started, for Abort
    int m_lookupsPending = 0;
    // By index: the indexes of the group the target heads, itself first;
    // empty for a target in another's group.
    QList<QList<int>> m_groups;
    std::deque<int> m_waiting;      // the groups not started yet, by their first index
    QList<CHostJob*> m_jobs;        // by first index; null while waiting or once finished
    QList<HostResult> m_results;
    int m_done = 0;
    bool m_running = false;
    bool m_starting = false;   // inside StartNext
};

} // namespace kestrova
