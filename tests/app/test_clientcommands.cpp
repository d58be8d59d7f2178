// The window's GUI RPC commands against a stand-in client in this process:
// opening a client's configuration, saving it back with the client's
// report, the client entries of the recent list, the progress line with
// its Cancel, and what follows a file saved where a client reads it.
#include "app/cliententry.h"
#include "app/rpcactivity.h"
#include "rpc/standin.h"
#include "windowfixture.h"

#include <QPushButton>
#include <QTcpServer>

using namespace kestrova;
using namespace kestrova::test;

Q_DECLARE_METATYPE(kestrova::test::StandInFault)

namespace {

constexpr int kGeneralPage = 1;
constexpr int kNoGpus = 1012;     // General flags page: applied only when the client starts
constexpr int kTextPage = 2;
constexpr int kDataDir = 1011;    // Text options page: a tag no client knows any more

const QString kFromClient = QStringLiteral("From a &client...");

// A port on 127.0.0.1 on which nothing listens.
quint16 ClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

ClientLogin Login(const QString& host, quint16 port, const QString& password, bool local)
{
    return {host, port, password, local};
}

// The window with a stand-in client on loopback. The local file is at the
// pages' defaults, so that a client's file shows on them.
struct ClientFixture : WindowFixture
{
    CStandInServer server;
    quint16 port = 0;

    explicit ClientFixture(StandInConfig config = {}) : server(std::move(config))
    {
        WriteAll(local, kDefaults);
        port = server.Listen();
        // The stand-in is this computer's client, whose password is in the data folder.
        client.localClient = {QStringLiteral("127.0.0.1"), port};
    }
    CRpcActivity& Activity() const { return *W().activity; }
    // Waits for the running GUI RPC operation to end.
    bool Idle(int timeoutMs = 15000) const
    {
        QElapsedTimer clock;
        clock.start();
        while (Activity().IsBusy() && clock.elapsed() < timeoutMs)
            QTest::qWait(10);
        return !Activity().IsBusy();
    }
    void SetLocalPassword(const QByteArray& line) const { WriteAll(data + "gui_rpc_auth.cfg", line); }
    // Opens the stand-in's file with the password of this computer's client.
    bool OpenFromClient(const QString& host = "localhost")
    {
        dialogs.logins << Login(host, port, {}, true);
        MenuItem(W().openMenu, kFromClient)->trigger();
        return Idle();
    }
};

} // namespace

