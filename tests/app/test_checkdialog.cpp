// The Check dialog: what it lists for the pages as they stand, the version
// list with the installed client's version found on another thread, and
// checking again when the version changes.
#include "app/checkdialog.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTableWidget>

using namespace kestrova;
using namespace kestrova::test;

namespace {

constexpr int kNoGpus = 1012;   // Options1

// A flag no client before 8.3 reads, and one read at start only.
const std::string kNewFlag = "<cc_config>\n"
                             "<log_flags><gui_rpc_msg_debug>1</gui_rpc_msg_debug></log_flags>\n"
                             "<options><no_gpus>1</no_gpus></options>\n"
                             "</cc_config>\n";

// "Severity|line|element" for each row of the table, in order.
QStringList Rows(const CCheckDlg& dialog)
{
    const QTableWidget* table = dialog.Widgets().findings;
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        rows << table->item(row, CCheckDlg::SeverityColumn)->text() + u'|'
                    + table->item(row, CCheckDlg::LineColumn)->text() + u'|'
                    + table->item(row, CCheckDlg::ElementColumn)->text();
        if (table->item(row, CCheckDlg::SeverityColumn)->icon().isNull()
            || table->item(row, CCheckDlg::MessageColumn)->text().isEmpty())
            rows.last() += QStringLiteral(" (no icon or no message)");
    }
    return rows;
}

QStringList Items(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

// Chooses an item as a user does: from the keyboard.
void Choose(QComboBox& box, const QString& text)
{
    while (box.currentIndex() > 0)
        QTest::keyClick(&box, Qt::Key_Up);
    while (box.currentText() != text && box.currentIndex() + 1 < box.count())
        QTest::keyClick(&box, Qt::Key_Down);
}

std::optional<ClientVersion> Version(const char* text)
{
    return ClientVersion::Parse(text);
}

// The window's Check, through its shortcut; the dialog it ran.
CCheckDlg* RunCheck(WindowFixture& f)
{
    QTest::keyClick(f.window.get(), Qt::Key_F7);
    if (f.dialogs.Take() != QStringList{"run|Check cc_config.xml"})
        return nullptr;
    return f.window->findChild<CCheckDlg*>();
}

} // namespace

class TestCheckDialog : public QObject
{
    Q_OBJECT

private slots:
    void theWindowOffersIt()
    {
        WindowFixture f;
        f.Start();
        QAction* check = f.MenuItem(f.W().saveMenu, "&Check...");
        QVERIFY2(check, qPrintable(f.MenuTexts(f.W().saveMenu).join(' ')));
        QCOMPARE(check->shortcut(), QKeySequence(Qt::Key_F7));
        f.dialogs.Take();
        check->trigger();
        QCOMPARE(f.dialogs.Take(), QStringList{"run|Check cc_config.xml"});
    }

    // The text the window would save, not the file on disk: a change in a
    // page shows at the next Check, which says that it checks edits not
    // saved. Lines are the file's. The worst findings come first.
    void checksThePagesAsTheyStand()
    {
        WindowFixture f;
        WriteAll(f.local, "<cc_config>\n<options>\n<frobnicate>1</frobnicate>\n<no_gpus>1</no_gpus>\n"
                          "<data_dir>/srv/boinc</data_dir>\n</options>\n</cc_config>\n");
        f.client.installedVersion = Version("7.20.5");
        f.Start();
        QVERIFY(f.Show());
        f.dialogs.Take();

        CCheckDlg* dialog = RunCheck(f);
        QVERIFY(dialog);
        const auto& w = dialog->Widgets();
        QTRY_COMPARE(w.installed->text(), QString("Installed client: 7.20.5"));
        QCOMPARE(w.version->currentText(), QString("7.20.5 (installed)"));
        QCOMPARE(Items(*w.version), (QStringList{"7.20.5 (installed)", "7.22.2", "7.24.3", "8.0.4", "8.2.15", "8.3.0"}));
        // Saved, <data_dir> would come first and the unknown <frobnicate>,
        // which no page edits, after the pages' elements: the lines are
        // where the file has them.
        QCOMPARE(Rows(*dialog), (QStringList{"Ignored|5|options.data_dir", "Ignored|3|options.frobnicate",
                                             "Restart needed|4|options.no_gpus"}));
        QCOMPARE(w.source->text(), QString("Checked: the loaded file as a save writes it; lines are the file's."));
        QCOMPARE(w.summary->text(), QString("2 elements a 7.20 client will ignore, 1 option that needs a client restart"));
        QVERIFY2(w.findings->item(0, CCheckDlg::MessageColumn)->text().contains("Remove it"),
                 qPrintable(w.findings->item(0, CCheckDlg::MessageColumn)->text()));

        f.Page(1).SetChecked(kNoGpus, false);
        QCOMPARE(RunCheck(f), dialog);
        QCOMPARE(Rows(*dialog), (QStringList{"Ignored|5|options.data_dir", "Ignored|3|options.frobnicate"}));
        QVERIFY2(w.source->text().startsWith("Checked: the text a save would write now, with edits not saved yet."),
                 qPrintable(w.source->text()));
        QCOMPARE(f.client.versionLookups.load(), 1);
    }

