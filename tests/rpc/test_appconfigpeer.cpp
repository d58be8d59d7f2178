// A project's app_config.xml against the real 7.20 client on loopback: a
// client of its own in a temporary data folder, attached (through its
// client_state.xml) to a project on a loopback URL with two applications
// and a GPU plan class. Its network is off: nothing is fetched.
#include "appconfig/appconfigdocument.h"
#include "appconfig/projects.h"
#include "rpc/appconfigrpc.h"
#include "support/boincclients.h"

#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kestrova;
using namespace kestrova::test;

namespace {

const QString kUrl = QStringLiteral("http://127.0.0.1:1/test_project/");
const QString kProjectName = QStringLiteral("Kestrova Test Project");

// Run and network modes "never" (3): the client starts no task and opens
// no connection.
const QByteArray kState = R"(<client_state>
<user_run_request>3</user_run_request>
<user_gpu_request>3</user_gpu_request>
<user_network_request>3</user_network_request>
<project>
    <master_url>http://127.0.0.1:1/test_project/</master_url>
    <project_name>Kestrova Test Project</project_name>
    <dont_request_more_work/>
</project>
<app>
    <name>cpu_app</name>
</app>
<app>
    <name>gpu_app</name>
</app>
<app_version>
    <app_name>cpu_app</app_name>
    <version_num>100</version_num>
    <platform>x86_64-pc-linux-gnu</platform>
</app_version>
<app_version>
    <app_name>gpu_app</app_name>
    <version_num>100</version_num>
    <platform>x86_64-pc-linux-gnu</platform>
    <plan_class>cuda</plan_class>
    <coproc>
        <type>NVIDIA</type>
        <count>1</count>
    </coproc>
</app_version>
</client_state>
)";

template <typename T>
std::optional<RpcResult<T>> Await(const std::function<void(CRpcClient::Callback<T>)>& start)
{
    std::optional<RpcResult<T>> result;
    QEventLoop loop;
    start([&](const RpcResult<T>& r) {
        result.emplace(r);
        loop.quit();
    });
    if (!result) {
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return result;
}

QString Bodies(const QList<RpcMessage>& messages)
{
    QStringList out;
    for (const RpcMessage& m : messages)
        out << m.body;
    return out.join(QLatin1Char('\n'));
}

} // namespace

