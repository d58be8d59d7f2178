// The apply dialog against stand-in GUI RPC servers in this process: hosts
// added through its own Add dialog, one row per host after Apply, the
// passwords from where each host says, and the host list in a temporary
// profile without them.
#include "app/applydialog.h"
#include "app/applyhostsmodel.h"
#include "app/hosteditdlg.h"
#include "fakes.h"
#include "fakesecretstore.h"
#include "rpc/standin.h"
#include "support/files.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kestrova;
using namespace kestrova::test;

namespace {

const QByteArray kText = "<cc_config>\n  <options>\n    <ncpus>2</ncpus>\n  </options>\n</cc_config>\n";
const QString kProblem = "Unrecognized tag in cc_config.xml: <kestrova_unknown>";

HostJobOptions Options()
{
    HostJobOptions options;
    options.rpc.connectTimeoutMs = 5000;
    options.rpc.replyTimeoutMs = 10000;
    return options;
}

// How the Add dialog is filled in.
struct HostInput
{
    QString host;   // "host" or "host:port"
    PasswordSource source = PasswordSource::None;
    QString password;
    QString file;
};

// A stand-in client on a free port, for the length of a test.
std::unique_ptr<CStandInServer> StandIn(StandInConfig config = {})
{
    auto server = std::make_unique<CStandInServer>(std::move(config));
    return server->Listen() ? std::move(server) : nullptr;
}

QString At(quint16 port)
{
    return "127.0.0.1:" + QString::number(port);
}

// The apply dialog on a temporary profile, its dialogs answered by
// FakeDialogs and its passwords remembered by a FakeSecretStore (or none).
struct ApplyFixture
{
    QTemporaryDir dir;
    const QString profile = dir.filePath("profile.ini");
    std::unique_ptr<QSettings> settings = std::make_unique<QSettings>(profile, QSettings::IniFormat);
    FakeDialogs dialogs;
    FakeSecretStore* store = nullptr;   // owned by the dialog
    QByteArray text = kText;
    QList<QList<RpcEndpoint>> confirmed;   // what the clear-text hook was asked
    bool goOn = true;
    std::unique_ptr<CApplyDialog> dialog;

    // `withStore`: a store that can be used; `unavailable`: one that
    // cannot, for that reason.
    bool Start(bool withStore = true, const QString& unavailable = {})
    {
        std::unique_ptr<FakeSecretStore> made;
        if (withStore) {
            made = std::make_unique<FakeSecretStore>();
            made->unavailable = unavailable;
            store = made.get();
        }
        ApplyDialogHooks hooks;
        hooks.configText = [this] { return text; };
        hooks.confirmCleartextSend = [this](QWidget*, const QList<RpcEndpoint>& hosts, const QByteArray& sent) {
            confirmed << hosts;
            return goOn && sent == text;
        };
        dialog = std::make_unique<CApplyDialog>(dialogs, *settings, std::move(made), std::move(hooks), Options());
        // The store's answer, before anything else.
        return dialog->CanRemember().has_value() || QSignalSpy(dialog.get(), &CApplyDialog::storeChecked).wait(5000);
    }

    // Adds a host through the dialog's own Add dialog; empty when it was
    // added, else what the Add dialog said.
    QString Add(const HostInput& input)
    {
        dialogs.Take();
        dialogs.onRun = [&](QDialog& shown) {
            auto* edit = qobject_cast<CHostEditDlg*>(&shown);
            if (!edit)
                return;
            const CHostEditDlg::Parts& parts = edit->Widgets();
            parts.host->setText(input.host);
            parts.source->setCurrentIndex(int(input.source));
            parts.password->setText(input.password);
            parts.file->setText(input.file);
            edit->accept();
        };
        const int before = dialog->Model().rowCount();
        QSignalSpy changed(dialog.get(), &CApplyDialog::hostsChanged);
        dialog->AddHost();
        dialogs.onRun = nullptr;
        // A remembered password is stored first.
        if (dialog->IsBusy() && !changed.wait(5000))
            return "the store did not answer";
        if (dialog->Model().rowCount() != before + 1)
            return Said().join('\n');
        return {};
    }

    // What the dialogs said since the last call, the Add and Edit dialogs
    // themselves left out.
    QStringList Said()
    {
        QStringList said = dialogs.Take();
        said.removeIf([](const QString& entry) { return entry.startsWith("run|"); });
        return said;
    }