    // An installed client older than any known joins the list; each choice
    // checks again, and a choice stays for the next Check.
    void versionChangeChecksAgain()
    {
        WindowFixture f(false);
        f.client.installedVersion = Version("7.16.3");
        f.Start();
        QVERIFY(f.Show());
        f.dialogs.Take();
        CCheckDlg* dialog = RunCheck(f);
        QVERIFY(dialog);
        const auto& w = dialog->Widgets();
        QTRY_COMPARE(w.version->currentText(), QString("7.16.3 (installed)"));
        QCOMPARE(Items(*w.version).mid(0, 2), (QStringList{"7.16.3 (installed)", "7.20.5"}));
        QCOMPARE(Rows(*dialog), QStringList{"Info||cc_config"});
        QCOMPARE(w.summary->text(), QString("1 note"));

        Choose(*w.version, "8.3.0");
        QCOMPARE(dialog->Version(), *Version("8.3.0"));
        QCOMPARE(Rows(*dialog), QStringList{});
        QCOMPARE(w.summary->text(), QString("Nothing to report for an 8.3 client."));

        QCOMPARE(RunCheck(f), dialog);
        QCOMPARE(w.version->currentText(), QString("8.3.0"));
        QCOMPARE(f.client.versionLookups.load(), 1);
    }

    // Without a client the newest version is checked; nothing to report
    // for the pages at their defaults.
    void nothingToReport()
    {
        WindowFixture f(false);
        f.Start();
        QVERIFY(f.Show());
        f.dialogs.Take();
        CCheckDlg* dialog = RunCheck(f);
        QVERIFY(dialog);
        const auto& w = dialog->Widgets();
        QTRY_COMPARE(w.installed->text(), QString("No installed client was found."));
        QCOMPARE(w.version->currentText(), QString("8.3.0"));
        QCOMPARE(w.findings->rowCount(), 0);
        QCOMPARE(w.summary->text(), QString("Nothing to report for an 8.3 client."));
        QCOMPARE(f.client.versionLookups.load(), 1);
    }

    // While the lookup runs the dialog works on the newest version; when
    // it ends, the installed version is chosen unless the user chose one.
    void lookupOnAnotherThread_data()
    {
        QTest::addColumn<QString>("chosen");   // before the lookup ends; empty: none
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("the installed version is chosen")
            << "" << "8.2.15 (installed)"
            << QStringList{"Ignored|2|log_flags.gui_rpc_msg_debug", "Restart needed|3|options.no_gpus"};
        QTest::newRow("the user's choice stays")
            << "8.3.0" << "8.3.0" << QStringList{"Restart needed|3|options.no_gpus"};
    }
    void lookupOnAnotherThread()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, selected);
        QFETCH(QStringList, rows);

        QSemaphore answer;
        CCheckDlg dialog([] { return kNewFlag; }, [&answer] {
            answer.acquire();
            return Version("8.2.15");
        });
        // Never leave the lookup waiting, or the dialog would wait for it.
        const auto release = qScopeGuard([&answer] { answer.release(); });
        const auto& w = dialog.Widgets();
        dialog.Refresh();
        QCOMPARE(w.installed->text(), QString("Looking for the installed client..."));
        QCOMPARE(w.version->currentText(), QString("8.3.0"));
        QCOMPARE(Rows(dialog), QStringList{"Restart needed|3|options.no_gpus"});

        // Set, not chosen: the installed version may still take its place.
        w.version->setCurrentIndex(w.version->findText("7.20.5"));
        QCOMPARE(Rows(dialog), (QStringList{"Ignored|2|log_flags.gui_rpc_msg_debug", "Restart needed|3|options.no_gpus"}));
        if (!chosen.isEmpty())
            Choose(*w.version, chosen);

        answer.release();
        QTRY_COMPARE(w.installed->text(), QString("Installed client: 8.2.15"));
        QCOMPARE(w.version->currentText(), selected);
        QCOMPARE(Rows(dialog), rows);
    }
};

QTEST_MAIN(TestCheckDialog)
#include "test_checkdialog.moc"
