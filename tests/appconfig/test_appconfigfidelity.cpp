// app_config.xml as the client reads it. The judge is BOINC's own reader
// (APP_CONFIGS::parse_file from Debian's libboinc, tests/oracle): our
// reader gives the same reading and messages for every fixture, and a save
// without edits changes what the client reads exactly where the load says
// it does (for these fixtures: nowhere).
#include "appconfig/appconfigdocument.h"
#include "appconfig/appconfigreading.h"

#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

using namespace kestrova;

namespace {

struct OracleDump
{
    QString error;
    std::string dump;
};

OracleDump RunOracle(const QByteArray& bytes)
{
    OracleDump result;
    QTemporaryFile file;
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush()) {
        result.error = QStringLiteral("cannot write a temporary file");
        return result;
    }
    QProcess process;
    process.start(QStringLiteral(KESTROVA_BOINC_APPDUMP), {file.fileName()});
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() > 1) {
        result.error = QStringLiteral("boinc-appdump failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }
    result.dump = process.readAllStandardOutput().toStdString();
    return result;
}

std::string WithoutMessages(const std::string& dump)
{
    std::string out;
    std::size_t at = 0;
    while (at < dump.size()) {
        const std::size_t end = dump.find('\n', at);
        const std::string line = dump.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
        if (!line.starts_with("message "))
            out += line;
        at = end == std::string::npos ? dump.size() : end + 1;
    }
    return out;
}

QByteArray Config(const QByteArray& body)
{
    return "<app_config>\n" + body + "\n</app_config>\n";
}

const char* Text(const std::string& s)
{
    return s.c_str();
}

} // namespace