class TestAppConfigPeer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(kBoincClient), "Debian's boinc-client must be installed (the test command installs it)");
        QSet<quint16> taken;
        const quint16 port = FreePort(taken);
        QVERIFY2(port != 0, "a free port");
        m_clients.push_back(std::make_unique<CBoincClient>(QString(), port));
        CBoincClient& client = *m_clients.front();
        QFile state(client.Folder() + QStringLiteral("/client_state.xml"));
        QVERIFY2(state.open(QIODevice::WriteOnly) && state.write(kState) == kState.size(), "state written");
        state.close();
        // The client takes a project of its state only with an account file.
        QFile account(client.Folder() + QStringLiteral("/account_") + ProjectFolderName(kUrl) + QStringLiteral(".xml"));
        QVERIFY2(account.open(QIODevice::WriteOnly)
                     && account.write("<account>\n    <master_url>" + kUrl.toUtf8()
                                      + "</master_url>\n    <authenticator>0123456789abcdef</authenticator>\n"
                                        "</account>\n")
                            > 0,
                 "account written");
        account.close();
        m_projectDir = client.Folder() + QStringLiteral("/projects/") + ProjectFolderName(kUrl);
        QVERIFY2(QDir().mkpath(m_projectDir), "project folder");
        const QString started = client.Start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString answering = WaitUntilAnswering(m_clients);
        QVERIFY2(answering.isEmpty(), qPrintable(answering));

        m_rpc = std::make_unique<CRpcClient>();
        const auto connected =
            Await<RpcDone>([&](auto done) { m_rpc->Connect(client.Endpoint(), std::move(done)); });
        QVERIFY2(connected && connected->Ok(), connected ? qPrintable(connected->Failure().text) : "no answer");
        const auto authorized = Await<RpcDone>([&](auto done) { m_rpc->Authorize(QString(), std::move(done)); });
        QVERIFY2(authorized && authorized->Ok(), authorized ? qPrintable(authorized->Failure().text) : "no answer");
    }

    void cleanupTestCase()
    {
        m_rpc.reset();
        m_clients.clear();
    }

    // The projects, applications and plan classes of the client's state,
    // over GUI RPC.
    void stateNamesTheProject()
    {
        const auto state = Await<QByteArray>([&](auto done) { GetClientState(*m_rpc, std::move(done)); });
        QVERIFY2(state && state->Ok(), state ? qPrintable(state->Failure().text) : "no answer");
        QString error;
        const auto projects = ReadClientState(state->Value().toStdString(), m_clients.front()->Folder(), &error);
        QVERIFY2(projects && projects->size() == 1, qPrintable(error + QString::fromUtf8(state->Value().left(2000))));
        const ClientProject& project = projects->front();
        QCOMPARE(project.url, kUrl);
        QCOMPARE(project.name, kProjectName);
        QCOMPARE(project.folder, m_projectDir);
        QVERIFY2(project.HasApp("cpu_app") && project.HasApp("gpu_app"), "both applications");
        QVERIFY2(project.HasVersion("gpu_app", "cuda"), "the GPU plan class");
    }

    // A file saved by the model, re-read by the client: its problem lines.
    void savedFileAppliedWithProblems()
    {
        const auto none = Await<std::optional<QByteArray>>([&](auto done) { GetAppConfig(*m_rpc, kUrl, std::move(done)); });
        QVERIFY2(none && none->Ok() && !none->Value(), "no app_config.xml yet");

        CAppConfigDocument document;
        QString error;
        QVERIFY2(document.Parse("<app_config><!-- mine --><app><name>gpu_app</name><gpu_versions><gpu_usage>0.5"
                                "</gpu_usage><cpu_usage>0.5</cpu_usage></gpu_versions></app>"
                                "<app><name>no_such_app</name></app><app_version><app_name>gpu_app</app_name>"
                                "<plan_class>opencl</plan_class></app_version></app_config>",
                                &error),
                 qPrintable(error));
        QVERIFY2(SaveConfigText(m_projectDir + QLatin1Char('/') + kAppConfigFileName, document.Render()), "saved");

        const auto answer = Await<AppConfigAnswer>(
            [&](auto done) { ReadAppConfigAnswer(*m_rpc, kProjectName, std::move(done)); });
        QVERIFY2(answer && answer->Ok(), answer ? qPrintable(answer->Failure().text) : "no answer");
        const AppConfigAnswer& a = answer->Value();
        const QString problems = Bodies(a.problems);
        QVERIFY2(a.reread && a.foundFile, qPrintable(a.Text() + QLatin1Char('\n') + Bodies(a.others)));
        QVERIFY2(problems.contains(QLatin1String("refers to an unknown application 'no_such_app'"))
                     && problems.contains(QLatin1String("plan class 'opencl' doesn't match any app versions")),
                 qPrintable(problems));
        QCOMPARE(a.Text(), QStringLiteral("The client re-read app_config.xml: 2 problems"));

        // Read back as the file is: the comment is there.
        const auto read = Await<std::optional<QByteArray>>([&](auto done) { GetAppConfig(*m_rpc, kUrl, std::move(done)); });
        QVERIFY2(read && read->Ok() && read->Value() && read->Value()->contains("<!-- mine -->"),
                 read && read->Ok() && read->Value() ? read->Value()->constData() : "no file");
    }

    // set_app_config: the client writes the file with its own writer.
    void setRewritesWithTheClientsWriter()
    {
        const QByteArray sent = "<?xml version=\"1.0\"?>\n<app_config>\n<!-- lost -->\n<app><name>cpu_app</name>"
                                "<max_concurrent>2</max_concurrent><mystery>1</mystery></app>\n</app_config>\n";
        const auto set = Await<RpcDone>([&](auto done) { SetAppConfig(*m_rpc, kUrl, sent, std::move(done)); });
        QVERIFY2(set && set->Ok(), set ? qPrintable(set->Failure().text) : "no answer");
        const auto read = Await<std::optional<QByteArray>>([&](auto done) { GetAppConfig(*m_rpc, kUrl, std::move(done)); });
        QVERIFY2(read && read->Ok() && read->Value(), "the client has the file");
        const QByteArray& file = *read->Value();
        QVERIFY2(file.contains("<max_concurrent>2</max_concurrent>") && !file.contains("lost")
                     && !file.contains("mystery") && file.contains("<project_max_concurrent>0</project_max_concurrent>"),
                 file.constData());
        CAppConfigDocument document;
        QString error;
        QVERIFY2(document.Parse(file.toStdString(), &error) && document.Rows(kAppTable).size() == 1, qPrintable(error));

        const auto unknown = Await<RpcDone>(
            [&](auto done) { SetAppConfig(*m_rpc, QStringLiteral("http://nowhere.invalid/"), sent, std::move(done)); });
        QVERIFY2(unknown && unknown->Failure().error == RpcError::ClientFailed
                     && unknown->Failure().text.contains(QLatin1String("no such project")),
                 unknown ? qPrintable(unknown->Failure().text) : "no answer");
    }

private:
    BoincClients m_clients;
    std::unique_ptr<CRpcClient> m_rpc;
    QString m_projectDir;
};

QTEST_GUILESS_MAIN(TestAppConfigPeer)
#include "test_appconfigpeer.moc"