    // Applies and waits for every row; false when it does not end.
    bool Apply()
    {
        QSignalSpy finished(dialog.get(), &CApplyDialog::applyFinished);
        dialog->Apply();
        return finished.wait(30000);
    }

    QString Cell(int row, int column) const
    {
        return dialog->Model().index(row, column).data().toString();
    }
    QString Details(int row) const
    {
        dialog->Widgets().hosts->selectRow(row);
        return dialog->Widgets().details->toPlainText();
    }
    QByteArray ProfileBytes()
    {
        settings->sync();
        return ReadAll(profile);
    }
};

} // namespace

class TestApplyDialog : public QObject
{
    Q_OBJECT

private slots:
    // Eight hosts at once, each with a different fate; every row says it,
    // with the time it took.
    void oneRowPerHost()
    {
        ApplyFixture f;
        QVERIFY(f.Start());
        const QString passwordFile = f.dir.filePath("e.pass");
        QVERIFY(WriteAll(passwordFile, "  e-pass \n"));

        StandInConfig problems;
        problems.password = "b-pass";
        problems.rereadMessages = {{1, "Config: use all coprocessors"}, {2, kProblem}};
        StandInConfig guarded;
        guarded.password = "c-pass";
        StandInConfig old;
        old.fault = StandInFault::UnknownOp;
        old.faultOp = "set_cc_config";
        StandInConfig remembered;
        remembered.password = "h-pass";
        StandInConfig fromFile;
        fromFile.password = "e-pass";
        auto a = StandIn();
        auto b = StandIn(problems);
        auto c = StandIn(guarded);
        auto d = StandIn();
        auto e = StandIn(fromFile);
        auto g = StandIn(old);
        auto h = StandIn(remembered);
        for (const auto* server : {a.get(), b.get(), c.get(), d.get(), e.get(), g.get(), h.get()})
            QVERIFY2(server, "a stand-in could not listen");
        const quint16 nobody = d->Port();
        d->Shut();

        struct Expected
        {
            HostInput input;
            QString result;
            CStandInServer* server;   // receives the text when applied
        };
        const QList<Expected> rows = {
            {{At(a->Port()), PasswordSource::None, {}, {}}, "applied", a.get()},
            {{At(b->Port()), PasswordSource::Typed, "b-pass", {}}, "applied with problems (1)", b.get()},
            {{At(c->Port()), PasswordSource::Typed, "not-c-pass", {}}, "wrong password", c.get()},
            {{At(nobody), PasswordSource::None, {}, {}}, "unreachable", nullptr},
            {{At(e->Port()), PasswordSource::File, {}, passwordFile}, "applied", e.get()},
            {{"127.0.0.1:9", PasswordSource::File, {}, f.dir.filePath("missing.pass")}, "no password", nullptr},
            {{At(g->Port()), PasswordSource::None, {}, {}}, "client too old", g.get()},
            {{At(h->Port()), PasswordSource::Remembered, "h-pass", {}}, "applied", h.get()},
        };
        for (const Expected& row : rows) {
            const QString why = f.Add(row.input);
            QVERIFY2(why.isEmpty(), qPrintable(row.input.host + ": " + why));
        }
        QCOMPARE(f.store->kept.value(SecretKey({"127.0.0.1", h->Port()})), QString("h-pass"));

        QVERIFY2(f.Apply(), "the apply must end");
        QCOMPARE(f.confirmed.size(), 1);
        QCOMPARE(f.confirmed[0].size(), rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const QString where = QString("row %1 (%2): %3").arg(i).arg(rows[i].input.host, f.Details(i));
            QVERIFY2(f.Cell(i, CApplyHostsModel::ResultColumn) == rows[i].result, qPrintable(where));
            const bool applied = rows[i].result.startsWith("applied");
            if (applied)
                QVERIFY2(rows[i].server->ReceivedConfig() == kText, qPrintable(where));
            // The time it took, for every host that was contacted.
            const bool contacted = rows[i].result != "no password";
            QVERIFY2(f.Cell(i, CApplyHostsModel::TimeColumn).endsWith(" s") == contacted, qPrintable(where));
        }
        QVERIFY2(!c->Requests().contains("set_cc_config"), "nothing is sent past a wrong password");

        // The problem lines of a host come first in its details, the whole
        // re-read after them.
        const QString details = f.Details(1);
        const qsizetype problemAt = details.indexOf("Problems:\n    " + kProblem);
        const qsizetype allAt = details.indexOf("All messages of the re-read:");
        QVERIFY2(problemAt > 0 && allAt > problemAt, qPrintable(details));
        QVERIFY2(details.indexOf("Config: use all coprocessors", allAt) > allAt, qPrintable(details));
        QVERIFY2(f.Details(5).contains("missing.pass"), qPrintable(f.Details(5)));
        QVERIFY2(!f.Details(2).contains("not-c-pass"), "a password never shows");

        QCOMPARE(f.dialog->Widgets().status->text(),
                 QString("8 hosts: 3 applied, 1 applied with problems, 1 wrong password, 1 unreachable, "
                         "1 no password, 1 client too old."));
        QCOMPARE(f.dialog->Widgets().progress->value(), 8);
        QVERIFY(!f.dialog->IsBusy());
        QVERIFY(f.dialog->Widgets().apply->isEnabled());
    }

