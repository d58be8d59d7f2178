// The whole path against a real BOINC client: the pages save a
// configuration into the client's data folder, ApplyConfiguration launches
// boinccmd, and the client's own messages show what it made of the file.
//
// The client runs in a temporary data folder with no project, does not
// fetch anything at start (--no_info_fetch) and accepts GUI RPCs from this
// machine only. It listens on the default GUI RPC port, which the local
// launch addresses, so this test needs that port to itself.
#include "client/client.h"
#include "client/lookup.h"
#include "document/configdocument.h"
#include "installedplatform.h"
#include "support/boincclients.h"
#include "support/files.h"
#include "support/lineend.h"
#include "support/pagefixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <memory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kestrova;
using namespace kestrova::test;

namespace {

constexpr quint16 kGuiRpcPort = 31416;

bool PortIsFree(quint16 port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool free = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return free;
}

// The number of the client's latest message; -1 when it does not answer.
int LatestMessage(const CBoincClient& client)
{
    QString output;
    if (!client.Tool({"--get_message_count"}, &output))
        return -1;
    static const QRegularExpression number(R"(Greatest message sequence number: (\d+))");
    const QRegularExpressionMatch match = number.match(output);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// What the client says when it re-reads `bytes` as its configuration:
// its "Config:" lines, its log flags and proxies, and its problems, each
// sorted. Messages are asked for from the latest one on: the GUI RPC log
// of earlier ones may hold text that the message list cannot carry.
struct Reread
{
    bool reread = false;
    QStringList config;
    QStringList settings;
    QStringList problems;
};
Reread RereadConfiguration(const CBoincClient& client, const QByteArray& bytes)
{
    Reread said;
    const int latest = LatestMessage(client);
    // boinccmd returns when the client has answered, after the re-read.
    if (latest < 0 || !WriteAll(client.ConfigPath(), bytes) || !client.Tool({"--read_cc_config"}))
        return said;
    said.reread = true;
    for (const QString& message : client.Messages(latest)) {
        if (message.startsWith("Config: "))
            said.config << message;
        // "log flags: file_xfer, sched_ops, task", "Using proxy info from
        // cc_config.xml", "Using HTTP proxy 127.0.0.1:9"
        if (message.startsWith("log flags: ") || message.startsWith("Using "))
            said.settings << message;
    }
    said.settings.sort();
    said.problems = client.Messages(latest, true);
    said.config.sort();
    said.problems.sort();
    return said;
}

// The log flags that the Logging page shows on, by element name.
QSet<QString> FlagsOn(BoundPageSet& set)
{
    QSet<QString> on;
    const COptionPage& logging = set.pages.logging;
    for (const ControlSpec& control : logging.Template().controls) {
        if (control.kind == ControlKind::CheckBox && set.ControlsOf(logging).IsChecked(control.id))
            on << QString(control.text);
    }
    return on;
}

} // namespace

class TestBoincPeer : public QObject
{
    Q_OBJECT

private slots:
    void applyMakesTheClientRereadItsConfiguration()
    {
        QVERIFY2(QFile::exists(kBoincClient) && QFile::exists(kBoinccmd),
                 "Debian's boinc-client must be installed (the test command installs it)");
        QVERIFY2(PortIsFree(kGuiRpcPort),
                 "GUI RPC port 31416 is in use: stop the BOINC client running on this machine for this test");

        // Its data folder beside the build, not in /tmp, which may be a RAM
        // disk, where nothing would be applied. The local apply finds the
        // password in the folder.
        BoincClients clients;
        clients.push_back(std::make_unique<CBoincClient>("peer-secret", kGuiRpcPort, QDir::currentPath()));
        CBoincClient& client = *clients.front();
        const QString data = client.Folder() + "/";
        CInstalledPlatform platform(data, "/usr/bin/");
        QVERIFY2(ClassifyLocation(platform, U(client.ConfigPath())) == kDriveFixed,
                 qPrintable(data + " is not on a local disk; run the tests from a build folder on one"));

        QString why = client.Start();
        QVERIFY2(why.isEmpty(), qPrintable(why));
        why = WaitUntilAnswering(clients);   // as itself: its data folder in its messages
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY2(QFile::exists(data + "gui_rpc_auth.cfg"), "no password file");

        // Options on every page, read into the pages and saved by them.
        BoundPageSet set;
        MessageLog log;
        const QString fixture = QStringLiteral(KESTROVA_TEST_DATA "/peer.xml");
        QVERIFY(LoadDocument(fixture, set.List(), set.kept, log.Owner()));
        const QString path = data + "cc_config.xml";
        QVERIFY(SaveDocument(path, set.List(), set.kept));
        QCOMPARE(ReadAll(path), WithSavedLineEnds(ReadAll(fixture)));

        const int before = int(client.Messages().size());
        log.messages.clear();
        ApplyConfiguration(path, log.Owner(), platform);
        QVERIFY2(log.messages.isEmpty(), "the local apply shows nothing");

        QStringList after;
        QTRY_VERIFY2_WITH_TIMEOUT((after = client.Messages().mid(before)).contains("Re-reading cc_config.xml"),
                                  qPrintable("the client did not re-read its configuration:\n" + client.Log()),
                                  20000);
        after = after.mid(after.indexOf("Re-reading cc_config.xml"));

        QSet<QString> flags;
        QStringList config;
        QSet<QString> unrecognised;
        static const QRegularExpression unrecognisedTag("^Unrecognized tag in cc_config.xml: <(.*)>$");
        for (const QString& message : after) {
            if (message.startsWith("log flags: ")) {
                const QStringList names = message.mid(11).split(", ");
                flags.unite(QSet<QString>(names.begin(), names.end()));
            }
            if (message.startsWith("Config: "))
                config << message;
            if (const auto match = unrecognisedTag.match(message); match.hasMatch())
                unrecognised << match.captured(1);
        }
        // The client lists every log flag it knows except these three,
        // which it reads without listing them.
        const QSet<QString> unlisted = {"disk_usage_debug", "suspend_debug", "trickle_debug"};
        QCOMPARE(flags, FlagsOn(set) - unlisted);
        // data_dir has been unknown to clients for years; every other
        // element is one this client reads.
        QCOMPARE(unrecognised, QSet<QString>{"data_dir"});
        const QStringList expected = {
            "Config: abort jobs on exit",
            "Config: disallow project attach",
            "Config: don't check file sizes",
            "Config: alternate platform: i686-pc-linux-gnu",
            "Config: don't compute while kestrova-peer-test-app is running",
            "Config: don't use GPUs while kestrova-peer-test-gpu-app is running",
            "Config: exit before start task",
            "Config: fetch minimal work",
            "Config: fetch on update",
            "Config: use HTTP 1.0",
            "Config: ignoring NVIDIA GPU 0",
            "Config: ignoring NVIDIA GPU 1",
            "Config: ignoring AMD/ATI GPU 0",
            "Config: ignoring Intel GPU 0",
            "Config: event log limit 5000 lines",
            "Config: simulate 1 CPUs",
            "Config: don't use coprocessors",
            "Config: run apps at regular priority",
            "Config: report completed tasks immediately",
            "Config: use all coprocessors",
        };
        QCOMPARE(QSet<QString>(config.begin(), config.end()), QSet<QString>(expected.begin(), expected.end()));
        for (const char* proxy : {"Using HTTP proxy 127.0.0.1:9", "Using SOCKS proxy 127.0.0.1:9"})
            QVERIFY2(after.contains(proxy), proxy);

        // A volunteer's file with GPU exclusions, a coproc, newer and
        // unknown options and proxy switches, then the same file with one
        // log flag ticked and saved by the pages: the client reads the same
        // configuration from both and finds no more problems in the saved
        // one. The same problems, in fact: with no project attached, each
        // GPU exclusion it reads is one.
        BoundPageSet volunteer;
        const QString original = QStringLiteral(KESTROVA_PAGES_DATA "/volunteer.xml");
        QVERIFY(LoadDocument(original, volunteer.List(), volunteer.kept, log.Owner()));
        volunteer.ControlsOf(volunteer.pages.logging).SetChecked(1011, true);   // cpu_sched
        const QByteArray saved = QByteArray::fromStdString(RenderDocument(volunteer.List(), volunteer.kept));
        const Reread asWritten = RereadConfiguration(client, ReadAll(original));
        const Reread afterSave = RereadConfiguration(client, saved);
        QVERIFY2(asWritten.config.contains("Config: use all coprocessors"), qPrintable(asWritten.config.join('\n')));
        QCOMPARE(asWritten.problems, (QStringList{
                                         "Unrecognized tag in cc_config.xml: <future_option_from_2030>",
                                         "cc_config.xml: bad URL in GPU exclusion: https://einsteinathome.org/",
                                         "cc_config.xml: bad URL in GPU exclusion: "
                                         "https://milkyway.cs.rpi.edu/milkyway/",
                                     }));
        QCOMPARE(afterSave.config, asWritten.config);
        QCOMPARE(afterSave.problems, asWritten.problems);
    }

