// The Projects dialog: a data folder's projects, the chosen one's
// app_config.xml in two tables with the names offered from the client's
// state, a save that keeps what no control edits and refuses what the
// client would not read, and the answer of a real 7.20 client (on
// loopback, in a temporary data folder, attached to a project of its own;
// its network off) with the problem lines first.
#include "app/projectsdlg.h"
#include "app/rpcactivity.h"
#include "windowfixture.h"
#include "support/boincclients.h"
#include "support/testproject.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kestrova;
using namespace kestrova::test;

namespace {

const QString kPassword = QStringLiteral("projects pass");

const QByteArray kHandFile = "<app_config>\n<!-- by hand -->\n<app><name>gpu_app</name><max_concurrent>1</max_concurrent>"
                             "<mine>x</mine></app>\n</app_config>\n";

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

// Waits until the dialog's request to the client has ended.
bool WaitIdle(CProjectsDlg& dialog)
{
    QSignalSpy idle(&dialog, &CProjectsDlg::idle);
    return !dialog.IsBusy() || idle.wait(30000);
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
        m_clients.push_back(std::make_unique<CBoincClient>(kPassword, port));
        CBoincClient& client = *m_clients.front();
        QVERIFY2(AttachTestProject(client.Folder()), "the project's state, account and folder written");
        m_projectDir = TestProjectFolder(client.Folder());
        QVERIFY2(WriteHandFile(), "app_config.xml written");
        const QString started = client.Start();
        QVERIFY2(started.isEmpty(), qPrintable(started));
        const QString answering = WaitUntilAnswering(m_clients);
        QVERIFY2(answering.isEmpty(), qPrintable(answering));
    }

    void cleanupTestCase() { m_clients.clear(); }