class TestClientCommands : public QObject
{
    Q_OBJECT

private slots:
    // What "From a client..." asks, what it loads, and the one message each
    // failure gives. %1 in a row stands for the client, "host:port".
    void openFromClient_data()
    {
        QTest::addColumn<QString>("serverPassword");
        QTest::addColumn<QByteArray>("localPassword");   // gui_rpc_auth.cfg of this computer; null: none
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("useLocal");
        QTest::addColumn<QStringList>("passwords");      // answers to the password question
        QTest::addColumn<QByteArray>("clientFile");      // null: the client has none
        QTest::addColumn<StandInFault>("fault");
        QTest::addColumn<QStringList>("asked");          // after the client dialog; the last one as a prefix
        QTest::addColumn<QString>("loaded");             // "client", "local" (unchanged) or "none"
        QTest::addColumn<bool>("cpuSched");              // the flag the client's file turns on

        const QByteArray none;
        const QStringList noAnswers;
        const QString loaded = "info|Load cc_config.xml|%1 has been loaded successfully.";
        QTest::newRow("this computer's password")
            << "pw" << QByteArray("pw\r\n") << "localhost" << "" << true << noAnswers << kChangedFlags
            << StandInFault::None << QStringList{loaded} << "client" << true;
        QTest::newRow("typed password, address")
            << "p w" << none << "127.0.0.1" << "p w" << false << noAnswers << kChangedFlags << StandInFault::None
            << QStringList{loaded} << "client" << true;
        QTest::newRow("client without a password")
            << "" << none << "localhost" << "" << false << noAnswers << kChangedFlags << StandInFault::None
            << QStringList{loaded} << "client" << true;
        QTest::newRow("wrong password")
            << "pw" << none << "localhost" << "nope" << false << noAnswers << kChangedFlags << StandInFault::None
            << QStringList{"error|Load cc_config.xml|%1: wrong password."} << "local" << false;
        QTest::newRow("this computer's password does not fit: asked")
            << "pw" << QByteArray("other\n") << "localhost" << "" << true << QStringList{"pw"} << kChangedFlags
            << StandInFault::None << QStringList{"error|Load cc_config.xml|%1: wrong password.", "password|%1", loaded}
            << "client" << true;
        QTest::newRow("this computer's password does not fit, question cancelled")
            << "pw" << QByteArray("other\n") << "localhost" << "" << true << noAnswers << kChangedFlags
            << StandInFault::None << QStringList{"error|Load cc_config.xml|%1: wrong password.", "password|%1"}
            << "local" << false;
        QTest::newRow("client without a file: its defaults")
            << "pw" << QByteArray("pw") << "localhost" << "" << true << noAnswers << none << StandInFault::None
            << QStringList{"info|Load cc_config.xml|%1 has no cc_config.xml: the client runs on its defaults, which "
                           "the pages now show."}
            << "client" << false;
        QTest::newRow("a file that does not parse")
            << "pw" << QByteArray("pw") << "localhost" << "" << true << noAnswers << QByteArray("<cc_config><log_flags>")
            << StandInFault::None
            << QStringList{"error|Load cc_config.xml|Failed to load %1!\nError reading end tag. (line 2, column 1)"}
            << "none" << false;
        QTest::newRow("an answer that is no GUI RPC reply")
            << "" << none << "localhost" << "" << false << noAnswers << kChangedFlags << StandInFault::Garbage
            << QStringList{"error|Load cc_config.xml|%1: the answer to "} << "local" << false;
        QTest::newRow("nothing listening")
            << "" << none << "127.0.0.1" << "" << false << noAnswers << kChangedFlags << StandInFault::Close
            << QStringList{"error|Load cc_config.xml|%1: connection refused."} << "local" << false;
        QTest::newRow("not a host")
            << "" << none << "a b" << "" << false << noAnswers << kChangedFlags << StandInFault::None
            << QStringList{"error|Load cc_config.xml|\"a b\" is not a host name."} << "local" << false;
    }
    void openFromClient()
    {
        QFETCH(QString, serverPassword);
        QFETCH(QByteArray, localPassword);
        QFETCH(QString, host);
        QFETCH(QString, typed);
        QFETCH(bool, useLocal);
        QFETCH(QStringList, passwords);
        QFETCH(QByteArray, clientFile);
        QFETCH(StandInFault, fault);
        QFETCH(QStringList, asked);
        QFETCH(QString, loaded);
        QFETCH(bool, cpuSched);

        StandInConfig config;
        config.password = serverPassword;
        config.ccConfig = clientFile;
        config.fault = fault;
        ClientFixture f(config);
        QVERIFY(f.port);
        if (!localPassword.isNull())
            f.SetLocalPassword(localPassword);
        // "Nothing listening": the port of a stand-in that has gone.
        const bool closed = fault == StandInFault::Close;
        if (closed)
            f.server.Shut();
        // What the local file keeps that no page edits (a comment).
        WriteAll(f.local, "<cc_config><!-- kept --><log_flags/><options/></cc_config>");
        f.Start();
        f.dialogs.Take();
        f.dialogs.passwords.append(passwords);
        f.dialogs.logins << Login(host, f.port, typed, useLocal);
        f.MenuItem(f.W().openMenu, kFromClient)->trigger();
        QVERIFY2(f.Idle(), "the operation must end");

        const QString name = RpcEndpoint{host, f.port}.ToString();
        QStringList got = f.dialogs.Take();
        QVERIFY2(!got.isEmpty(), "the client dialog was not asked");
        QCOMPARE(got.takeFirst(),
                 QStringLiteral("client|localhost|31416|%1").arg(localPassword.isNull() ? "no local" : "local offered"));
        QVERIFY2(got.size() == asked.size(), qPrintable(got.join('\n')));
        for (int i = 0; i < asked.size(); ++i) {
            const QString expected = asked[i].arg(name);
            const bool last = i + 1 == asked.size();
            QVERIFY2(last ? got[i].startsWith(expected) : got[i] == expected,
                     qPrintable(got[i] + "\nexpected " + expected));
        }

        if (loaded == "client") {
            QCOMPARE(f.PathLine(), name);
            QCOMPARE(f.Commands().LoadedClient(), std::optional<RpcEndpoint>(RpcEndpoint{host, f.port}));
            QCOMPARE(f.Commands().Recent().Entries().first(), ClientEntry({host, f.port}));
            QCOMPARE(f.MenuTexts(f.W().openMenu).at(kRecentStart), "&1 " + name + " (BOINC client)");
            QVERIFY2(!f.W().remove->isEnabled(), "a client's configuration is no file to delete");
        } else {
            QCOMPARE(f.PathLine(), loaded == "local" ? f.local : QStringLiteral("No file is loaded!"));
            QVERIFY(!f.Commands().LoadedClient());
            QVERIFY(!f.Commands().Recent().Entries().contains(ClientEntry({host, f.port})));
        }
        QCOMPARE(f.Checked(kCpuSched), cpuSched);
        // A client's configuration, an empty one included, replaces what was kept.
        const std::string shown = RenderDocument(f.window->Pages().All(), f.Commands().Kept());
        QVERIFY2((shown.find("<!-- kept -->") != std::string::npos) == (loaded != "client"), shown.c_str());
        QVERIFY2(!f.server.Requests().contains("set_cc_config") && !f.server.Requests().contains("read_cc_config"),
                 "opening changes nothing on the client");
        QVERIFY2(f.W().open->isEnabled() && f.W().save->isEnabled(), "the commands are back");
        QVERIFY2(f.client.applied.isEmpty(), "no apply step for a client");
    }