    // Without a secret store the dialog says so, offers no remembering,
    // and applies with typed passwords and files all the same.
    void withoutSecretStore_data()
    {
        QTest::addColumn<bool>("withStore");
        QTest::addColumn<QString>("unavailable");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no store on this system") << false << QString() << "no secret store on this desktop.";
        QTest::newRow("no secret service running")
            << true << "Could not connect: No such file or directory" << "no secret store on this desktop.";
        QTest::newRow("dbus-launch without a display")
            << true << "dbus-launch: Autolaunch error: X11 initialization failed."
            << "no secret store on this desktop.";
    }
    void withoutSecretStore()
    {
        QFETCH(bool, withStore);
        QFETCH(QString, unavailable);
        QFETCH(QString, reason);

        ApplyFixture f;
        QVERIFY(f.Start(withStore, unavailable));
        QCOMPARE(f.dialog->CanRemember(), std::optional<bool>(false));
        const QLabel* note = f.dialog->Widgets().storeNote;
        QVERIFY2(note->isVisibleTo(f.dialog.get()), "the note must show");
        QCOMPARE(note->text(), "Passwords cannot be remembered: " + reason
                                   + " Type them for this session or name a password file.");
        QVERIFY2(!f.dialog->Widgets().progress->isVisibleTo(f.dialog.get()), "a progress bar before anything runs");

        // The Add dialog offers no remembering, and refuses it.
        const QString refused = f.Add({"127.0.0.1:31499", PasswordSource::Remembered, "x", {}});
        QVERIFY2(refused.contains("Passwords cannot be remembered"), qPrintable(refused));
        f.dialogs.onRun = [](QDialog& shown) {
            auto* edit = qobject_cast<CHostEditDlg*>(&shown);
            QVERIFY(edit);
            const auto* items = edit->Widgets().source->model();
            QVERIFY2(!(items->flags(items->index(int(PasswordSource::Remembered), 0)) & Qt::ItemIsEnabled),
                     "the secret store choice is off");
        };
        f.dialog->AddHost();
        f.dialogs.onRun = nullptr;
        QCOMPARE(f.dialog->Model().rowCount(), 0);

        StandInConfig typedConfig;
        typedConfig.password = "typed-pass";
        StandInConfig fileConfig;
        fileConfig.password = "file-pass";
        auto typed = StandIn(typedConfig);
        auto file = StandIn(fileConfig);
        QVERIFY(typed && file);
        const QString passwordFile = f.dir.filePath("pass.cfg");
        QVERIFY(WriteAll(passwordFile, "file-pass\n"));
        QVERIFY(f.Add({At(typed->Port()), PasswordSource::Typed, "typed-pass", {}}).isEmpty());
        QVERIFY(f.Add({At(file->Port()), PasswordSource::File, {}, passwordFile}).isEmpty());
        QVERIFY(f.Apply());
        QCOMPARE(f.Cell(0, CApplyHostsModel::ResultColumn), QString("applied"));
        QCOMPARE(f.Cell(1, CApplyHostsModel::ResultColumn), QString("applied"));
        QVERIFY2(f.dialog->Widgets().progress->isVisibleTo(f.dialog.get()), "no progress bar once it ran");
    }

