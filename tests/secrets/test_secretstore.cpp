// The secret store against a real Secret Service: GNOME Keyring on a
// session bus of the test's own, in a temporary home, unlocked with a
// password of the test's. Neither daemon is the user's; both are stopped
// by the fixture, and by the kernel if this process dies.
#include "secrets/keychainstore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

#include <sys/prctl.h>

using namespace kestrova;

namespace {

const QString kBusDaemon = "/usr/bin/dbus-daemon";
const QString kKeyringDaemon = "/usr/bin/gnome-keyring-daemon";
const QString kSecretService = "org.freedesktop.secrets";

// A session bus without service activation, so that nothing but what the
// test starts answers on it (no keyring started on demand, no prompter).
const char* const kBusConfig =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:path=%1</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

// Variables that would lead a process to the user's desktop, bus or keyring.
const QStringList kDesktopVariables = {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_CURRENT_DESKTOP",
                                       "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                       "KDE_FULL_SESSION", "GNOME_KEYRING_CONTROL"};

void StopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// A session bus, with a Secret Service on it if asked, in a temporary home.
class CPrivateSession
{
public:
    ~CPrivateSession()
    {
        StopProcess(m_keyring);
        StopProcess(m_bus);
    }

    // Empty when the session is up, otherwise why not.
    QString Start(bool withSecretService)
    {
        if (!m_dir.isValid())
            return "no temporary folder";
        for (const char* folder : {"home", "run", "data", "config", "cache"}) {
            if (!QDir(m_dir.path()).mkpath(folder))
                return "cannot make the temporary home";
        }
        QFile::setPermissions(m_dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : kDesktopVariables)
            m_environment.remove(name);
        m_environment.insert("HOME", m_dir.filePath("home"));
        m_environment.insert("XDG_RUNTIME_DIR", m_dir.filePath("run"));
        m_environment.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        m_environment.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        m_environment.insert("XDG_CACHE_HOME", m_dir.filePath("cache"));

        QFile config(m_dir.filePath("bus.conf"));
        if (!config.open(QIODevice::WriteOnly)
            || config.write(QString::fromLatin1(kBusConfig).arg(m_dir.filePath("bus")).toUtf8()) < 0)
            return "cannot write the bus configuration";
        config.close();

        m_bus.setProcessEnvironment(m_environment);
        m_bus.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_bus.setStandardErrorFile(m_dir.filePath("bus.log"));
        m_bus.start(kBusDaemon, {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
        if (!m_bus.waitForStarted(10000))
            return "dbus-daemon did not start: " + m_bus.errorString();
        // It prints its address once it listens.
        QElapsedTimer clock;
        clock.start();
        while (!m_bus.canReadLine() && clock.elapsed() < 10000)
            m_bus.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_bus.readLine()).trimmed();
        if (m_address.isEmpty())
            return "dbus-daemon did not say where it listens";
        m_environment.insert("DBUS_SESSION_BUS_ADDRESS", m_address);

        if (!withSecretService)
            return {};
        m_keyring.setProcessEnvironment(m_environment);
        m_keyring.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_keyring.setStandardOutputFile(m_dir.filePath("keyring.log"));
        m_keyring.setStandardErrorFile(m_dir.filePath("keyring.log"));
        // --unlock reads the login keyring's password from stdin and makes
        // the keyring when there is none.
        m_keyring.start(kKeyringDaemon, {"--foreground", "--unlock", "--components=secrets"});
        if (!m_keyring.waitForStarted(10000))
            return "gnome-keyring-daemon did not start: " + m_keyring.errorString();
        m_keyring.write("unlock-the-test-keyring");
        m_keyring.closeWriteChannel();
        return WaitForSecretService();
    }

    QString Address() const { return m_address; }
    QProcessEnvironment Environment() const { return m_environment; }

private:
    QString WaitForSecretService()
    {
        QString why = "the Secret Service did not come up on the private bus";
        {
            QDBusConnection bus = QDBusConnection::connectToBus(m_address, "kestrova-test-watch");
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 15000) {
                if (!bus.isConnected()) {
                    why = "cannot connect to the private bus: " + bus.lastError().message();
                    break;
                }
                if (bus.interface()->isServiceRegistered(kSecretService)) {
                    why.clear();
                    break;
                }
                if (m_keyring.state() == QProcess::NotRunning)
                    break;
                QTest::qWait(50);
            }
        }
        QDBusConnection::disconnectFromBus("kestrova-test-watch");
        if (!why.isEmpty()) {
            QFile log(m_dir.filePath("keyring.log"));
            if (log.open(QIODevice::ReadOnly))
                why += ":\n" + QString::fromUtf8(log.readAll());
        }
        return why;
    }

    QTemporaryDir m_dir;
    QProcess m_bus;
    QProcess m_keyring;
    QString m_address;
    QProcessEnvironment m_environment;
};

// The answer of one store call, and whether it came from inside the call.
struct Answer
{
    std::optional<SecretResult> result;
    bool fromInsideTheCall = false;
};

Answer Await(const std::function<void(QObject*, SecretCallback)>& call)
{
    Answer answer;
    QObject context;
    bool returned = false;
    call(&context, [&](const SecretResult& result) {
        answer.fromInsideTheCall = !returned;
        answer.result = result;
    });
    returned = true;
    QElapsedTimer clock;
    clock.start();
    while (!answer.result && clock.elapsed() < 30000)
        QTest::qWait(10);
    return answer;
}

QString Describe(const Answer& answer)
{
    if (!answer.result)
        return "no answer within 30 s";
    return QString("status %1: %2").arg(int(answer.result->status)).arg(answer.result->error);
}

} // namespace

class TestSecretStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(kBusDaemon) && QFile::exists(kKeyringDaemon),
                 "dbus-daemon and gnome-keyring must be installed (the test command installs them)");
        const QString why = m_session.Start(true);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // This process's store talks to the private Secret Service: the
        // address is set before QtKeychain first looks, and no desktop
        // leads it to another store.
        for (const QString& name : kDesktopVariables)
            qunsetenv(name.toLatin1().constData());
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_session.Address().toUtf8());
    }

    void storeReadRemove_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << "alpha-pass";
        QTest::newRow("blanks and markup") << " a <b> & \"c\" ";
        QTest::newRow("beyond ASCII") << QString::fromUtf8("p\xC3\xA4sswort \xE2\x9C\x93 \xF0\x9F\x94\x91");
        QTest::newRow("long") << QString(4000, 'k');
    }

    void storeReadRemove()
    {
        QFETCH(QString, password);
        const RpcEndpoint host{"client.example", 31417};

        Answer answer = Await([&](QObject* context, SecretCallback done) { m_store.Store(host, password, context, done); });
        QVERIFY2(answer.result && answer.result->status == SecretStatus::Ok, qPrintable(Describe(answer)));
        QVERIFY2(!answer.fromInsideTheCall, "the store answers from the event loop");

        answer = Await([&](QObject* context, SecretCallback done) { m_store.Read(host, context, done); });
        QVERIFY2(answer.result && answer.result->status == SecretStatus::Ok, qPrintable(Describe(answer)));
        QCOMPARE(answer.result->secret, password);

        answer = Await([&](QObject* context, SecretCallback done) { m_store.Remove(host, context, done); });
        QVERIFY2(answer.result && answer.result->status == SecretStatus::Ok, qPrintable(Describe(answer)));

        answer = Await([&](QObject* context, SecretCallback done) { m_store.Read(host, context, done); });
        QVERIFY2(answer.result && answer.result->status == SecretStatus::NotFound, qPrintable(Describe(answer)));
        QVERIFY(answer.result->secret.isEmpty());
    }

    // One password per host and port; the host name's case does not
    // matter; a second store replaces the first; removing what is not
    // there is no failure.
    void keptPerHostAndPort()
    {
        const RpcEndpoint first{"box.example", 31416};
        const RpcEndpoint otherPort{"box.example", 31420};
        auto store = [&](const RpcEndpoint& host, const QString& password) {
            return Await([&](QObject* context, SecretCallback done) { m_store.Store(host, password, context, done); });
        };
        auto read = [&](const RpcEndpoint& host) {
            const Answer answer =
                Await([&](QObject* context, SecretCallback done) { m_store.Read(host, context, done); });
            return answer.result && answer.result->status == SecretStatus::Ok ? answer.result->secret
                                                                              : "(" + Describe(answer) + ")";
        };
        QCOMPARE(store(first, "one").result->status, SecretStatus::Ok);
        QCOMPARE(store(otherPort, "two").result->status, SecretStatus::Ok);
        QCOMPARE(read(first), QString("one"));
        QCOMPARE(read(otherPort), QString("two"));
        QCOMPARE(read({"BOX.Example", 31416}), QString("one"));

        QCOMPARE(store({"Box.example", 31416}, "three").result->status, SecretStatus::Ok);
        QCOMPARE(read(first), QString("three"));

        for (const RpcEndpoint& host : {first, otherPort, first}) {
            const Answer removed =
                Await([&](QObject* context, SecretCallback done) { m_store.Remove(host, context, done); });
            QVERIFY2(removed.result && removed.result->status == SecretStatus::Ok, qPrintable(Describe(removed)));
        }
        const Answer gone = Await([&](QObject* context, SecretCallback done) { m_store.Read(otherPort, context, done); });
        QVERIFY2(gone.result && gone.result->status == SecretStatus::NotFound, qPrintable(Describe(gone)));
    }

    // A caller that goes away before the answer is not called.
    void callerGone()
    {
        bool called = false;
        {
            QObject context;
            m_store.Read({"gone.example", 31416}, &context, [&](const SecretResult&) { called = true; });
        }
        // The store's own answer still comes; a later call shows it came.
        const Answer answer = Await([&](QObject* context, SecretCallback done) {
            m_store.Probe(context, done);
        });
        QVERIFY2(answer.result && answer.result->status == SecretStatus::Ok, qPrintable(Describe(answer)));
        QTest::qWait(50);
        QVERIFY2(!called, "a callback whose context is gone must not run");
    }

    // The store says whether it can be used, in processes of their own (the
    // store behind QtKeychain is settled once per process).
    void probe_data()
    {
        QTest::addColumn<QString>("session");   // "none", "bus", "secret service"
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("expected");

        QTest::newRow("no session bus") << "none" << QStringList() << QStringList()
                                        << "probe: unavailable (Could not connect";
        QTest::newRow("a bus without a Secret Service")
            << "bus" << QStringList() << QStringList() << "probe: unavailable (The name org.freedesktop.secrets";
        QTest::newRow("Secret Service") << "secret service" << QStringList() << QStringList() << "probe: ok ()";
        QTest::newRow("Secret Service from a GUI application")
            << "secret service" << QStringList{"--gui"} << QStringList{"QT_QPA_PLATFORM=offscreen"} << "probe: ok ()";
        // Without Qt's GLib dispatcher the Secret Service library never
        // answers: the time limit ends the wait.
        QTest::newRow("no GLib main loop")
            << "secret service" << QStringList{"--timeout-ms", "1500"} << QStringList{"QT_NO_GLIB=1"}
            << "probe: unavailable (The secret store did not answer within 1.5 s.)";
    }

    void probe()
    {
        QFETCH(QString, session);
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, environment);
        QFETCH(QString, expected);

        QTemporaryDir nowhere;
        CPrivateSession bus;
        QProcessEnvironment env;
        if (session == "none") {
            env = QProcessEnvironment::systemEnvironment();
            for (const QString& name : kDesktopVariables)
                env.remove(name);
            env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + nowhere.filePath("no-bus"));
        } else if (session == "bus") {
            const QString why = bus.Start(false);
            QVERIFY2(why.isEmpty(), qPrintable(why));
            env = bus.Environment();
        } else {
            env = m_session.Environment();
        }
        for (const QString& setting : environment)
            env.insert(setting.section('=', 0, 0), setting.section('=', 1));

        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        probe.start(KESTROVA_SECRETPROBE, arguments);
        QVERIFY2(probe.waitForFinished(30000), "the probe must end");
        const QString output = QString::fromUtf8(probe.readAllStandardOutput());
        const QStringList lines = output.split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.size() == 2, qPrintable(output + QString::fromUtf8(probe.readAllStandardError())));
        QVERIFY2(lines[0].startsWith(expected), qPrintable(output));
        // A store that is not there fails a read; one that is finds nothing.
        const QString read = expected.startsWith("probe: ok") ? "read: not found" : "read: failed";
        QVERIFY2(lines[1].startsWith(read), qPrintable(output));
    }

private:
    CPrivateSession m_session;
    CKeychainSecretStore m_store;
};

QTEST_GUILESS_MAIN(TestSecretStore)
#include "test_secretstore.moc"