    // Files whose reading by the client the pages must follow, loaded and
    // saved without an edit: a running client (on a free port) applies the
    // same from the save as from the file. Each row also names one thing
    // the client says of the file, so that a client that read neither would
    // not pass.
    void saveKeepsWhatTheClientMakesOfAFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("shows");

        QTest::newRow("hex flag")
            << QByteArray("<cc_config><log_flags><checkpoint_debug>0x1</checkpoint_debug></log_flags></cc_config>")
            << "log flags: file_xfer, sched_ops, task, checkpoint_debug";
        QTest::newRow("two options sections")
            << QByteArray("<cc_config>\n"
                          "<options><ncpus>2</ncpus><alt_platform>a</alt_platform>"
                          "<exclusive_app>kestrova-peer-app</exclusive_app></options>\n"
                          "<options><ncpus>3</ncpus><alt_platform>b</alt_platform></options>\n"
                          "</cc_config>")
            << "Config: simulate 3 CPUs";
        QTest::newRow("proxy switched off under a server name")
            << QByteArray("<cc_config><options><proxy_info><use_http_proxy>0</use_http_proxy>"
                          "<http_server_name>127.0.0.1</http_server_name><http_server_port>9</http_server_port>"
                          "</proxy_info></options></cc_config>")
            << "Using HTTP proxy 127.0.0.1:9";
        // The client keeps the GPU exclusions of an earlier section, where
        // BOINC's library (and so a reader that follows it) clears them.
        QTest::newRow("GPU exclusion in the first of two options sections")
            << QByteArray("<cc_config>\n"
                          "<options><exclude_gpu><url>http://127.0.0.1:9/</url></exclude_gpu></options>\n"
                          "<options><ncpus>2</ncpus></options>\n"
                          "</cc_config>")
            << "cc_config.xml: bad URL in GPU exclusion: http://127.0.0.1:9/";
        // It passes over an exclusion without a URL and reads on, where the
        // library's reader leaves the section.
        QTest::newRow("GPU exclusion without a URL")
            << QByteArray("<cc_config><options><exclude_gpu><device_num>1</device_num></exclude_gpu>"
                          "<ncpus>2</ncpus></options></cc_config>")
            << "Config: simulate 2 CPUs";
    }

