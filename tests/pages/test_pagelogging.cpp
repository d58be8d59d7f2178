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
        QTest::newRow("only 1 is on") << QByteArray("<log_flags><cpu_sched>true</cpu_sched><poll_debug>01</poll_debug>"
                                                    "<task>2</task><file_xfer>yes</file_xfer></log_flags>")
                                      << QStringList{"sched_ops"} << QStringList{"file_xfer=0", "task=0"};
        QTest::newRow("wrong case and unknown names are not the page's")
            << QByteArray("<log_flags><Task>0</Task><bogus>1</bogus></log_flags>") << defaults << QStringList{};
        QTest::newRow("last occurrence wins")
            << QByteArray("<log_flags><cpu_sched>1</cpu_sched><cpu_sched>0</cpu_sched></log_flags>") << defaults
            << QStringList{};
        QTest::newRow("white space around 1")
            << QByteArray("<log_flags><cpu_sched>\n   1  \n</cpu_sched></log_flags>")
            << QStringList{"cpu_sched", "file_xfer", "sched_ops", "task"} << QStringList{"cpu_sched=1"};
        QTest::newRow("flag without text is on")
            << QByteArray("<log_flags><cpu_sched/><poll_debug>  </poll_debug><mem_usage_debug><!-- c -->0"
                          "</mem_usage_debug><task><x/></task></log_flags>")
            << QStringList{"cpu_sched", "file_xfer", "mem_usage_debug", "poll_debug", "sched_ops", "task"}
            << QStringList{"cpu_sched=1", "mem_usage_debug=1", "poll_debug=1"};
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
