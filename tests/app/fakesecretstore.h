#pragma once

#include "secrets/secretstore.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QTimer>

namespace kestrova::test {

// A secret store in memory that answers from the event loop, as a real one
// does, after `delayMs`. It can play a store that is not there
// (`unavailable`) or one that refuses to store (`storeFails`), and records
// each call as "probe", "store host:port", "read host:port" or
// "remove host:port".
class FakeSecretStore : public ISecretStore
{
public:
    QHash<QString, QString> kept;   // by SecretKey
    QStringList calls;
    QString unavailable;            // not empty: no store, for this reason
    QString storeFails;             // not empty: Store fails with this text
    int delayMs = 0;

    void Probe(QObject* context, SecretCallback done) override
    {
        calls << "probe";
        Answer(context, std::move(done), unavailable.isEmpty() ? SecretResult{SecretStatus::Ok, {}, {}}
                                                               : SecretResult{SecretStatus::Unavailable, {}, unavailable});
    }
    void Store(const RpcEndpoint& host, const QString& password, QObject* context, SecretCallback done) override
    {
        calls << "store " + SecretKey(host);
        if (!unavailable.isEmpty())
            return Answer(context, std::move(done), {SecretStatus::Unavailable, {}, unavailable});
        if (!storeFails.isEmpty())
            return Answer(context, std::move(done), {SecretStatus::Failed, {}, storeFails});
        kept[SecretKey(host)] = password;
        Answer(context, std::move(done), {SecretStatus::Ok, {}, {}});
    }
    void Read(const RpcEndpoint& host, QObject* context, SecretCallback done) override
    {
        calls << "read " + SecretKey(host);
        if (!unavailable.isEmpty())
            return Answer(context, std::move(done), {SecretStatus::Unavailable, {}, unavailable});
        const auto found = kept.constFind(SecretKey(host));
        Answer(context, std::move(done),
               found == kept.constEnd() ? SecretResult{SecretStatus::NotFound, {}, "No password is kept."}
                                        : SecretResult{SecretStatus::Ok, *found, {}});
    }
    void Remove(const RpcEndpoint& host, QObject* context, SecretCallback done) override
    {
        calls << "remove " + SecretKey(host);
        kept.remove(SecretKey(host));
        Answer(context, std::move(done), {SecretStatus::Ok, {}, {}});
    }

private:
    void Answer(QObject* context, SecretCallback done, SecretResult result)
    {
        QTimer::singleShot(delayMs, context, [done = std::move(done), result] { done(result); });
    }
};

} // namespace kestrova::test