    // Save sends the file the pages render to the client, has it re-read
    // it and shows its account: the problem lines first and the options
    // that wait for a restart, named when they changed.
    void saveToClient()
    {
        StandInConfig config;
        config.password = "pw";
        config.ccConfig = kChangedFlags;
        config.rereadMessages = {{2, "Unrecognized tag in cc_config.xml: <data_dir>"},
                                 {1, "log flags: file_xfer, sched_ops, task, cpu_sched"}};
        ClientFixture f(config);
        QVERIFY(f.port);
        f.SetLocalPassword("pw\n");
        f.Start();
        QVERIFY(f.OpenFromClient());
        f.dialogs.Take();

        CPageWidget& general = f.Page(kGeneralPage);
        general.SetChecked(kNoGpus, true);
        f.Page(kTextPage).SetText(kDataDir, "/somewhere");
        f.W().save->click();
        QVERIFY2(f.Activity().IsBusy(), "the send runs without blocking the window");
        QVERIFY2(!f.W().save->isEnabled() && !f.W().open->isEnabled(), "no second command while it runs");
        QVERIFY(f.Idle());

        const QString name = "localhost:" + QString::number(f.port);
        const QString headline = name + ": The client re-read the file: 1 option applied, 1 problem";
        QCOMPARE(f.dialogs.Take(), QStringList{"report|Apply cc_config.xml|" + headline});
        // The same text a file save writes, sent as it is.
        QCOMPARE(f.server.ReceivedConfig(), QByteArray::fromStdString(RenderDocument(f.window->Pages().All(), f.window->Commands().Kept())));
        QVERIFY(f.server.ReceivedConfig().contains("<no_gpus>1</no_gpus>"));
        const ClientReport& report = f.dialogs.reports.last();
        QCOMPARE(report.problems, QStringList{"Unrecognized tag in cc_config.xml: <data_dir>"});
        QCOMPARE(report.restartOptions, QStringList{"no_gpus"});
        QCOMPARE(report.messages.size(), 3);
        QVERIFY2(report.messages[0].endsWith(" Re-reading cc_config.xml"), qPrintable(report.messages[0]));
        QCOMPARE(f.Activity().Line(), headline);
        QCOMPARE(f.PathLine(), name);
        QVERIFY2(f.client.applied.isEmpty(), "no apply step for a client");

        // Sent again unchanged: nothing waits for a restart any more.
        f.W().save->click();
        QVERIFY(f.Idle());
        QCOMPARE(f.dialogs.reports.last().restartOptions, QStringList{});

        // The client's password changed: said once, and asked at the next Save.
        f.server.Config().password = "new";
        f.W().save->click();
        QVERIFY(f.Idle());
        QCOMPARE(f.dialogs.Take(), (QStringList{"report|Apply cc_config.xml|" + headline,
                                                "error|Save cc_config.xml|" + name + ": wrong password."}));
        f.dialogs.passwords << "new";
        f.W().save->click();
        QVERIFY(f.Idle());
        QCOMPARE(f.dialogs.Take(), (QStringList{"password|" + name, "report|Apply cc_config.xml|" + headline}));
    }