class TestAppConfigFidelity : public QObject
{
    Q_OBJECT

private slots:
    void readsAndSavesAsTheClient_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Whether a save without edits changes what the client reads (and
        // so whether the load must say so).
        QTest::addColumn<bool>("changes");
        // Whether the model loads it: TinyXML refuses what is no XML.
        QTest::addColumn<bool>("loads");

        QTest::newRow("forum example")
            << Config("<app>\n<name>einstein_O3</name>\n<max_concurrent>2</max_concurrent>\n<gpu_versions>\n"
                      "<gpu_usage>0.5</gpu_usage>\n<cpu_usage>0.4</cpu_usage>\n</gpu_versions>\n</app>\n"
                      "<app_version>\n<app_name>einstein_O3</app_name>\n<plan_class>opencl-ati</plan_class>\n"
                      "<avg_ncpus>1</avg_ncpus>\n<ngpus>0.5</ngpus>\n<cmdline>--nthreads 2</cmdline>\n"
                      "</app_version>\n<project_max_concurrent>4</project_max_concurrent>\n"
                      "<report_results_immediately/>")
            << false << true;
        QTest::newRow("declaration, comments and unknown elements")
            << ("<?xml version=\"1.0\"?>\n<!-- mine -->\n"
                + Config("<!-- the GPU app -->\n<app a=\"1\"><name>x</name><fancy>1</fancy><!-- c -->"
                         "<gpu_versions><gpu_usage>.25</gpu_usage><extra>2</extra></gpu_versions></app>\n"
                         "<unknown_top>5</unknown_top>\n<app_version><app_name>x</app_name><note>n</note>"
                         "</app_version>"))
            << false << true;
        QTest::newRow("C literals") << Config("<app><name>a</name><max_concurrent>010</max_concurrent>"
                                              "<fraction_done_exact>0x2</fraction_done_exact></app>"
                                              "<project_max_concurrent>0x10</project_max_concurrent>"
                                              "<app_version><app_name>a</app_name><avg_ncpus>1e-1</avg_ncpus>"
                                              "</app_version>")
                                    << false << true;
        QTest::newRow("last value counts, refused shares keep the one before")
            << Config("<app><name>a</name><name>b</name><max_concurrent>1</max_concurrent>"
                      "<max_concurrent>3</max_concurrent><gpu_versions><gpu_usage>0.5</gpu_usage>"
                      "<gpu_usage>0</gpu_usage><cpu_usage>1</cpu_usage><cpu_usage>-1</cpu_usage>"
                      "</gpu_versions></app>")
            << false << true;
        QTest::newRow("two gpu_versions") << Config("<app><name>a</name><gpu_versions><gpu_usage>0.5</gpu_usage>"
                                                    "</gpu_versions><gpu_versions><cpu_usage>2</cpu_usage>"
                                                    "</gpu_versions></app>")
                                          << false << true;
        QTest::newRow("number the client refuses")
            << Config("<app><name>a</name><max_concurrent>2x</max_concurrent></app>"
                      "<project_max_concurrent>1,000</project_max_concurrent>")
            << false << true;
        QTest::newRow("project limit of 0 and below") << Config("<project_max_concurrent>3</project_max_concurrent>"
                                                                "<project_max_concurrent>-1</project_max_concurrent>")
                                                      << false << true;
        QTest::newRow("empty texts and entities")
            << Config("<app><name>a&amp;b</name></app><app_version><app_name>a&amp;b</app_name>"
                      "<plan_class></plan_class><cmdline/></app_version>")
            << false << true;
        QTest::newRow("app without a name, empty app")
            << Config("<app><max_concurrent>1</max_concurrent></app><app></app>") << false << true;
        QTest::newRow("flags written every way")
            << Config("<app><name>a</name><report_results_immediately/><fraction_done_exact>1</fraction_done_exact>"
                      "</app><report_results_immediately>0</report_results_immediately>")
            << false << true;
        QTest::newRow("blanks around values")
            << Config("<app><name>  a  </name><max_concurrent> 2 </max_concurrent></app>") << false << true;
        // The client stops at a text and applies nothing; a save writes the
        // rows first, which it then reads. The load says so.
        QTest::newRow("app_version with text ends the read")
            << Config("<app_version><app_name>a</app_name>oops</app_version><app><name>b</name></app>") << true << true;
        QTest::newRow("text at the top ends the read")
            << Config("stray<app><name>b</name></app>") << true << true;
        QTest::newRow("no end tag") << QByteArray("<app_config><app><name>a</name></app>") << false << false;
        // TinyXML cannot tell <app/>, which the client does not know, from
        // the empty app <app></app>: the save writes the app.
        QTest::newRow("self-closing app is unknown") << Config("<app/><app><name>a</name></app>") << true << true;
        // The client takes the markup for the name; TinyXML reads an element.
        QTest::newRow("element where the name should be")
            << Config("<app><name><b>x</b></name><max_concurrent>1</max_concurrent></app>") << true << true;
    }

    void readsAndSavesAsTheClient()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, changes);
        QFETCH(bool, loads);

        const OracleDump original = RunOracle(file);
        QVERIFY2(original.error.isEmpty(), qPrintable(original.error));
        const std::string ours = DumpReading(ReadAppConfigAsClient(file.toStdString()));
        QVERIFY2(ours == original.dump,
                 qPrintable(QStringLiteral("our reading:\n%1\nBOINC's:\n%2").arg(Text(ours), Text(original.dump))));

        CAppConfigDocument document;
        QString error;
        QVERIFY2(document.Parse(file.toStdString(), &error) == loads, qPrintable(error));
        if (!loads)
            return;
        const std::string saved = document.Render();
        const OracleDump after = RunOracle(QByteArray::fromStdString(saved));
        QVERIFY2(after.error.isEmpty(), qPrintable(after.error));

        const bool differs = WithoutMessages(after.dump) != WithoutMessages(original.dump);
        const std::vector<QString> reported = document.ChangesOnSave(file.toStdString());
        QVERIFY2(differs == changes, qPrintable(QStringLiteral("saved:\n%1\nBOINC reads before:\n%2\nafter:\n%3")
                                                    .arg(Text(saved), Text(original.dump), Text(after.dump))));
        QVERIFY2(reported.empty() == !differs,
                 qPrintable(QStringLiteral("%1 changes reported; BOINC's readings %2")
                                .arg(reported.size())
                                .arg(differs ? "differ" : "agree")));
    }
};

QTEST_GUILESS_MAIN(TestAppConfigFidelity)
#include "test_appconfigfidelity.moc"
