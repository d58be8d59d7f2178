// The catalogue's version data against a real client: Debian's 7.20 re-reads
// a file with every element the catalogue knows, set to values other than
// the defaults. What it reads, it reads without a word; what it does not
// read, it reports, in the event log for options and on its standard error
// for log flags, exactly as the catalogue says. The check, asked about the
// same file for that client, finds the same.
//
// Left in on purpose, since no project is attached and nothing runs:
// exit_before_start, exit_after_finish and abort_jobs_on_exit act only on
// tasks; exit_when_idle needs a client that has had work; no_gpus,
// use_all_gpus and the GPU lists apply only at start, and allow_remote_gui_rpc
// only when the client binds its port at start; the proxy and all addresses
// point at this machine's discard port.
#include "catalogue/check.h"
#include "client/clientversion.h"
#include "support/boincclients.h"
#include "support/everyelement.h"
#include "support/files.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace kestrova;
using namespace kestrova::test;

class TestCataloguePeer : public QObject
{
    Q_OBJECT

private slots:
    void clientReadsWhatTheCatalogueSays()
    {
        QVERIFY2(QFile::exists(kBoincClient) && QFile::exists(kBoinccmd),
                 "Debian's boinc-client must be installed (the test command installs it)");
        const std::optional<ClientVersion> found = RunClientVersion({kBoincClient});
        QVERIFY2(found, "boinc --version gave no version");
        const ClientVersion version = *found;

        // One client without a password; it answers as itself once started.
        BoincClients clients;
        const QString why = StartClients({QString()}, clients);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        CBoincClient& client = *clients.front();

        // Every element, read or not by this client, and what it should
        // report: the elements it does not read where its reader reports
        // them (the readers of proxy_info, exclude_gpu and coproc pass
        // over what they do not know without a word).
        const std::string file = EveryElementFile([](const CatalogueEntry&) { return true; });
        QSet<QString> expectedInLog, expectedOnStderr, unread, unused, loggedFlags;
        for (const CatalogueEntry& entry : CatalogueEntries()) {
            const QString name = QString::fromLatin1(entry.name.data(), qsizetype(entry.name.size()));
            if (!entry.ReadBy(version)) {
                unread << entry.Path();
                const UnknownReport report = FindSection(entry.section)->unknown;
                if (report == UnknownReport::EventLog)
                    expectedInLog << name;
                else if (report == UnknownReport::StandardError)
                    expectedOnStderr << name;
            } else if (!entry.UsedBy(version)) {
                unused << entry.Path();
            } else if (entry.section == "log_flags" && entry.defaultValue == "0") {
                loggedFlags << name;
            }
        }
        QVERIFY2(!expectedInLog.isEmpty() && !expectedOnStderr.isEmpty(), "the file tests unread elements in both");
        QVERIFY(WriteAll(client.ConfigPath(), QByteArray::fromStdString(file)));

        const int before = int(client.Messages().size());
        const qint64 logBefore = client.LogSize();
        QVERIFY2(client.Tool({"--read_cc_config"}), "boinccmd --read_cc_config failed");
        QStringList after;
        QTRY_VERIFY2_WITH_TIMEOUT((after = client.Messages().mid(before)).contains("Re-reading cc_config.xml"),
                                  qPrintable("the client did not re-read its configuration:\n" + client.LogFrom(logBefore)),
                                  20000);
        after = after.mid(after.indexOf("Re-reading cc_config.xml"));

        QSet<QString> inLog, flags;
        static const QRegularExpression unrecognised("^Unrecognized tag in cc_config.xml: <(.*)>$");
        for (const QString& message : after) {
            if (const auto match = unrecognised.match(message); match.hasMatch())
                inLog << match.captured(1);
            if (message.startsWith("log flags: ")) {
                const QStringList names = message.mid(11).split(", ");
                flags.unite(QSet<QString>(names.begin(), names.end()));
            }
            for (const char* problem : {"Can't parse", "Error in cc_config.xml", "Missing start tag", "Missing end tag",
                                        "Unexpected text", "Duplicate"})
                QVERIFY2(!message.contains(problem), qPrintable(message));
        }
        QSet<QString> onStderr;
        static const QRegularExpression stderrLine(R"(Unrecognized XML tag '<(.*)>' in LOG_FLAGS::parse)");
        for (auto it = stderrLine.globalMatch(client.LogFrom(logBefore)); it.hasNext();)
            onStderr << it.next().captured(1);

        QCOMPARE(inLog, expectedInLog);
        QCOMPARE(onStderr, expectedOnStderr);
        // The log flags it read: it lists those that are on, but for four
        // it reads without listing them.
        const QSet<QString> unlisted = {"disk_usage_debug", "rrsim_detail", "suspend_debug", "trickle_debug"};
        QCOMPARE(flags, loggedFlags - unlisted);
        // The structures were read whole: an exclusion is only checked
        // against the projects once it has been read, and the proxies are
        // only used once read.
        QVERIFY2(after.contains("cc_config.xml: bad URL in GPU exclusion: http://127.0.0.1:9/"),
                 "the GPU exclusion was not read");
        for (const char* proxy : {"Using HTTP proxy 127.0.0.1:9", "Using SOCKS proxy 127.0.0.1:9"})
            QVERIFY2(after.contains(proxy), proxy);
        QVERIFY2(client.Running() && client.Tool({"--client_version"}), "the client did not survive the file");

        // The check says the same of this file: it reports as ignored exactly
        // what the client does not read and what it reads without using.
        QSet<QString> ignored;
        for (const Finding& finding : CheckConfiguration(file, version)) {
            QVERIFY2(finding.severity == Severity::Ignored || finding.severity == Severity::RestartNeeded,
                     qPrintable(finding.element + ": " + finding.message));
            if (finding.severity == Severity::Ignored)
                ignored << finding.element;
        }
        QCOMPARE(ignored, unread + unused);
    }
};

QTEST_GUILESS_MAIN(TestCataloguePeer)
#include "test_cataloguepeer.moc"