    // A client entry of the recent list reopens the client, asking for the
    // password unless this computer's client has it.
    void recentClientReopens_data()
    {
        QTest::addColumn<QByteArray>("localPassword");   // null: none
        QTest::addColumn<QStringList>("passwords");
        QTest::addColumn<QStringList>("asked");          // %1: the client
        QTest::addColumn<bool>("loaded");

        const QString loaded = "info|Load cc_config.xml|%1 has been loaded successfully.";
        QTest::newRow("this computer's password") << QByteArray("Kq7-secret\n") << QStringList{} << QStringList{loaded}
                                                  << true;
        QTest::newRow("asked") << QByteArray() << QStringList{"Kq7-secret"} << QStringList{"password|%1", loaded} << true;
        QTest::newRow("asked and cancelled") << QByteArray() << QStringList{} << QStringList{"password|%1"} << false;
    }
    void recentClientReopens()
    {
        QFETCH(QByteArray, localPassword);
        QFETCH(QStringList, passwords);
        QFETCH(QStringList, asked);
        QFETCH(bool, loaded);

        StandInConfig config;
        config.password = "Kq7-secret";
        config.ccConfig = kChangedFlags;
        ClientFixture f(config);
        QVERIFY(f.port);
        if (!localPassword.isNull())
            f.SetLocalPassword(localPassword);
        const RpcEndpoint client{"127.0.0.1", f.port};
        f.settings->setValue("Recent File List/File1", ClientEntry(client));
        f.Start();
        QCOMPARE(f.Commands().Recent().Entries(), (QStringList{f.local, ClientEntry(client)}));
        f.dialogs.Take();
        f.dialogs.passwords.append(passwords);
        f.W().openMenu->actions().at(kRecentStart + 1)->trigger();
        QVERIFY(f.Idle());

        QStringList expected;
        for (const QString& entry : asked)
            expected << entry.arg(client.ToString());
        QCOMPARE(f.dialogs.Take(), expected);
        QCOMPARE(f.PathLine(), loaded ? client.ToString() : f.local);
        QCOMPARE(f.Checked(kCpuSched), loaded);
        QCOMPARE(f.Commands().Recent().Entries().first(), loaded ? ClientEntry(client) : f.local);

        // Stored as the client, never with a password.
        const auto stored = f.Close();
        QStringList values;
        for (const QString& key : stored->allKeys())
            values << key + "=" + stored->value(key).toString();
        QVERIFY2(values.contains("Recent File List/File" + QString::number(loaded ? 1 : 2) + "=" + ClientEntry(client)),
                 qPrintable(values.join('\n')));
        // (A password no temporary folder's random name holds.)
        QVERIFY2(!values.join('\n').contains("Kq7-secret"), qPrintable(values.join('\n')));
    }