    void saveKeepsWhatTheClientMakesOfAFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, shows);
        QVERIFY2(QFile::exists(kBoincClient) && QFile::exists(kBoinccmd),
                 "Debian's boinc-client must be installed (the test command installs it)");
        // One client on a free port for all rows.
        if (m_clients.empty()) {
            const QString why = StartClients({QString()}, m_clients);
            QVERIFY2(why.isEmpty(), qPrintable(why));
        }
        const CBoincClient& client = *m_clients.front();

        BoundPageSet set;
        MessageLog log;
        QVERIFY(ParseDocument(file, "cc_config.xml", set.List(), set.kept, log.Owner()));
        const QByteArray saved = QByteArray::fromStdString(RenderDocument(set.List(), set.kept));

        const Reread asWritten = RereadConfiguration(client, file);
        const Reread afterSave = RereadConfiguration(client, saved);
        QVERIFY2(asWritten.reread && afterSave.reread, qPrintable("the client did not re-read:\n" + client.Log()));
        const QStringList said = asWritten.config + asWritten.settings + asWritten.problems;
        QVERIFY2(said.contains(shows), qPrintable(said.join('\n')));
        const QString why = "--- saved\n" + QString::fromUtf8(saved);
        QVERIFY2(afterSave.config == asWritten.config,
                 qPrintable(asWritten.config.join('\n') + "\n--- after a save\n" + afterSave.config.join('\n') + '\n' + why));
        QVERIFY2(afterSave.settings == asWritten.settings,
                 qPrintable(asWritten.settings.join('\n') + "\n--- after a save\n" + afterSave.settings.join('\n') + '\n' + why));
        // A save may leave out what the client could not read, but adds no
        // problem.
        for (const QString& problem : afterSave.problems)
            QVERIFY2(asWritten.problems.contains(problem), qPrintable("after a save: " + problem + '\n' + why));
    }

private:
    BoincClients m_clients;
};

QTEST_GUILESS_MAIN(TestBoincPeer)
#include "test_boincpeer.moc"
