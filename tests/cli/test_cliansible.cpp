// The README's Ansible playbook, taken from README.md as it stands, run by
// ansible-playbook against three real BOINC clients on loopback (see
// support/boincclients.h), each its own "host": all on this machine
// (ansible_connection=local), each with its client's address, file and
// password file as host variables. The third host's password file is
// wrong at first: the first run changes every file and fails that host,
// the second, with the file put right, changes nothing and applies the
// unchanged file there. Ansible's JSON output and the clients' own event
// logs are the witnesses.
#include "support/boincclients.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;
using namespace kestrova::test;

namespace {

const QString kReadme = QStringLiteral(KESTROVA_README);
const QString kAnsible = QStringLiteral("/usr/bin/ansible-playbook");
const QStringList kPasswords{"first pass", "second pass", "third pass"};
// What each client logs when it re-reads the playbook's file.
const QString kFlagsLine = QStringLiteral("log flags: file_xfer, sched_ops, task, checkpoint_debug");
const QString kCpusLine = QStringLiteral("Config: simulate 2 CPUs");
constexpr int kRunTimeoutMs = 120000;

// The README's one YAML block; empty when there is none.
QString PlaybookOfReadme()
{
    const QString text = QString::fromUtf8(ReadAll(kReadme));
    const QString open = QStringLiteral("```yaml\n");
    const qsizetype start = text.indexOf(open);
    if (start < 0 || text.indexOf(open, start + 1) >= 0)
        return {};
    const qsizetype end = text.indexOf(QStringLiteral("\n```"), start + open.size());
    return end < 0 ? QString() : text.mid(start + open.size(), end - start - open.size() + 1);
}

struct Run
{
    QString why;          // empty when ansible-playbook ran to its end
    int status = -1;
    QJsonObject output;   // the JSON callback's report
    QString log;          // stderr, for messages
};

} // namespace

class TestCliAnsible : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!QFile::exists(kBoincClient))
            QSKIP("no BOINC client at /usr/bin/boinc (Debian's boinc-client; the test command installs it)");
        QVERIFY2(QFile::exists(kAnsible), "ansible-playbook is missing: Debian's ansible (the test command installs it)");
        QVERIFY(m_dir.isValid());
        m_playbook = PlaybookOfReadme();
        QVERIFY2(m_playbook.contains("kestrova-cli"), "README.md holds no single YAML block with the playbook");
        QVERIFY(WriteAll(m_dir.filePath("playbook.yml"), m_playbook.toUtf8()));
        QVERIFY(WriteAll(m_dir.filePath("ansible.cfg"), "[defaults]\n"));

        const QString why = StartClients(kPasswords, m_clients);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QString inventory = "[boinc]\n";
        for (int i = 0; i < int(m_clients.size()); ++i) {
            const CBoincClient& client = *m_clients[size_t(i)];
            const QString password = m_dir.filePath(QStringLiteral("node%1.pass").arg(i + 1));
            // The third host's file holds another host's password.
            QVERIFY(WriteAll(password, kPasswords[i == 2 ? 0 : i].toUtf8() + '\n'));
            QVERIFY(QFile::setPermissions(password, QFile::ReadOwner | QFile::WriteOwner));
            inventory += QStringLiteral("node%1 ansible_host=localhost ansible_connection=local "
                                        "ansible_python_interpreter=/usr/bin/python3 boinc_rpc=%2 "
                                        "boinc_password_file=%3 boinc_config=%4\n")
                             .arg(i + 1)
                             .arg(client.Endpoint().ToString(), password, client.ConfigPath());
        }
        QVERIFY(WriteAll(m_dir.filePath("inventory.ini"), inventory.toUtf8()));
    }

    void cleanupTestCase() { m_clients.clear(); }

    void firstRunChangesEveryHostAndFailsTheWrongPassword()
    {
        const std::vector<int> before = MessageCounts();
        const Run run = RunPlaybook();
        QVERIFY2(run.why.isEmpty(), qPrintable(run.why));
        QVERIFY2(run.status == 2, qPrintable(QStringLiteral("ansible-playbook exit %1 (2: a host failed)\n%2\n%3")
                                                 .arg(run.status)
                                                 .arg(Text(run.output), run.log)));
        for (const QString node : {"node1", "node2"}) {
            const QJsonObject result = Result(run, node);
            QVERIFY2(Stat(run, node, "changed") == 1 && Stat(run, node, "failures") == 0,
                     qPrintable(node + ": " + Text(run.output["stats"].toObject()) + "\n" + Text(result)));
            QVERIFY2(result["changed"].toBool() && result["applied"].toBool(), qPrintable(Text(result)));
        }
        QVERIFY2(Stat(run, "node3", "failures") == 1, qPrintable(Text(run.output["stats"].toObject())));
        const QJsonObject failed = Result(run, "node3");
        QVERIFY2(failed["changed"].toBool() && !failed["applied"].toBool()
                     && failed["apply"].toObject()["result"].toString() == "wrong password",
                 qPrintable(Text(failed)));

        // The clients re-read the file, all but the third.
        for (int i = 0; i < 3; ++i) {
            const QStringList messages = m_clients[size_t(i)]->Messages(before[size_t(i)]);
            const bool reread = messages.contains(kFlagsLine) && messages.contains(kCpusLine);
            QVERIFY2(reread == (i != 2), qPrintable(QStringLiteral("client %1: %2").arg(i + 1).arg(messages.join('\n'))));
            QVERIFY2(ReadAll(m_clients[size_t(i)]->ConfigPath()).contains("<ncpus>2</ncpus>"),
                     "every file is written, the third too");
        }
    }

    void secondRunChangesNothingAndAppliesTheThird()
    {
        QVERIFY(WriteAll(m_dir.filePath("node3.pass"), kPasswords[2].toUtf8() + '\n'));
        const std::vector<int> before = MessageCounts();
        const Run run = RunPlaybook();
        QVERIFY2(run.why.isEmpty(), qPrintable(run.why));
        QVERIFY2(run.status == 0, qPrintable(QStringLiteral("ansible-playbook exit %1\n%2\n%3")
                                                 .arg(run.status)
                                                 .arg(Text(run.output), run.log)));
        for (const QString node : {"node1", "node2", "node3"}) {
            const QJsonObject result = Result(run, node);
            QVERIFY2(Stat(run, node, "changed") == 0 && Stat(run, node, "failures") == 0 && Stat(run, node, "ok") == 1,
                     qPrintable(node + ": " + Text(run.output["stats"].toObject()) + "\n" + Text(result)));
            QVERIFY2(!result["changed"].toBool() && result["applied"].toBool(), qPrintable(Text(result)));
        }
        const QStringList third = m_clients[2]->Messages(before[2]);
        QVERIFY2(third.contains(kFlagsLine) && third.contains(kCpusLine), qPrintable(third.join('\n')));
    }