    // This computer's password is its client's, on that client's port: a
    // client on another port of this computer is asked for its own.
    void localPasswordOnlyForThisComputersClient()
    {
        StandInConfig config;
        config.password = "pw";
        config.ccConfig = kChangedFlags;
        ClientFixture f(config);
        QVERIFY(f.port);
        f.SetLocalPassword("pw\n");
        f.client.localClient.port = quint16(f.port == 65535 ? 1 : f.port + 1);
        f.Start();
        f.dialogs.Take();
        f.dialogs.passwords << "pw";
        QVERIFY(f.OpenFromClient());
        const QString name = RpcEndpoint{"localhost", f.port}.ToString();
        QCOMPARE(f.dialogs.Take(),
                 (QStringList{"client|localhost|31416|local offered", "password|" + name, Loaded(name)}));
        QCOMPARE(f.PathLine(), name);
    }

    // An entry of the client form stored by hand that names no client.
    void brokenClientEntry()
    {
        ClientFixture f;
        const QString entry = "boinc-gui-rpc://a b:1";
        f.settings->setValue("Recent File List/File1", entry);
        f.Start();
        f.dialogs.Take();
        f.W().openMenu->actions().at(kRecentStart + 1)->trigger();
        QCOMPARE(f.dialogs.Take(), QStringList{"error|Load cc_config.xml|" + entry + " names no client."});
        QCOMPARE(f.PathLine(), f.local);
        QCOMPARE(f.Commands().Recent().Entries(), (QStringList{f.local, entry}));
    }

    // Delete is not offered for a client's configuration, nor done.
    void noDeleteForAClient()
    {
        StandInConfig config;
        config.ccConfig = kChangedFlags;
        ClientFixture f(config);
        QVERIFY(f.port);
        f.SetLocalPassword("\n");   // no password
        f.Start();
        QVERIFY(f.W().remove->isEnabled());
        QVERIFY(f.OpenFromClient());
        QCOMPARE(f.PathLine(), "localhost:" + QString::number(f.port));
        QVERIFY(!f.W().remove->isEnabled());
        f.dialogs.Take();
        f.dialogs.yesNo << true;
        f.Commands().OnDelete();
        QCOMPARE(f.dialogs.Take(), QStringList{});
        QCOMPARE(f.Checked(kCpuSched), true);
        QVERIFY(f.Commands().LoadedClient());

        // A file opened after it can be deleted again.
        f.W().open->click();
        QCOMPARE(f.PathLine(), f.local);
        QVERIFY(f.W().remove->isEnabled());
    }

