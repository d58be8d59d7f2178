// The secret store on Windows against the Credential Manager itself (under
// Wine in the test command). Every credential the test writes is named
// under a prefix of its own and removed again, so the user's passwords are
// never met.
#include "secrets/wincredstore.h"

#include <QTest>
#include <QUuid>

#include <windows.h>
#include <wincred.h>

#include <optional>

using namespace kestrova;

namespace {

// Runs one call of the store and waits for its answer; fails the test when
// the answer comes from inside the call or never.
class CAnswer
{
public:
    // Hands call a context object and a callback, then runs the event loop until the callback has
    // stored a result. Trouble with the answer itself comes back as a Failed result with a text of
    // its own, so a test that expects Ok fails and shows that text through Describe.
    template <typename Call>
    static SecretResult Of(Call call)
    {
        QObject context;
        std::optional<SecretResult> answer;
        int answers = 0;
        call(&context, [&](const SecretResult& result) {
            answer = result;
            ++answers;
        });
        // The event loop has not run since the call was made, so an answer that is already here
        // can only have come from inside the call.
        if (answer)
            return {SecretStatus::Failed, {}, QStringLiteral("answered from inside the call")};
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, 2000))
            return {SecretStatus::Failed, {}, QStringLiteral("no answer within 2 s")};
        // The context still lives for these 20 ms of event loop, so a second answer would reach
        // the callback and be counted.
        QTest::qWait(20);
        if (answers != 1)
            return {SecretStatus::Failed, {}, QStringLiteral("answered %1 times").arg(answers)};
        return *answer;
    }
};

// A QByteArray converts to the const char* that QVERIFY2 takes as its message. The status appears
// as its enum number, and the password stays out of the text.
QByteArray Describe(const SecretResult& result)
{
    return QStringLiteral("status %1, error \"%2\"").arg(int(result.status)).arg(result.error).toUtf8();
}

} // namespace

// The tests share one store and keep apart by using host names of their own, so what one test
// leaves or removes does not change what another reads.
class TestWinCredStore : public QObject
{
    Q_OBJECT

private:
    // A fresh UUID in the prefix for each run keeps credentials left by an earlier run, or written
    // by one at the same time, from being taken for this run's.
    CWinCredSecretStore m_store{QStringLiteral("Kestrova test ") + QUuid::createUuid().toString(QUuid::WithoutBraces)};

    SecretResult Store(const RpcEndpoint& host, const QString& password)
    {
        return CAnswer::Of([&](QObject* c, SecretCallback d) { m_store.Store(host, password, c, std::move(d)); });
    }
    SecretResult Read(const RpcEndpoint& host)
    {
        return CAnswer::Of([&](QObject* c, SecretCallback d) { m_store.Read(host, c, std::move(d)); });
    }
    SecretResult Remove(const RpcEndpoint& host)
    {
        return CAnswer::Of([&](QObject* c, SecretCallback d) { m_store.Remove(host, c, std::move(d)); });
    }

private slots:
    void probeFindsTheStore()
    {
        const SecretResult result = CAnswer::Of([&](QObject* c, SecretCallback d) { m_store.Probe(c, std::move(d)); });
        QVERIFY2(result.status == SecretStatus::Ok, Describe(result));
    }