    void editSaveAndTheClientsAnswer()
    {
        CBoincClient& client = *m_clients.front();
        QVERIFY2(WriteHandFile(), "app_config.xml written");
        FakeDialogs dialogs;
        CProjectsDlg dialog(dialogs, client.Folder(), [&](const QString& folder) -> std::optional<QString> {
            return folder == client.Folder() ? std::optional<QString>(client.Password()) : std::nullopt;
        });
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

    // A client opened over GUI RPC: its projects from its state, with the
    // password the window gives, or why there are none.
    void listOverNetwork_data()
    {
        QTest::addColumn<QString>("password");   // null: the user gave none
        QTest::addColumn<int>("projects");
        QTest::addColumn<QString>("label");      // %1: host:port

        QTest::newRow("its password") << kPassword << 1 << "Projects of %1";
        QTest::newRow("a wrong password") << QStringLiteral("not it") << 0 << "Projects of %1: wrong password.";
        QTest::newRow("none given") << QString() << 0 << "Projects of %1: no password was given.";
    }

    void listOverNetwork()
    {
        QFETCH(QString, password);
        QFETCH(int, projects);
        QFETCH(QString, label);
        CBoincClient& client = *m_clients.front();
        FakeDialogs dialogs;
        int asked = 0;
        CProjectsDlg dialog(dialogs, client.Endpoint(), [&]() -> std::optional<QString> {
            ++asked;
            return password.isNull() ? std::nullopt : std::optional<QString>(password);
        });
        QVERIFY2(dialog.IsBusy() && !dialog.ProjectList()->isEnabled(), "the list waits for the client");
        QVERIFY2(WaitIdle(dialog), "the client answered");
        QCOMPARE(asked, 1);
        QCOMPARE(dialog.ProjectList()->count(), projects);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("source"))->text(), label.arg(client.Endpoint().ToString()));
        if (projects == 1) {
            QCOMPARE(dialog.ProjectList()->item(0)->text(), kTestProjectName);
            QCOMPARE(dialog.ProjectList()->item(0)->toolTip(), kTestProjectUrl);
        }
        QVERIFY2(dialogs.Take().isEmpty(), "no question while listing");
    }

    // The chosen project's file read over GUI RPC; a save asks once whether
    // to let the client rewrite it with its own writer: Cancel sends
    // nothing, OK has the client write it and re-read its files, its
    // answer shown with the problem lines first, and the file read back
    // as the client wrote it.
    void saveOverNetwork_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("Cancel writes nothing") << false;
        QTest::newRow("OK has the client write it") << true;
    }

    void saveOverNetwork()
    {
        QFETCH(bool, goOn);
        CBoincClient& client = *m_clients.front();
        QVERIFY2(WriteHandFile(), "app_config.xml written");
        FakeDialogs dialogs;
        dialogs.yesNo << goOn;
        CProjectsDlg dialog(dialogs, client.Endpoint(), [] { return std::optional<QString>(kPassword); });
        QVERIFY2(WaitIdle(dialog) && dialog.ProjectList()->count() == 1, qPrintable(dialog.Answer()->toPlainText()));
        dialog.ProjectList()->setCurrentRow(0);
        QVERIFY2(dialog.IsBusy(), "reading the file in the background");
        QVERIFY2(WaitIdle(dialog), "the file was read");
        QVERIFY2(dialog.FilePath().isEmpty(), "no path on this computer");

        QTableWidget* apps = dialog.Table(kAppTable);
        const int name = Column(apps, QStringLiteral("name"));
        QVERIFY2(apps->rowCount() == 1 && apps->item(0, Column(apps, QStringLiteral("max_concurrent")))->text() == "1",
                 qPrintable(dialog.Answer()->toPlainText()));
        auto* nameCombo = qobject_cast<QComboBox*>(apps->cellWidget(0, name));
        QVERIFY2(nameCombo && nameCombo->currentText() == QLatin1String("gpu_app") && nameCombo->count() == 2,
                 "the name as loaded, the client's applications offered");
        dialog.findChild<QPushButton*>(QStringLiteral("add_app"))->click();
        qobject_cast<QComboBox*>(apps->cellWidget(1, name))->setCurrentText(QStringLiteral("no_such_app"));
        apps->item(0, Column(apps, QStringLiteral("max_concurrent")))->setText(QStringLiteral("3"));

        QSignalSpy answered(&dialog, &CProjectsDlg::answered);
        QCOMPARE(dialog.Save(), goOn);
        const QStringList asked = dialogs.Take();
        QVERIFY2(asked.size() == 1 && asked[0].startsWith(QLatin1String("question|Save app_config.xml|"))
                     && asked[0].contains(QLatin1String("its own writer"))
                     && asked[0].contains(QLatin1String("Comments, elements it does not know"))
                     && asked[0].contains(QLatin1String("gpu_usage of 0")),
                 qPrintable(asked.join(QLatin1Char('\n'))));
        if (!goOn) {
            QCOMPARE(dialog.Answer()->toPlainText(), QStringLiteral("Nothing was sent."));
            QVERIFY2(!dialog.IsBusy() && answered.isEmpty(), "no request");
            QCOMPARE(Read(m_projectDir + QStringLiteral("/app_config.xml")), kHandFile);
            return;
        }
        QVERIFY2(dialog.IsBusy() && !dialog.ProjectList()->isEnabled(), "the list waits while the client writes");
        QVERIFY2(answered.wait(30000), qPrintable(dialog.Answer()->toPlainText()));
        QVERIFY2(!dialog.IsBusy(), "idle once answered");

        const QByteArray file = Read(m_projectDir + QStringLiteral("/app_config.xml"));
        QVERIFY2(file.contains("<max_concurrent>3</max_concurrent>") && !file.contains("by hand")
                     && !file.contains("<mine>") && file.contains("<project_max_concurrent>"),
                 file.constData());
        const QStringList lines = dialog.Answer()->toPlainText().split(QLatin1Char('\n'));
        // The client's writer gave both applications a gpu_usage of 0,
        // which it then reports.
        const qsizetype summary = lines.indexOf(QStringLiteral("The client re-read app_config.xml: 3 problems"));
        QVERIFY2(summary >= 0 && lines.size() > summary + 3
                     && lines[summary + 1] == QLatin1String("! gpu_usage must be positive in app_config.xml")
                     && lines[summary + 3].startsWith(QLatin1String("! "))
                     && lines[summary + 3].contains(QLatin1String("unknown application 'no_such_app'")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        // Read back as the client wrote it.
        QCOMPARE(apps->item(0, Column(apps, QStringLiteral("max_concurrent")))->text(), QStringLiteral("3"));

        // Asked once: the next save goes straight to the client.
        QVERIFY2(dialog.Save(), "sent again");
        QVERIFY2(answered.wait(30000), qPrintable(dialog.Answer()->toPlainText()));
        QVERIFY2(dialogs.Take().isEmpty(), "not asked again");
    }

    // The dialog's save of a project's file in a data folder: under the
    // file's save lock, asking before it replaces what another program
    // changed since the load, and refusing a project whose URL gives no
    // folder in projects/.
    void localSaveAsksWhenTheFileChangedOnDisk_data()
    {
        QTest::addColumn<bool>("deleted");   // changed on disk: deleted rather than rewritten
        QTest::addColumn<bool>("goOn");
        QTest::newRow("rewritten, not replaced") << false << false;
        QTest::newRow("rewritten, replaced") << false << true;
        QTest::newRow("deleted, made again") << true << true;
    }
    void localSaveAsksWhenTheFileChangedOnDisk()
    {
        QTemporaryDir data;
        QVERIFY2(AttachTestProject(data.path()), "the project written");
        const QString file = TestProjectFolder(data.path()) + "/app_config.xml";
        QVERIFY(WriteAll(file, "<app_config><project_max_concurrent>2</project_max_concurrent></app_config>\n"));
        FakeDialogs dialogs;
        CProjectsDlg dialog(dialogs, data.path(), [](const QString&) { return std::optional<QString>(); });
        dialog.ProjectList()->setCurrentRow(0);
        const QByteArray other = "<app_config><project_max_concurrent>7</project_max_concurrent></app_config>\n";
        QFETCH(bool, deleted);
        if (deleted)
            QVERIFY(QFile::remove(file));
        else
            QVERIFY(WriteAll(file, other));

        QFETCH(bool, goOn);
        dialogs.yesNo << goOn;
        QCOMPARE(dialog.Save(), goOn);
        const QStringList asked = dialogs.Take();
        QVERIFY2(asked.size() == 1 && asked[0].startsWith("question|Save app_config.xml|" + QDir::cleanPath(file))
                     && asked[0].contains(deleted ? "deleted" : "changed on disk"),
                 qPrintable(asked.join('\n')));
        if (goOn)
            QVERIFY2(ReadAll(file).contains("<project_max_concurrent>2</project_max_concurrent>"), ReadAll(file).constData());
        else
            QCOMPARE(ReadAll(file), deleted ? QByteArray("(no file)") : other);
        QVERIFY2(dialog.Answer()->toPlainText().startsWith(goOn ? "Saved " : "Nothing was saved."),
                 qPrintable(dialog.Answer()->toPlainText()));

        // Saved once, the file is what the dialog knows: no question.
        if (goOn) {
            QVERIFY(dialog.Save());
            QVERIFY2(dialogs.Take().isEmpty(), "asked again after its own save");
        }
    }

    void projectUrlOutsideTheProjectsFolder()
    {
        QTemporaryDir data;
        QVERIFY(WriteAll(data.filePath("client_state.xml"),
                         "<client_state><project><master_url>http://..</master_url><project_name>Up</project_name>"
                         "</project></client_state>\n"));
        FakeDialogs dialogs;
        CProjectsDlg dialog(dialogs, data.path(), [](const QString&) { return std::optional<QString>(); });
        dialog.ProjectList()->setCurrentRow(0);
        QVERIFY2(!dialog.Save(), "saved beside the projects folder");
        QVERIFY2(dialog.Answer()->toPlainText().contains("no folder"), qPrintable(dialog.Answer()->toPlainText()));
        QVERIFY2(!QFileInfo::exists(data.filePath("app_config.xml")) && !QFileInfo::exists(data.filePath("projects/app_config.xml")),
                 "a file was written outside the project folders");
    }

    // The window's Projects item for a client opened over GUI RPC: that
    // client's projects, with the password typed when it was opened.
    void windowOpensTheClientsProjects()
    {
        CBoincClient& client = *m_clients.front();
        WindowFixture f(false);
        f.Start();
        f.dialogs.logins << ClientLogin{"127.0.0.1", client.Endpoint().port, kPassword, false};
        f.MenuItem(f.W().openMenu, "From a &client...")->trigger();
        QElapsedTimer clock;
        clock.start();
        while (f.W().activity->IsBusy() && clock.elapsed() < 30000)
            QTest::qWait(20);
        QCOMPARE(f.PathLine(), client.Endpoint().ToString());
        f.dialogs.Take();

        QString label;
        int projects = -1;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CProjectsDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            WaitIdle(*dialog);
            label = dialog->findChild<QLabel*>(QStringLiteral("source"))->text();
            projects = dialog->ProjectList()->count();
            dialog->reject();
        });
        f.MenuItem(f.W().openMenu, "&Projects (app_config.xml)...")->trigger();
        QCOMPARE(label, "Projects of " + client.Endpoint().ToString());
        QCOMPARE(projects, 1);
        QCOMPARE(f.dialogs.Take(), QStringList());   // the password was not asked again
    }

private:
    // A hand-written file: its comment and unknown element must stay
    // where the file is saved in the data folder.
    bool WriteHandFile() const { return Write(m_projectDir + QStringLiteral("/app_config.xml"), kHandFile); }

    BoincClients m_clients;
    QString m_projectDir;
};

QTEST_MAIN(TestProjectsDlg)
#include "test_projectsdlg.moc"