private:
    // Each client's last message number.
    std::vector<int> MessageCounts() const
    {
        std::vector<int> counts;
        for (const auto& client : m_clients)
            counts.push_back(int(client->Messages().size()));
        return counts;
    }

    Run RunPlaybook() const
    {
        QProcessEnvironment environment;
        // kestrova-cli from this build; Ansible's own files in the test's
        // folder, never the user's.
        environment.insert("PATH", QFileInfo(QStringLiteral(KESTROVA_CLI)).absolutePath() + ":/usr/bin:/bin");
        environment.insert("HOME", m_dir.path());
        environment.insert("ANSIBLE_HOME", m_dir.filePath(".ansible"));
        environment.insert("ANSIBLE_LOCAL_TEMP", m_dir.filePath(".ansible/tmp"));
        environment.insert("ANSIBLE_CONFIG", m_dir.filePath("ansible.cfg"));
        environment.insert("ANSIBLE_STDOUT_CALLBACK", "json");
        environment.insert("ANSIBLE_NOCOLOR", "1");
        environment.insert("ANSIBLE_RETRY_FILES_ENABLED", "0");
        environment.insert("LANG", "C.UTF-8");
        // The sanitizers' leak report would end a sanitized build's
        // kestrova-cli with another status than its own.
        environment.insert("ASAN_OPTIONS", "detect_leaks=0");
        QProcess ansible;
        ansible.setProcessEnvironment(environment);
        ansible.setWorkingDirectory(m_dir.path());
        ansible.start(kAnsible, {"-i", "inventory.ini", "playbook.yml"});
        Run run;
        if (!ansible.waitForStarted(10000)) {
            run.why = "ansible-playbook did not start: " + ansible.errorString();
            return run;
        }
        if (!ansible.waitForFinished(kRunTimeoutMs)) {
            ansible.kill();
            ansible.waitForFinished(5000);
            run.why = QStringLiteral("ansible-playbook did not end within %1 s").arg(kRunTimeoutMs / 1000);
            return run;
        }
        run.status = ansible.exitStatus() == QProcess::NormalExit ? ansible.exitCode() : -1;
        run.log = QString::fromUtf8(ansible.readAllStandardError());
        const QByteArray out = ansible.readAllStandardOutput();
        QJsonParseError error;
        // The callback's report is the JSON object on stdout.
        const QJsonDocument document = QJsonDocument::fromJson(out.mid(out.indexOf('{')), &error);
        if (!document.isObject())
            run.why = "no JSON from ansible-playbook: " + error.errorString() + "\n" + QString::fromUtf8(out) + run.log;
        run.output = document.object();
        return run;
    }

    static int Stat(const Run& run, const QString& node, const QString& name)
    {
        return run.output["stats"].toObject()[node].toObject()[name].toInt(-1);
    }

    // The host's result of the playbook's one task: what kestrova-cli
    // printed on stdout, read as JSON.
    static QJsonObject Result(const Run& run, const QString& node)
    {
        const QJsonArray tasks = run.output["plays"].toArray().first().toObject()["tasks"].toArray();
        const QJsonObject host = tasks.first().toObject()["hosts"].toObject()[node].toObject();
        return QJsonDocument::fromJson(host["stdout"].toString().toUtf8()).object();
    }

    static QString Text(const QJsonObject& object)
    {
        return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    }

    QTemporaryDir m_dir;
    QString m_playbook;
    BoincClients m_clients;
};

QTEST_GUILESS_MAIN(TestCliAnsible)
#include "test_cliansible.moc"