    void passwordsComeBackAsStored_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("ascii") << QStringLiteral("s3cret");
        // An empty password must come back with status Ok; NotFound would mean that it was taken
        // for no password at all.
        QTest::newRow("empty") << QString();
        // U+1F511 lies beyond 16 bits and takes two UTF-16 units, so this row fails if half of
        // such a pair is lost.
        QTest::newRow("outside the BMP and accents") << QStringLiteral("p\u00e4ss \U0001F511 w\u00f6rd");
        QTest::newRow("white space kept") << QStringLiteral("  two spaces\tand a tab ");
        // The limit counts bytes and a UTF-16 unit takes two: 2560 bytes hold 1280 of these
        // characters.
        QTest::newRow("longest kept") << QString(CRED_MAX_CREDENTIAL_BLOB_SIZE / 2, QLatin1Char('x'));
    }
    void passwordsComeBackAsStored()
    {
        QFETCH(QString, password);
        const RpcEndpoint host{QStringLiteral("node7"), 31416};
        SecretResult result = Store(host, password);
        QVERIFY2(result.status == SecretStatus::Ok, Describe(result));
        result = Read(host);
        QVERIFY2(result.status == SecretStatus::Ok, Describe(result));
        // Compared by hand, as QCOMPARE would print both passwords on a mismatch; only the length
        // is shown.
        QVERIFY2(result.secret == password, qPrintable(QStringLiteral("read back %1 characters").arg(result.secret.size())));
        QVERIFY(Remove(host).status == SecretStatus::Ok);
    }

    // One character more than the longest row above: 1281 characters need 2562 bytes, over the
    // limit of 2560. The read afterwards must give NotFound, so a store that cut the password to
    // fit would fail here too.
    void tooLongAPasswordIsRefusedAndNothingKept()
    {
        const RpcEndpoint host{QStringLiteral("node8"), 31416};
        const SecretResult result = Store(host, QString(CRED_MAX_CREDENTIAL_BLOB_SIZE / 2 + 1, QLatin1Char('x')));
        QVERIFY2(result.status == SecretStatus::Failed && !result.error.isEmpty(), Describe(result));
        QVERIFY2(Read(host).status == SecretStatus::NotFound, "a refused password was kept");
    }

    // One credential per host and port, the host's case ignored; a store
    // replaces; a removal forgets only its own host's.
    void oneCredentialPerHostAndPort()
    {
        const RpcEndpoint box{QStringLiteral("Box"), 31416};
        const RpcEndpoint boxLower{QStringLiteral("box"), 31416};
        const RpcEndpoint otherPort{QStringLiteral("box"), 31417};
        QVERIFY(Store(box, QStringLiteral("first")).status == SecretStatus::Ok);
        QVERIFY(Store(otherPort, QStringLiteral("other port")).status == SecretStatus::Ok);
        // Same host and port as Box apart from case, so this must overwrite "first" and leave the
        // credential for port 31417 alone.
        QVERIFY(Store(boxLower, QStringLiteral("second")).status == SecretStatus::Ok);
        QCOMPARE(Read(box).secret, QStringLiteral("second"));
        QCOMPARE(Read(otherPort).secret, QStringLiteral("other port"));

        QVERIFY(Remove(box).status == SecretStatus::Ok);
        // Removed as "Box" and read as "box": the removal has to ignore case as well.
        const SecretResult gone = Read(boxLower);
        QVERIFY2(gone.status == SecretStatus::NotFound && gone.secret.isEmpty(), Describe(gone));
        QCOMPARE(Read(otherPort).secret, QStringLiteral("other port"));
        QVERIFY(Remove(otherPort).status == SecretStatus::Ok);
        // Forgetting what is not kept is no error.
        QVERIFY2(Remove(otherPort).status == SecretStatus::Ok, "a second removal failed");
    }

    // The credential is a generic one under the store's name, holding the
    // password as UTF-16, as other Windows tools list and read it.
    void credentialAsWindowsListsIt()
    {
        // An IPv6 address has colons of its own, so the target name must put it in brackets to
        // keep the port apart, as the check of the name's ending shows.
        const RpcEndpoint host{QStringLiteral("::1"), 31416};
        QVERIFY(Store(host, QStringLiteral("pw")).status == SecretStatus::Ok);
        PCREDENTIALW credential = nullptr;
        const std::wstring target = m_store.TargetName(host).toStdWString();
        // On success CredReadW allocates the credential, which has to be given back with CredFree.
        QVERIFY2(CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential), "no generic credential of that name");
        QVERIFY2(m_store.TargetName(host).endsWith(QStringLiteral("/[::1]:31416")), qPrintable(m_store.TargetName(host)));
        // Two UTF-16 units of two bytes each; a stored terminator would make it 6.
        QCOMPARE(credential->CredentialBlobSize, DWORD(4));
        QCOMPARE(credential->Persist, DWORD(CRED_PERSIST_LOCAL_MACHINE));
        // The length is given on both sides because the data holds zero bytes, and a QByteArray
        // made from the bare literal would end after "p".
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(credential->CredentialBlob), 4), QByteArray("p\0w\0", 4));
        // The blob lies in the same allocation as the credential, so this comes after the last
        // look at either.
        CredFree(credential);
        QVERIFY(Remove(host).status == SecretStatus::Ok);
    }

    // The context is destroyed before the event loop runs again, so an answer still on its way
    // finds it gone. The flag is declared outside the block because a wrong callback would write
    // to it later.
    void noAnswerOnceTheContextIsGone()
    {
        bool answered = false;
        {
            QObject context;
            m_store.Read(RpcEndpoint{QStringLiteral("node9"), 31416}, &context,
                         [&](const SecretResult&) { answered = true; });
        }
        // Gives a late answer the time to arrive; without running the event loop the check would
        // pass whatever the store does.
        QTest::qWait(50);
        QVERIFY2(!answered, "answered into a destroyed context");
    }
};

QTEST_GUILESS_MAIN(TestWinCredStore)
#include "test_wincredstore.moc"
