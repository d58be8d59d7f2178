// The window's GUI RPC commands against one real BOINC client on loopback
// (Debian's 7.20), in a temporary data folder on a free port, with a
// password, fetching nothing and with no project; stopped whatever
// happens. The window takes that folder for this computer's data folder,
// so its gui_rpc_auth.cfg is this computer's client's password.
#include "support/boincclients.h"
#include "windowfixture.h"

#include "app/cliententry.h"
#include "app/rpcactivity.h"

#include <QProcess>

using namespace kestrova;
using namespace kestrova::test;

namespace {

constexpr int kGeneralPage = 1;
constexpr int kNoGpus = 1012;
constexpr int kTextPage = 2;
constexpr int kDataDir = 1011;

const QString kUnknownDataDir = "Unrecognized tag in cc_config.xml: <data_dir>";

bool Idle(const WindowFixture& f)
{
    QElapsedTimer clock;
    clock.start();
    while (f.W().activity->IsBusy() && clock.elapsed() < 60000)
        QTest::qWait(20);
    return !f.W().activity->IsBusy();
}

} // namespace

class TestClientPeer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(kBoincClient) && QFile::exists(kBoinccmd),
                 "Debian's boinc-client must be installed (the test command installs it)");
        QSet<quint16> ports;
        const quint16 port = FreePort(ports);
        QVERIFY2(port, "no free port");
        m_clients.push_back(std::make_unique<CBoincClient>("peer pass", port));
        const QString started = m_clients[0]->Start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString why = WaitUntilAnswering(m_clients);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void cleanupTestCase() { m_clients.clear(); }

    void openSaveReopenAndWatch()
    {
        CBoincClient& peer = *m_clients[0];
        const QString name = "localhost:" + QString::number(peer.Endpoint().port);
        QVERIFY(WriteAll(peer.ConfigPath(), kChangedFlags));

        WindowFixture f(false);
        f.client.dataDirectory = peer.Folder() + "/";
        f.client.localClient = peer.Endpoint();
        f.client.rpc.rpc.replyTimeoutMs = 15000;
        f.client.rpc.rereadWaitMs = 15000;
        WriteAll(peer.ConfigPath(), kDefaults);
        f.Start();
        QCOMPARE(f.Checked(kCpuSched), false);
        WriteAll(peer.ConfigPath(), kChangedFlags);
        f.dialogs.Take();

        // Open: the client's file on the pages, with this computer's password.
        f.dialogs.logins << ClientLogin{"localhost", peer.Endpoint().port, {}, true};
        f.MenuItem(f.W().openMenu, "From a &client...")->trigger();
        QVERIFY(Idle(f));
        QCOMPARE(f.dialogs.Take(), (QStringList{"client|localhost|31416|local offered", Loaded(name)}));
        QCOMPARE(f.PathLine(), name);
        QCOMPARE(f.Checked(kCpuSched), true);
        QVERIFY2(f.W().activity->Line().endsWith("read from BOINC client 7.20.5."), qPrintable(f.W().activity->Line()));

        // Save: the client writes the file it is sent and reports what it
        // does not know; the options that wait for its restart are named.
        f.Page(kGeneralPage).SetChecked(kNoGpus, true);
        f.Page(kTextPage).SetText(kDataDir, "/elsewhere");
        f.W().save->click();
        QVERIFY(Idle(f));
        QStringList asked = f.dialogs.Take();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].startsWith("report|Apply cc_config.xml|" + name + ": The client re-read the file: ")
                     && asked[0].endsWith(", 1 problem"),
                 qPrintable(asked[0]));
        const ClientReport report = f.dialogs.reports.last();
        QCOMPARE(report.problems, QStringList{kUnknownDataDir});
        QCOMPARE(report.restartOptions, QStringList{"no_gpus"});
        QVERIFY2(report.messages.size() > 1 && report.messages[0].endsWith(" Re-reading cc_config.xml"),
                 qPrintable(report.messages.join('\n')));
        // The client trims the text and ends it with one line feed.
        const QByteArray rendered = QByteArray::fromStdString(RenderDocument(f.window->Pages().All(), f.window->Commands().Kept()));
        QCOMPARE(ReadAll(peer.ConfigPath()), rendered.trimmed() + "\n");

        // A wrong password: one clear message, nothing changes.
        f.dialogs.logins << ClientLogin{"127.0.0.1", peer.Endpoint().port, "not the password", false};
        f.MenuItem(f.W().openMenu, "From a &client...")->trigger();
        QVERIFY(Idle(f));
        QCOMPARE(f.dialogs.Take(),
                 (QStringList{"client|localhost|" + QString::number(peer.Endpoint().port) + "|local offered",
                              "error|Load cc_config.xml|127.0.0.1:" + QString::number(peer.Endpoint().port)
                                  + ": wrong password."}));
        QCOMPARE(f.PathLine(), name);

        // The local file, saved into this client's data folder: boinccmd
        // has it re-read the file while the window reads its messages.
        f.W().open->click();
        QCOMPARE(f.dialogs.Take(), QStringList{Loaded(f.client.dataDirectory + "cc_config.xml")});
        f.client.request.kind = ApplyRequest::Kind::Local;
        const QString tool = "127.0.0.1:" + QString::number(peer.Endpoint().port);
        const QString folder = peer.Folder();
        f.client.request.launch = [tool, folder] {
            // boinccmd finds the password in its working folder.
            QProcess boinccmd;
            boinccmd.setProgram(kBoinccmd);
            boinccmd.setArguments({"--host", tool, "--read_cc_config"});
            boinccmd.setWorkingDirectory(folder);
            boinccmd.setStandardOutputFile(QProcess::nullDevice());
            return boinccmd.startDetached();
        };
        f.W().save->click();
        QVERIFY(Idle(f));
        asked = f.dialogs.Take();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].startsWith("report|Apply cc_config.xml|" + peer.Endpoint().ToString()
                                     + ": The client re-read the file: "),
                 qPrintable(asked[0] + "\n" + f.W().activity->Line()));
        QCOMPARE(f.dialogs.reports.last().problems, QStringList{kUnknownDataDir});

        // The client entry of the recent list reopens it without a question.
        const int entry = int(f.Commands().Recent().Entries().indexOf(ClientEntry(RpcEndpoint{"localhost", peer.Endpoint().port})));
        QVERIFY(entry > 0);
        f.W().openMenu->actions().at(kRecentStart + entry)->trigger();
        QVERIFY(Idle(f));
        QCOMPARE(f.dialogs.Take(), QStringList{Loaded(name)});
        QCOMPARE(f.PathLine(), name);
        QCOMPARE(f.Page(kTextPage).Text(kDataDir), QStringLiteral("/elsewhere"));
    }

private:
    std::vector<std::unique_ptr<CBoincClient>> m_clients;
};

QTEST_MAIN(TestClientPeer)
#include "test_clientpeer.moc"