    // The list is kept in the profile, without a password; typed passwords
    // last as long as the dialog, remembered ones are in the store.
    void hostListKeptWithoutPasswords()
    {
        ApplyFixture f;
        QVERIFY(f.Start());
        const QString passwordFile = f.dir.filePath("c.pass");
        QVERIFY(WriteAll(passwordFile, "file-secret-3\n"));
        QVERIFY(f.Add({"alpha.example:31420", PasswordSource::Typed, "typed-secret-1", {}}).isEmpty());
        QVERIFY(f.Add({"[::1]:31421", PasswordSource::Remembered, "remembered-secret-2", {}}).isEmpty());
        QVERIFY(f.Add({"gamma.example", PasswordSource::File, {}, passwordFile}).isEmpty());
        QVERIFY(f.Add({"delta.example:40000", PasswordSource::None, {}, {}}).isEmpty());
        const QList<ApplyHost> hosts = f.dialog->Model().Hosts();
        QCOMPARE(hosts.size(), 4);
        QCOMPARE(hosts[2].endpoint, (RpcEndpoint{"gamma.example", kDefaultGuiRpcPort}));
        QCOMPARE(f.Cell(0, CApplyHostsModel::PasswordColumn), QString("typed for this session"));
        QCOMPARE(f.store->kept.value("[::1]:31421"), QString("remembered-secret-2"));

        const QByteArray profile = f.ProfileBytes();
        for (const QByteArray secret : {"typed-secret-1", "remembered-secret-2", "file-secret-3"})
            QVERIFY2(!profile.contains(secret), profile.constData());
        QVERIFY2(profile.contains("alpha.example") && profile.contains(QFile::encodeName(passwordFile)),
                 profile.constData());

        // A new dialog on the same profile: the same hosts; the typed
        // password is gone with the old one.
        f.dialog.reset();
        QVERIFY(f.Start());
        QCOMPARE(f.dialog->Model().Hosts(), hosts);
        QCOMPARE(f.Cell(0, CApplyHostsModel::PasswordColumn), QString("typed for this session (not typed yet)"));
    }

    // Changing or removing a host forgets the password it no longer needs.
    void editAndRemoveForgetPasswords()
    {
        ApplyFixture f;
        QVERIFY(f.Start());
        QVERIFY(f.Add({"one.example", PasswordSource::Remembered, "one-pass", {}}).isEmpty());
        QVERIFY(f.Add({"two.example", PasswordSource::Remembered, "two-pass", {}}).isEmpty());
        f.store->calls.clear();

        // one.example becomes a host with a typed password.
        f.dialog->Widgets().hosts->selectRow(0);
        f.dialogs.onRun = [](QDialog& shown) {
            auto* edit = qobject_cast<CHostEditDlg*>(&shown);
            QVERIFY(edit);
            edit->Widgets().source->setCurrentIndex(int(PasswordSource::Typed));
            edit->Widgets().password->setText("one-typed");
            edit->accept();
        };
        f.dialog->EditHost();
        f.dialogs.onRun = nullptr;
        QTRY_COMPARE(f.store->calls, QStringList{"remove one.example:31416"});
        QCOMPARE(f.dialog->Model().Host(0).source, PasswordSource::Typed);
        QCOMPARE(f.Cell(0, CApplyHostsModel::PasswordColumn), QString("typed for this session"));

        f.dialog->Widgets().hosts->selectRow(1);
        f.dialog->RemoveHost();
        QTRY_COMPARE(f.store->calls, (QStringList{"remove one.example:31416", "remove two.example:31416"}));
        QVERIFY(f.store->kept.isEmpty());
        QCOMPARE(LoadApplyHosts(*f.settings).size(), 1);
    }

    // A store that refuses keeps the password for the session instead.
    void storeRefuses()
    {
        ApplyFixture f;
        QVERIFY(f.Start());
        f.store->storeFails = "The secret store denied access.";
        QVERIFY(f.Add({"three.example", PasswordSource::Remembered, "three-pass", {}}).isEmpty());
        QCOMPARE(f.Said(), QStringList{"error|Apply to Clients|The password for three.example:31416 could "
                                               "not be remembered: The secret store denied access.\nIt is kept for "
                                               "this session only."});
        QCOMPARE(f.dialog->Model().Host(0).source, PasswordSource::Typed);
        QCOMPARE(f.Cell(0, CApplyHostsModel::PasswordColumn), QString("typed for this session"));
    }

