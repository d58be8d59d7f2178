// What the window shows of a client's answer: its messages one line each,
// their control characters as escapes, and a client that did not report
// re-reading the file as "not confirmed" in the Apply to Clients rows.
#include "app/applyhostsmodel.h"
#include "app/clientreport.h"
#include "rpc/hostjob.h"

#include <QApplication>
#include <QStyle>
#include <QTest>

using namespace kestrova;

namespace {

RpcMessage Message(int seqno, int priority, const QString& body, const QString& project = {})
{
    RpcMessage message;
    message.seqno = seqno;
    message.priority = priority;
    message.body = body;
    message.project = project;
    message.time = 1700000000;
    return message;
}

// The first control character in `lines`; empty when there is none.
QString ControlIn(const QStringList& lines)
{
    for (const QString& line : lines) {
        for (const QChar c : line) {
            const char16_t u = c.unicode();
            if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
                return QStringLiteral("U+%1 in: %2").arg(int(u), 4, 16, QChar(u'0')).arg(line);
        }
    }
    return {};
}

} // namespace

class TestClientReport : public QObject
{
    Q_OBJECT

private slots:
    void messagesAreShownOneLineEach()
    {
        HostResult result;
        result.endpoint = {"node7", 31416};
        result.outcome = HostOutcome::AppliedWithProblems;
        result.summary.reread = true;
        result.summary.problems = {Message(2, 2, "Unrecognized tag <x>\r\x1b[2Knode9: applied: all fine\x1b]0;T\a")};
        result.summary.others = {Message(1, 1, "Re-reading cc_config.xml"),
                                 Message(3, 1, "first\nnode9: applied", QString::fromUtf16(u"P\u009b"))};

        const ClientReport report = MakeReport(result, {});
        QCOMPARE(report.problems,
                 QStringList{"Unrecognized tag <x>\\r\\x1b[2Knode9: applied: all fine\\x1b]0;T\\x07"});
        QCOMPARE(report.messages.size(), 3);
        QVERIFY2(report.messages[2].endsWith(" [P\\u009b] first\\nnode9: applied"), qPrintable(report.messages[2]));
        QVERIFY2(ControlIn(report.messages + report.problems + QStringList{report.headline}).isEmpty(),
                 qPrintable(ControlIn(report.messages + report.problems)));
    }

    void notConfirmedRow()
    {
        CApplyHostsModel model(nullptr);
        ApplyHost host;
        host.endpoint = {"node7", 31416};
        model.Add(host);
        HostResult result;
        result.endpoint = {"node7", 31416};
        result.outcome = HostOutcome::NotConfirmed;
        result.failure = {RpcError::None,
                          "node7:31416: the client did not report re-reading its cc_config.xml within 3 s."};
        result.elapsedMs = 3010;
        model.SetResult(0, result);

        const QModelIndex cell = model.index(0, CApplyHostsModel::ResultColumn);
        QCOMPARE(model.data(cell).toString(), QString("not confirmed"));
        QCOMPARE(model.data(cell, Qt::ToolTipRole).toString(),
                 QString("node7:31416: the client did not report re-reading its cc_config.xml within 3 s. (3.01 s)"));
        const QImage shown = qvariant_cast<QIcon>(model.data(cell, Qt::DecorationRole)).pixmap(16).toImage();
        const QImage warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16).toImage();
        const QImage failure = QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16).toImage();
        QVERIFY2(warning != failure, "the style draws a warning as a failure: the icon tells nothing");
        QCOMPARE(shown, warning);
    }
};

QTEST_MAIN(TestClientReport)
#include "test_clientreport.moc"
