// The apply dialog against two real BOINC clients on loopback at once, each
// in its own temporary data folder on a free port (see
// support/boincclients.h): one with a typed password, one whose password the
// dialog reads from the client's own gui_rpc_auth.cfg.
#include "app/applydialog.h"
#include "app/applyhostsmodel.h"
#include "app/hosteditdlg.h"
#include "fakes.h"
#include "support/boincclients.h"
#include "support/files.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using namespace kestrova;
using namespace kestrova::test;

namespace {

// The test compares each client's file with these bytes, and the single option set here is why the
// expected summary says "1 option applied". Change the text and that summary together.
const QByteArray kText = "<cc_config>\n"
                         "  <options>\n"
                         "    <fetch_on_update>1</fetch_on_update>\n"
                         "  </options>\n"
                         "</cc_config>\n";

} // namespace

class TestApplyPeer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(kBoincClient),
                 "Debian's boinc-client must be installed (the test command installs it)");
        // The order of the passwords fixes the order of m_clients: index 0 is the client whose
        // password is typed, index 1 the one whose password is read from a file. An empty return
        // means success; otherwise it is the reason shown on failure.
        const QString why = StartClients({"typed pass", "file-pass"}, m_clients);
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    void cleanupTestCase() { m_clients.clear(); }

    void applyToTwoClientsAtOnce()
    {
        QTemporaryDir dir;
        QSettings settings(dir.filePath("profile.ini"), QSettings::IniFormat);
        FakeDialogs dialogs;
        ApplyDialogHooks hooks;
        hooks.configText = [] { return kText; };
        // The program's own time limits: a busy machine slows the clients down.
        CApplyDialog dialog(dialogs, settings, nullptr, std::move(hooks));

        const CBoincClient& typed = *m_clients[0];
        const CBoincClient& fromFile = *m_clients[1];
        // What one pass through the Add Host dialog enters. Only the field that fits the source is
        // filled, password or file; the other stays empty.
        struct Input
        {
            PasswordSource source;
            QString password;
            QString file;
            RpcEndpoint endpoint;
        };
        const QList<Input> inputs = {
            {PasswordSource::Typed, typed.Password(), {}, typed.Endpoint()},
            {PasswordSource::File, {}, fromFile.Folder() + "/gui_rpc_auth.cfg", fromFile.Endpoint()},
        };
        for (const Input& input : inputs) {
            // Set before AddHost(), which runs the dialog and so calls this. It refers to the
            // loop's current input, so it is replaced on each pass.
            dialogs.onRun = [&](QDialog& shown) {
                auto* edit = qobject_cast<CHostEditDlg*>(&shown);
                QVERIFY(edit);
                edit->Widgets().host->setText(input.endpoint.ToString());
                // Relies on the combo box listing its items in the order of the PasswordSource
                // values.
                edit->Widgets().source->setCurrentIndex(int(input.source));
                edit->Widgets().password->setText(input.password);
                edit->Widgets().file->setText(input.file);
                edit->accept();
            };
            dialog.AddHost();
        }
        QCOMPARE(dialog.Model().rowCount(), 2);

        // Created before Apply() so that the signal is connected in time; wait() then runs the
        // event loop for up to 120000 ms, two minutes for both hosts together.
        QSignalSpy finished(&dialog, &CApplyDialog::applyFinished);
        dialog.Apply();
        QVERIFY2(finished.wait(120000), "the apply must end");
        for (int row = 0; row < 2; ++row) {
            const HostResult& result = dialog.Model().Result(row);
            // The details pane follows the selected row, so select before reading its text. Row
            // numbers match m_clients because the hosts were added in that order.
            dialog.Widgets().hosts->selectRow(row);
            const QString why =
                dialog.Widgets().details->toPlainText() + "\nThe client's log:\n" + m_clients[row]->Log();
            QVERIFY2(dialog.Model().index(row, CApplyHostsModel::ResultColumn).data().toString() == "applied",
                     qPrintable(why));
            QVERIFY2(result.summary.Text() == "The client re-read the file: 1 option applied, no problems",
                     qPrintable(why));
            QCOMPARE(ReadAll(m_clients[row]->ConfigPath()), kText);
        }
        // Exactly two dialog runs: an additional message or question during the apply would appear
        // here as another entry.
        QCOMPARE(dialogs.Take(), (QStringList{"run|Add Host", "run|Add Host"}));
    }

private:
    BoincClients m_clients;
};

QTEST_MAIN(TestApplyPeer)
#include "test_applypeer.moc"