    // What the Add dialog refuses.
    void addRefuses_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        const int typed = int(PasswordSource::Typed);
        QTest::newRow("no host") << "  " << typed << "x" << "" << "";
        QTest::newRow("port out of range") << "box:70000" << typed << "x" << "" << "";
        QTest::newRow("in the list already, other case") << "FIRST.example" << typed << "x" << ""
                                                         << "FIRST.example:31416 is in the list already.";
        QTest::newRow("typed without a password")
            << "box" << typed << "" << "" << "Type the client's password, or choose No password.";
        QTest::newRow("remembered without a password")
            << "box" << int(PasswordSource::Remembered) << "" << "" << "Type the client's password to remember it.";
        QTest::newRow("file without a name")
            << "box" << int(PasswordSource::File) << "" << " " << "Name the file that holds the client's password.";
    }
    void addRefuses()
    {
        QFETCH(QString, host);
        QFETCH(int, source);
        QFETCH(QString, password);
        QFETCH(QString, file);
        QFETCH(QString, message);

        ApplyFixture f;
        QVERIFY(f.Start());
        QVERIFY(f.Add({"first.example", PasswordSource::None, {}, {}}).isEmpty());
        const QString said = f.Add({host, PasswordSource(source), password, file});
        QVERIFY2(said.startsWith("error|Apply to Clients|"), qPrintable(said));
        if (!message.isEmpty())
            QCOMPARE(said, "error|Apply to Clients|" + message);
        QCOMPARE(f.dialog->Model().rowCount(), 1);
    }

    // The clear-text hook sees the hosts and the text before anything is
    // read or sent, and can stop it there; a text the client cannot take
    // is refused once, for all hosts.
    void beforeSending_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("sent");
        QTest::newRow("go on") << true << kText << true << true;
        QTest::newRow("stop") << false << kText << true << false;
        QTest::newRow("too large") << true << QByteArray(CRpcClient::kMaxConfigBytes + 1, 'x') << false << false;
    }
    void beforeSending()
    {
        QFETCH(bool, goOn);
        QFETCH(QByteArray, text);
        QFETCH(bool, asked);
        QFETCH(bool, sent);

        ApplyFixture f;
        QVERIFY(f.Start());
        f.goOn = goOn;
        f.text = text;
        auto server = StandIn();
        QVERIFY(server);
        QVERIFY(f.Add({"127.0.0.1:9", PasswordSource::Remembered, "r", {}}).isEmpty());
        QVERIFY(f.Add({At(server->Port()), PasswordSource::None, {}, {}}).isEmpty());
        f.store->calls.clear();
        f.dialogs.Take();

        QSignalSpy finished(f.dialog.get(), &CApplyDialog::applyFinished);
        f.dialog->Apply();
        QCOMPARE(f.confirmed.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(f.confirmed[0], (QList<RpcEndpoint>{{"127.0.0.1", 9}, {"127.0.0.1", server->Port()}}));
        if (sent) {
            QVERIFY(finished.wait(30000));
            QCOMPARE(server->ReceivedConfig(), text);
        } else {
            QTest::qWait(200);
            QVERIFY2(finished.isEmpty() && !f.dialog->IsBusy(), "nothing starts");
            QCOMPARE(server->Connections(), 0);
            QVERIFY2(f.store->calls.isEmpty(), "no password is read for an apply that does not happen");
            QCOMPARE(f.Cell(1, CApplyHostsModel::ResultColumn), QString());
        }
        const QStringList said = f.dialogs.Take();
        if (text.size() > CRpcClient::kMaxConfigBytes)
            QVERIFY2(said.size() == 1 && said[0].startsWith("error|Apply to Clients|The configuration cannot be sent"),
                     qPrintable(said.join('\n')));
        else
            QCOMPARE(said, QStringList());
    }

    // Stop ends an apply at once, while the passwords are collected and
    // while the hosts are worked on; the dialog answers all the while.
    void stop_data()
    {
        QTest::addColumn<bool>("whileCollecting");
        QTest::newRow("while the store is asked") << true;
        QTest::newRow("while the clients answer") << false;
    }
    void stop()
    {
        QFETCH(bool, whileCollecting);

        ApplyFixture f;
        QVERIFY(f.Start());
        StandInConfig slow;
        slow.password = "slow-pass";
        slow.replyDelayMs = 3000;
        auto first = StandIn(slow);
        auto second = StandIn(slow);
        QVERIFY(first && second);
        QVERIFY(f.Add({At(first->Port()), PasswordSource::Remembered, "slow-pass", {}}).isEmpty());
        QVERIFY(f.Add({At(second->Port()), PasswordSource::Typed, "slow-pass", {}}).isEmpty());
        if (whileCollecting)
            f.store->delayMs = 1000;

        QSignalSpy finished(f.dialog.get(), &CApplyDialog::applyFinished);
        f.dialog->Apply();
        QVERIFY(f.dialog->IsBusy());
        QVERIFY(f.dialog->Widgets().stop->isEnabled());
        QVERIFY(!f.dialog->Widgets().apply->isEnabled());
        if (whileCollecting) {
            QTest::qWait(100);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(first->Connections() > 0 && second->Connections() > 0, 10000);
        }
        f.dialog->Widgets().stop->click();
        QCOMPARE(finished.size(), 1);
        for (int row = 0; row < 2; ++row)
            QCOMPARE(f.Cell(row, CApplyHostsModel::ResultColumn), QString("cancelled"));
        QVERIFY(!f.dialog->IsBusy());
        QVERIFY(f.dialog->Widgets().apply->isEnabled());

        // Nothing of the stopped apply comes later.
        QTest::qWait(1500);
        QCOMPARE(finished.size(), 1);
        QVERIFY(first->ReceivedConfig().isNull() && second->ReceivedConfig().isNull());
        if (whileCollecting)
            QCOMPARE(first->Connections() + second->Connections(), 0);
    }

    // The window's Save menu and its shortcut open the dialog, which sends
    // the window's configuration as Save As would write it; the dialog and
    // its typed passwords stay for the next time.
    void fromTheWindow()
    {
        WindowFixture w;
        w.Start();
        QVERIFY(w.Show());
        w.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window.get()));
        StandInConfig config;
        config.password = "window-pass";
        auto server = StandIn(config);
        QVERIFY(server);

        CApplyDialog* shown = nullptr;
        w.dialogs.onRun = [&](QDialog& dialog) {
            if (auto* edit = qobject_cast<CHostEditDlg*>(&dialog)) {
                edit->Widgets().host->setText(At(server->Port()));
                edit->Widgets().password->setText("window-pass");
                edit->accept();
                return;
            }
            QCOMPARE(dialog.parentWidget(), w.window.get());
            if (shown) {
                QCOMPARE(&dialog, shown);
                return;
            }
            shown = qobject_cast<CApplyDialog*>(&dialog);
            QVERIFY(shown);
            shown->AddHost();
            QSignalSpy finished(shown, &CApplyDialog::applyFinished);
            shown->Apply();
            QVERIFY(finished.wait(30000));
        };
        w.dialogs.Take();
        w.MenuItem(w.W().saveMenu, "Apply to C&lients...")->trigger();
        QVERIFY(shown);
        QCOMPARE(w.dialogs.Take(), (QStringList{"run|Apply to Clients", "run|Add Host"}));
        QCOMPARE(shown->Model().index(0, CApplyHostsModel::ResultColumn).data().toString(), QString("applied"));

        const QString saved = w.dir.filePath("saved.xml");
        w.dialogs.savePaths << saved;
        w.MenuItem(w.W().saveMenu, "Save &As...")->trigger();
        QVERIFY2(server->ReceivedConfig() == ReadAll(saved), server->ReceivedConfig().constData());
        QVERIFY(server->ReceivedConfig().contains("<cpu_sched>1</cpu_sched>"));

        // Ctrl+Shift+A, anywhere in the window, brings the same dialog back,
        // the host's password still typed.
        w.dialogs.Take();
        QTest::keyClick(w.W().sheet, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w.dialogs.Take(), QStringList{"run|Apply to Clients"});
        QCOMPARE(shown->Model().index(0, CApplyHostsModel::PasswordColumn).data().toString(),
                 QString("typed for this session"));
    }
};

QTEST_MAIN(TestApplyDialog)
#include "test_applydialog.moc"
