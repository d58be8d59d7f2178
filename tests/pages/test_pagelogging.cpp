#include "catalogue/catalogue.h"
#include "pages/pagelogging.h"
#include "support/memorycontrols.h"
#include "support/sectionio.h"

#include <QTest>

#include <algorithm>

using namespace kestrova;
using namespace kestrova::test;

class TestPageLogging : public QObject
{
    Q_OBJECT

    // Names of the checked boxes, in key order.
    static QStringList Checked(Bound<CPageLogging>& b)
    {
        QStringList names;
        for (const ControlSpec& control : b.page.Template().controls) {
            if (b.controls.IsChecked(control.id))
                names << control.text;
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static int Id(Bound<CPageLogging>& b, const char* name)
    {
        for (const ControlSpec& control : b.page.Template().controls) {
            if (qstrcmp(control.text, name) == 0)
                return control.id;
        }
        return -1;
    }

private slots:
    void templateHasThe41FlagsInTabOrder()
    {
        Bound<CPageLogging> b;
        const auto& controls = b.page.Template().controls;
        QCOMPARE(controls.size(), std::size_t(41));
        QStringList ids;
        for (const ControlSpec& c : controls)
            ids << QString::number(c.id);
        // Column by column, then priority_debug, suspend_debug, trickle_debug,
        // then the flags of newer clients down the third column.
        QCOMPARE(ids.first(), QString("1003"));
        QCOMPARE(ids.mid(29), (QStringList{"1031", "1032", "1033", "1036", "1037", "1038", "1039", "1040", "1041",
                                           "1042", "1043", "1044"}));
        for (const ControlSpec& c : controls)
            QVERIFY2(!ControlToolTip(b.page.Template(), c).isEmpty(), c.text);
        QCOMPARE(QString(controls.front().toolTip),
                 QString("The start and completion of compute jobs (should get two messages per job)."));
        // The newer flags have the catalogue's, which says which clients read them.
        const auto sporadic = std::find_if(controls.begin(), controls.end(),
                                           [](const ControlSpec& c) { return qstrcmp(c.text, "sporadic_debug") == 0; });
        QVERIFY(sporadic != controls.end());
        QVERIFY(!sporadic->toolTip);
        QVERIFY2(ControlToolTip(b.page.Template(), *sporadic).contains("since 8.0"), sporadic->text);
    }

    void startsAndResetsWithTheThreeDefaults()
    {
        Bound<CPageLogging> b;
        const QStringList defaults{"file_xfer", "sched_ops", "task"};
        QCOMPARE(Checked(b), defaults);
        for (const ControlSpec& c : b.page.Template().controls)
            b.controls.SetChecked(c.id, !b.controls.IsChecked(c.id));
        b.page.ResetControls();
        QCOMPARE(Checked(b), defaults);
        QCOMPARE(Saved(b.page), QStringList{});
    }

    void loadAndSave_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("saved");

        const QStringList defaults{"file_xfer", "sched_ops", "task"};
        QTest::newRow("empty section") << QByteArray("<log_flags/>") << defaults << QStringList{};
        QTest::newRow("default-on flag off") << QByteArray("<log_flags><task>0</task></log_flags>")
                                             << QStringList{"file_xfer", "sched_ops"} << QStringList{"task=0"};
        QTest::newRow("default-on flag on") << QByteArray("<log_flags><task>1</task></log_flags>") << defaults
                                            << QStringList{};
        QTest::newRow("default-off flag on") << QByteArray("<log_flags><cpu_sched>1</cpu_sched></log_flags>")
                                             << QStringList{"cpu_sched", "file_xfer", "sched_ops", "task"}
                                             << QStringList{"cpu_sched=1"};
        QTest::newRow("C literals: non-zero is on")
            << QByteArray("<log_flags><checkpoint_debug>0x1</checkpoint_debug><http_debug>010</http_debug>"
                          "<sched_op_debug>2</sched_op_debug><poll_debug>01</poll_debug><task>00</task></log_flags>")
            << QStringList{"checkpoint_debug", "file_xfer", "http_debug", "poll_debug", "sched_op_debug", "sched_ops"}
            << QStringList{"checkpoint_debug=1", "http_debug=1", "poll_debug=1", "sched_op_debug=1", "task=0"};
        QTest::newRow("wrong case and unknown names are not the page's")
            << QByteArray("<log_flags><Task>0</Task><bogus>1</bogus></log_flags>") << defaults << QStringList{};
        QTest::newRow("last occurrence wins")
            << QByteArray("<log_flags><cpu_sched>1</cpu_sched><cpu_sched>0</cpu_sched></log_flags>") << defaults
            << QStringList{};
        QTest::newRow("white space around 1")
            << QByteArray("<log_flags><cpu_sched>\n   1  \n</cpu_sched></log_flags>")
            << QStringList{"cpu_sched", "file_xfer", "sched_ops", "task"} << QStringList{"cpu_sched=1"};
        // A comment is skipped as the client skips it; an element inside is
        // no number.
        QTest::newRow("flag without text is on")
            << QByteArray("<log_flags><cpu_sched/><poll_debug>  </poll_debug><mem_usage_debug><!-- c -->0"
                          "</mem_usage_debug><task><x/></task></log_flags>")
            << QStringList{"cpu_sched", "file_xfer", "poll_debug", "sched_ops", "task"}
            << QStringList{"cpu_sched=1", "poll_debug=1"};
        QTest::newRow("comments and text between flags")
            << QByteArray("<log_flags>text<!-- c --><sched_ops>0</sched_ops></log_flags>")
            << QStringList{"file_xfer", "task"} << QStringList{"sched_ops=0"};
    }
    void loadAndSave()
    {
        QFETCH(QByteArray, section);
        QFETCH(QStringList, checked);
        QFETCH(QStringList, saved);
        Bound<CPageLogging> b;
        // Load must start from the defaults, whatever the page showed.
        b.controls.SetChecked(Id(b, "time_debug"), true);
        b.controls.SetChecked(Id(b, "file_xfer"), false);
        LoadXml(b.page, section);
        QCOMPARE(Checked(b), checked);
        QCOMPARE(Saved(b.page), saved);
    }

    // One element's text after an earlier element that set the flag away
    // from its default: on, off, or refused by the client, which keeps
    // what the earlier element set. For a default-off and a default-on flag.
    void readAsTheClientReadsAFlag_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("read");   // "on", "off" or "refused"
        QTest::newRow("1") << QByteArray("1") << "on";
        QTest::newRow("2") << QByteArray("2") << "on";
        QTest::newRow("hex 0x1") << QByteArray("0x1") << "on";
        QTest::newRow("octal 010") << QByteArray("010") << "on";
        QTest::newRow("01") << QByteArray("01") << "on";
        QTest::newRow("negative") << QByteArray("-1") << "on";
        QTest::newRow("beyond a long") << QByteArray("99999999999999999999") << "on";
        QTest::newRow("blanks around") << QByteArray(" \t0x10\n ") << "on";
        QTest::newRow("0") << QByteArray("0") << "off";
        QTest::newRow("00") << QByteArray("00") << "off";
        QTest::newRow("0x0") << QByteArray("0x0") << "off";
        QTest::newRow("yes") << QByteArray("yes") << "refused";
        QTest::newRow("true") << QByteArray("true") << "refused";
        QTest::newRow("two numbers") << QByteArray("1 2") << "refused";
        QTest::newRow("trailing text") << QByteArray("1x") << "refused";
        QTest::newRow("not octal") << QByteArray("08") << "refused";
        QTest::newRow("0x alone") << QByteArray("0x") << "refused";
        QTest::newRow("an element inside") << QByteArray("<on/>") << "refused";
    }
    void readAsTheClientReadsAFlag()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, read);
        for (const char* name : {"cpu_sched", "task"}) {
            Bound<CPageLogging> b;
            const bool defaultOn = qstrcmp(name, "task") == 0;
            const QByteArray earlier = defaultOn ? "0" : "1";
            LoadXml(b.page, QByteArray("<log_flags><") + name + ">" + earlier + "</" + name + "><" + name + ">" + text
                                + "</" + name + "></log_flags>");
            const bool expected = read == "refused" ? !defaultOn : read == "on";
            QVERIFY2(b.controls.IsChecked(Id(b, name)) == expected, name);
            // Written only when it differs from the default.
            const QStringList saved = expected == defaultOn ? QStringList{}
                                                            : QStringList{QString(name) + (expected ? "=1" : "=0")};
            QCOMPARE(Saved(b.page), saved);
        }
    }

    void savesInKeyOrder()
    {
        Bound<CPageLogging> b;
        for (const char* name : {"file_xfer", "sched_ops", "task"})
            b.controls.SetChecked(Id(b, name), false);
        for (const char* name : {"task_debug", "statefile_debug", "state_debug", "sched_op_debug", "priority_debug",
                                 "poll_debug", "file_xfer_debug"})
            b.controls.SetChecked(Id(b, name), true);
        QCOMPARE(Saved(b.page),
                 (QStringList{"file_xfer=0", "file_xfer_debug=1", "poll_debug=1", "priority_debug=1",
                              "sched_op_debug=1", "sched_ops=0", "state_debug=1", "statefile_debug=1", "task=0",
                              "task_debug=1"}));
    }

    void everyFlagRoundTrips()
    {
        Bound<CPageLogging> b;
        for (const ControlSpec& c : b.page.Template().controls)
            b.controls.SetChecked(c.id, !b.controls.IsChecked(c.id));
        const QStringList saved = Saved(b.page);
        QCOMPARE(saved.size(), 41);
        QByteArray xml = "<log_flags>";
        for (const QString& s : saved) {
            const QStringList parts = s.split('=');
            xml += "<" + parts[0].toUtf8() + ">" + parts[1].toUtf8() + "</" + parts[0].toUtf8() + ">";
        }
        Bound<CPageLogging> other;
        LoadXml(other.page, xml + "</log_flags>");
        QCOMPARE(Checked(other), Checked(b));
    }
};

QTEST_GUILESS_MAIN(TestPageLogging)
#include "test_pagelogging.moc"