    // While a client is slow the window stays usable, says what it is
    // doing, and Cancel ends the wait with nothing changed.
    void progressAndCancel()
    {
        StandInConfig config;
        config.ccConfig = kChangedFlags;
        config.replyDelayMs = 3000;
        ClientFixture f(config);
        QVERIFY(f.port);
        f.Start();
        QVERIFY(f.Show());
        f.dialogs.Take();
        f.dialogs.logins << Login("localhost", f.port, {}, false);
        f.MenuItem(f.W().openMenu, kFromClient)->trigger();
        QVERIFY(f.Activity().IsBusy());
        QTRY_VERIFY2(f.Activity().Line().startsWith("localhost:" + QString::number(f.port) + ": reading cc_config.xml"),
                     qPrintable(f.Activity().Line()));
        QVERIFY(f.Activity().CancelButton()->isVisible());
        QCOMPARE(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
                 Qt::BusyCursor);
        QVERIFY(!f.W().open->isEnabled() && !f.W().save->isEnabled() && !f.W().remove->isEnabled());
        // The pages still take input.
        QTest::mouseClick(f.Page(0).Control(kTask), Qt::LeftButton);
        QCOMPARE(f.Checked(kTask), false);

        QTest::mouseClick(f.Activity().CancelButton(), Qt::LeftButton);
        QVERIFY(!f.Activity().IsBusy());
        QCOMPARE(f.Activity().Line(), QStringLiteral("Cancelled."));
        QVERIFY(!f.Activity().CancelButton()->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(f.W().open->isEnabled() && f.W().save->isEnabled() && f.W().remove->isEnabled());
        QCOMPARE(f.dialogs.Take(), QStringList{"client|localhost|31416|no local"});
        QCOMPARE(f.PathLine(), f.local);
        QCOMPARE(f.Checked(kCpuSched), false);
        // The answer that comes after the cancel changes nothing either.
        QTest::qWait(3500);
        QCOMPARE(f.Checked(kCpuSched), false);
        QCOMPARE(f.dialogs.Take(), QStringList{});

        // The window may close while an operation runs. The edit above is
        // given up first.
        f.dialogs.saveChoices << SaveChoice::Discard;
        f.dialogs.logins << Login("localhost", f.port, {}, false);
        f.MenuItem(f.W().openMenu, kFromClient)->trigger();
        QVERIFY(f.Activity().IsBusy());
        f.window.reset();
        QVERIFY(!QApplication::overrideCursor());
        QTest::qWait(3500);
        QCOMPARE(f.dialogs.Take(),
                 (QStringList{"savechanges|Save cc_config.xml|" + f.local
                                  + " has changes that are not saved. Save them first?",
                              "client|localhost|" + QString::number(f.port) + "|no local"}));
    }

    // A file saved into this computer's client's data folder: the client's
    // messages are watched while boinccmd (played here) has it re-read the
    // file; where no client answers, one line says so.
    void localClientWatched_data()
    {
        QTest::addColumn<bool>("listening");
        QTest::addColumn<bool>("starts");      // whether the tool starts
        QTest::addColumn<bool>("rereads");     // whether the client logs the re-read
        QTest::addColumn<QString>("report");   // the report's headline after "host:port: "; "" for none
        QTest::addColumn<QString>("line");     // the progress line afterwards; %1: the client

        QTest::newRow("the client re-reads it")
            << true << true << true << "The client re-read the file: 0 options applied, 1 problem"
            << "%1: The client re-read the file: 0 options applied, 1 problem";
        QTest::newRow("no client answers")
            << false << true << true << ""
            << "No BOINC client answers on this computer (%1); it reads the file when it starts.";
        QTest::newRow("the tool does not start")
            << true << false << false << ""
            << "boinccmd could not be started: the client has not been told to re-read the file.";
        QTest::newRow("the client says nothing")
            << true << true << false << ""
            << "%1: the client did not report re-reading its cc_config.xml within 0.5 s.";
    }
    void localClientWatched()
    {
        QFETCH(bool, listening);
        QFETCH(bool, starts);
        QFETCH(bool, rereads);
        QFETCH(QString, report);
        QFETCH(QString, line);

        StandInConfig config;
        config.password = "pw";   // not needed for watching from this computer
        ClientFixture f(config);
        QVERIFY(f.port);
        const quint16 port = listening ? f.port : ClosedPort();
        f.client.localClient = {"127.0.0.1", port};
        f.client.rpc.rereadWaitMs = 500;
        int launches = 0;
        f.client.request.kind = ApplyRequest::Kind::Local;
        f.client.request.launch = [&] {
            ++launches;
            if (starts && rereads) {
                f.server.Log(1, "Re-reading cc_config.xml");
                f.server.Log(2, "Unrecognized tag in cc_config.xml: <data_dir>");
                f.server.Log(1, "log flags: file_xfer, sched_ops, task");
            }
            return starts;
        };
        f.Start();
        f.dialogs.Take();
        f.Page(kGeneralPage).SetChecked(kNoGpus, true);
        f.W().save->click();
        QVERIFY(f.Idle());

        const QString name = "127.0.0.1:" + QString::number(port);
        QCOMPARE(launches, 1);
        QCOMPARE(f.client.applied, QStringList{f.local});
        QCOMPARE(f.dialogs.Take(),
                 report.isEmpty() ? QStringList{} : QStringList{"report|Apply cc_config.xml|" + name + ": " + report});
        QCOMPARE(f.Activity().Line(), line.arg(name));
        if (!report.isEmpty()) {
            QCOMPARE(f.dialogs.reports.last().problems, QStringList{"Unrecognized tag in cc_config.xml: <data_dir>"});
            QCOMPARE(f.dialogs.reports.last().restartOptions, QStringList{"no_gpus"});
            QVERIFY2(!f.server.Requests().contains("auth1"), "no password is needed on this computer");
        }
    }

    // A file on a network share: its client is asked over GUI RPC with the
    // share's password; the information message stays, followed by the
    // client's account or one line.
    // After Delete, the client's "cc_config.xml not found" is the answer
    // asked for: among its messages, no problem.
    void deleteWatched()
    {
        ClientFixture f;
        QVERIFY(f.port);
        f.client.rpc.rereadWaitMs = 500;
        f.client.request.kind = ApplyRequest::Kind::Local;
        f.client.request.launch = [&] {
            f.server.Log(1, "Re-reading cc_config.xml");
            f.server.Log(1, "cc_config.xml not found - using defaults");
            f.server.Log(1, "log flags: file_xfer, sched_ops, task");
            return true;
        };
        f.Start();
        f.dialogs.Take();
        f.dialogs.yesNo << true;
        f.W().remove->click();
        QVERIFY(f.Idle());
        const QString name = "127.0.0.1:" + QString::number(f.port);
        QCOMPARE(f.dialogs.Take(),
                 (QStringList{"question|Delete cc_config.xml|Do u want to delete the " + f.local + "?",
                              "report|Apply cc_config.xml|" + name
                                  + ": The client re-read the file: 0 options applied, no problems"}));
        QCOMPARE(f.dialogs.reports.last().problems, QStringList{});
        QVERIFY2(f.dialogs.reports.last().messages.join('\n').contains("cc_config.xml not found - using defaults"),
                 qPrintable(f.dialogs.reports.last().messages.join('\n')));
    }

    void remoteClientAsked_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<bool>("report");
        QTest::addColumn<QString>("line");   // %1: the client

        QTest::newRow("the client re-reads it") << "pw" << true << true
                                                << "%1: The client re-read the file: 0 options applied, 1 problem";
        QTest::newRow("wrong password") << "nope" << true << false << "%1: wrong password.";
        QTest::newRow("no client answers") << "pw" << false << false << "%1: connection refused.";
    }
    void remoteClientAsked()
    {
        QFETCH(QString, password);
        QFETCH(bool, listening);
        QFETCH(bool, report);
        QFETCH(QString, line);

        StandInConfig config;
        config.password = "pw";
        config.rereadMessages = {{2, "Unrecognized tag in cc_config.xml: <data_dir>"},
                                 {1, "log flags: file_xfer, sched_ops, task"}};
        ClientFixture f(config);
        QVERIFY(f.port);
        const quint16 port = listening ? f.port : ClosedPort();
        f.client.request.kind = ApplyRequest::Kind::Remote;
        f.client.request.host = "127.0.0.1";
        f.client.request.port = port;
        f.client.request.password = password;
        f.client.request.information = "\\\\pc2\\share\\cc_config.xml has been modified, please check";
        f.Start();
        f.dialogs.Take();
        f.W().save->click();
        QVERIFY(f.Idle());

        const QString name = "127.0.0.1:" + QString::number(port);
        QStringList expected{"info|Apply cc_config.xml|\\\\pc2\\share\\cc_config.xml has been modified, please check"};
        if (report)
            expected << "report|Apply cc_config.xml|" + line.arg(name);
        QCOMPARE(f.dialogs.Take(), expected);
        QVERIFY2(f.Activity().Line().startsWith(line.arg(name)), qPrintable(f.Activity().Line()));
        QVERIFY2(!f.server.Requests().contains("set_cc_config"), "the share holds the file already");
        QCOMPARE(f.server.Requests().contains("read_cc_config"), report);
    }
};

QTEST_MAIN(TestClientCommands)
#include "test_clientcommands.moc"
