#include "keychainstore.h"

#include <qt6keychain/keychain.h>

#include <QPointer>
#include <QTimer>

#include <memory>

namespace kestrova {

const QString CKeychainSecretStore::kService = QStringLiteral("Kestrova BOINC GUI RPC");

namespace {

// Read in Probe: a name no host has, so that nothing is ever found and a
// locked store has nothing to unlock.
const QString kProbeKey = QStringLiteral("kestrova-probe");

enum class Operation { Probe, Store, Read, Remove };

SecretResult Interpret(Operation operation, QKeychain::Job& job)
{
    using namespace QKeychain;
    const Error error = job.error();
    const QString why = job.errorString();
    switch (error) {
    case NoError: {
        SecretResult result{SecretStatus::Ok, {}, {}};
        if (operation == Operation::Read)
            result.secret = static_cast<ReadPasswordJob&>(job).textData();
        return result;
    }
    case EntryNotFound:
        if (operation == Operation::Probe || operation == Operation::Remove)
            return {SecretStatus::Ok, {}, {}};
        return {SecretStatus::NotFound, {}, QStringLiteral("No password is kept for this host.")};
    case NoBackendAvailable:
    case NotImplemented:
        return {SecretStatus::Unavailable, {}, why};
    case AccessDenied:
    case AccessDeniedByUser:
        // The store is there; it (or the user) said no.
        if (operation == Operation::Probe)
            return {SecretStatus::Ok, {}, {}};
        return {SecretStatus::Failed, {}, why.isEmpty() ? QStringLiteral("The secret store denied access.") : why};
    case CouldNotDeleteEntry:
    case OtherError:
        break;
    }
    // On Linux this is also how a missing session bus or Secret Service
    // shows ("Could not connect: ...", "The name org.freedesktop.secrets
    // was not provided by any .service files"): the probe reads it as
    // no store at all.
    const SecretStatus status = operation == Operation::Probe ? SecretStatus::Unavailable : SecretStatus::Failed;
    return {status, {}, why.isEmpty() ? QStringLiteral("The secret store failed.") : why};
}

// Runs `job` and answers `done` once: with the job's result, or when it
// takes longer than `timeoutMs`. The job deletes itself once it finishes
// (a job still waiting for its store must not be deleted: the store's
// library answers into it).
void Run(QKeychain::Job* job, Operation operation, int timeoutMs, QObject* context, SecretCallback done)
{
    job->setAutoDelete(true);
    // Never the plain-text QSettings fallback some platforms offer.
    job->setInsecureFallback(false);
    auto answer = std::make_shared<SecretCallback>(std::move(done));
    QObject::connect(job, &QKeychain::Job::finished, context, [answer, operation](QKeychain::Job* finished) {
        if (!*answer)
            return;
        const SecretCallback call = std::exchange(*answer, nullptr);
        call(Interpret(operation, *finished));
    });
    QTimer::singleShot(timeoutMs, context, [answer, operation, timeoutMs] {
        if (!*answer)
            return;
        const SecretCallback call = std::exchange(*answer, nullptr);
        const QString why = QStringLiteral("The secret store did not answer within %1 s.").arg(timeoutMs / 1000.0);
        call({operation == Operation::Probe ? SecretStatus::Unavailable : SecretStatus::Failed, {}, why});
    });
    // QtKeychain starts the job from the event loop and answers from there.
    job->start();
}

} // namespace

CKeychainSecretStore::CKeychainSecretStore(int timeoutMs, int probeTimeoutMs)
    : m_timeoutMs(timeoutMs), m_probeTimeoutMs(probeTimeoutMs)
{}

void CKeychainSecretStore::Probe(QObject* context, SecretCallback done)
{
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(kProbeKey);
    Run(job, Operation::Probe, m_probeTimeoutMs, context, std::move(done));
}

void CKeychainSecretStore::Store(const RpcEndpoint& host, const QString& password, QObject* context,
                                 SecretCallback done)
{
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setKey(SecretKey(host));
    job->setTextData(password);
    Run(job, Operation::Store, m_timeoutMs, context, std::move(done));
}

void CKeychainSecretStore::Read(const RpcEndpoint& host, QObject* context, SecretCallback done)
{
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(SecretKey(host));
    Run(job, Operation::Read, m_timeoutMs, context, std::move(done));
}

void CKeychainSecretStore::Remove(const RpcEndpoint& host, QObject* context, SecretCallback done)
{
    auto* job = new QKeychain::DeletePasswordJob(kService);
    job->setKey(SecretKey(host));
    Run(job, Operation::Remove, m_timeoutMs, context, std::move(done));
}

} // namespace kestrova
