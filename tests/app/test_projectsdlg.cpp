// The Projects dialog: a data folder's projects, the chosen one's
// app_config.xml in two tables with the names offered from the client's
// state, a save that keeps what no control edits and refuses what the
// client would not read, and the answer of a real 7.20 client (on
// loopback, in a temporary data folder, attached to a project of its own;
// its network off) with the problem lines first.
#include "app/projectsdlg.h"
#include "support/boincclients.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace kestrova;
using namespace kestrova::test;

namespace {

const QString kUrl = QStringLiteral("http://127.0.0.1:1/test_project/");

const QByteArray kState = R"(<client_state>
<user_run_request>3</user_run_request>
<user_gpu_request>3</user_gpu_request>
<user_network_request>3</user_network_request>
<project><master_url>http://127.0.0.1:1/test_project/</master_url><project_name>Kestrova Test Project</project_name>
<dont_request_more_work/></project>
<app><name>cpu_app</name></app>
<app><name>gpu_app</name></app>
<app_version><app_name>cpu_app</app_name><version_num>100</version_num><platform>x86_64-pc-linux-gnu</platform></app_version>
<app_version><app_name>gpu_app</app_name><version_num>100</version_num><platform>x86_64-pc-linux-gnu</platform>
<plan_class>cuda</plan_class><coproc><type>NVIDIA</type><count>1</count></coproc></app_version>
</client_state>
)";

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int Column(QTableWidget* table, const QString& header)
{
    for (int c = 0; c < table->columnCount(); ++c) {
        if (table->horizontalHeaderItem(c)->text() == header)
            return c;
    }
    return -1;
}

} // namespace

class TestProjectsDlg : public QObject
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
        const QString folder = client.Folder();
        QVERIFY2(Write(folder + QStringLiteral("/client_state.xml"), kState), "state written");
        // The client takes a project of its state only with an account file.
        QVERIFY2(Write(folder + QStringLiteral("/account_") + ProjectFolderName(kUrl) + QStringLiteral(".xml"),
                       "<account>\n<master_url>" + kUrl.toUtf8() + "</master_url>\n<authenticator>0123456789abcdef"
                       "</authenticator>\n</account>\n"),
                 "account written");
        m_projectDir = folder + QStringLiteral("/projects/") + ProjectFolderName(kUrl);
        QVERIFY2(QDir().mkpath(m_projectDir), "project folder");
        // A hand-written file: its comment and unknown element must stay.
        QVERIFY2(Write(m_projectDir + QStringLiteral("/app_config.xml"),
                       "<app_config>\n<!-- by hand -->\n<app><name>gpu_app</name><max_concurrent>1</max_concurrent>"
                       "<mine>x</mine></app>\n</app_config>\n"),
                 "app_config.xml written");
        const QString started = client.Start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString answering = WaitUntilAnswering(m_clients);
        QVERIFY2(answering.isEmpty(), qPrintable(answering));
    }

    void cleanupTestCase() { m_clients.clear(); }

    void editSaveAndTheClientsAnswer()
    {
        CBoincClient& client = *m_clients.front();
        CProjectsDlg dialog(client.Folder(), {});
        dialog.SetClientEndpoint(client.Endpoint());
        QCOMPARE(dialog.ProjectList()->count(), 1);
        QCOMPARE(dialog.ProjectList()->item(0)->text(), QStringLiteral("Kestrova Test Project"));
        dialog.ProjectList()->setCurrentRow(0);

        QTableWidget* apps = dialog.Table(kAppTable);
        QCOMPARE(apps->rowCount(), 1);
        const int name = Column(apps, QStringLiteral("name"));
        const int max = Column(apps, QStringLiteral("max_concurrent"));
        const int gpu = Column(apps, QStringLiteral("gpu_versions.gpu_usage"));
        auto* nameCombo = qobject_cast<QComboBox*>(apps->cellWidget(0, name));
        QVERIFY2(nameCombo && nameCombo->currentText() == QLatin1String("gpu_app"), "the name as loaded");
        QCOMPARE(nameCombo->count(), 2);   // the client's applications offered
        QCOMPARE(apps->item(0, max)->text(), QStringLiteral("1"));

        // A GPU share the client refuses: nothing is saved.
        apps->item(0, gpu)->setText(QStringLiteral("0"));
        QVERIFY2(!dialog.Save(), "a share of 0 refused");
        QVERIFY2(dialog.Answer()->toPlainText().contains(QLatin1String("Invalid <gpu_usage> value")),
                 qPrintable(dialog.Answer()->toPlainText()));
        QVERIFY2(!Read(dialog.FilePath()).contains("gpu_usage"), "file untouched");

        // An application the client does not have, and a plan class of no
        // version: saved, then the client's answer shows the problems first.
        apps->item(0, gpu)->setText(QStringLiteral("0.5"));
        dialog.findChild<QPushButton*>(QStringLiteral("add_app"))->click();
        QCOMPARE(apps->rowCount(), 2);
        qobject_cast<QComboBox*>(apps->cellWidget(1, name))->setCurrentText(QStringLiteral("no_such_app"));
        QTableWidget* versions = dialog.Table(kAppVersionTable);
        dialog.findChild<QPushButton*>(QStringLiteral("add_app_version"))->click();
        QCOMPARE(versions->rowCount(), 1);
        qobject_cast<QComboBox*>(versions->cellWidget(0, Column(versions, QStringLiteral("app_name"))))
            ->setCurrentText(QStringLiteral("gpu_app"));
        auto* plan = qobject_cast<QComboBox*>(versions->cellWidget(0, Column(versions, QStringLiteral("plan_class"))));
        QVERIFY2(plan && plan->findText(QStringLiteral("cuda")) >= 0, "the plan class offered");
        plan->setCurrentText(QStringLiteral("opencl"));

        QSignalSpy answered(&dialog, &CProjectsDlg::answered);
        QPushButton* save = nullptr;
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QLatin1String("&Save"))
                save = button;
        QVERIFY2(save, "the Save button");
        save->click();
        QVERIFY2(answered.count() == 1 || answered.wait(20000), qPrintable(dialog.Answer()->toPlainText()));

        const QByteArray file = Read(dialog.FilePath());
        QVERIFY2(file.contains("<!-- by hand -->") && file.contains("<mine>x</mine>")
                     && file.contains("<gpu_usage>0.5</gpu_usage>") && file.contains("<plan_class>opencl</plan_class>"),
                 file.constData());
        const QStringList lines = dialog.Answer()->toPlainText().split(QLatin1Char('\n'));
        const qsizetype summary = lines.indexOf(QStringLiteral("The client re-read app_config.xml: 2 problems"));
        QVERIFY2(summary >= 0 && lines.size() > summary + 2, qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY2(lines[summary + 1].startsWith(QLatin1String("! ")) && lines[summary + 2].startsWith(QLatin1String("! "))
                     && lines.join(QLatin1Char('\n')).contains(QLatin1String("unknown application 'no_such_app'")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
    }

private:
    BoincClients m_clients;
    QString m_projectDir;
};

QTEST_MAIN(TestProjectsDlg)
#include "test_projectsdlg.moc"
