// Finding the installed client's version: what boinc --version prints, where
// the program is looked for (never in the current folder), the installer's
// value on Windows, and the real client of this machine.
#include "client/clientversion.h"
#include "scriptedplatform.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrova;
using namespace kestrova::test;

namespace {

QString Shown(const std::optional<ClientVersion>& version)
{
    return version ? version->ToString() : QStringLiteral("none");
}

// A program that prints `output`, or with `sleepSeconds` one that only
// sleeps that long (as one process, which a kill ends).
QString Script(const QTemporaryDir& dir, const QString& name, const QString& output, int sleepSeconds = 0)
{
    const QString path = dir.filePath(name);
    const QByteArray text = "#!/bin/sh\n"
                            + (sleepSeconds ? "exec sleep " + QByteArray::number(sleepSeconds) + "\n"
                                            : "printf '%s\\n' '" + output.toUtf8() + "'\n");
    if (!WriteAll(path, text))
        return {};
    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    return path;
}

} // namespace

class TestClientVersion : public QObject
{
    Q_OBJECT

private slots:
    void leadingVersion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("version");
        QTest::newRow("boinc --version") << "7.20.5 x86_64-pc-linux-gnu\n" << "7.20.5";
        QTest::newRow("installer value") << "8.2.4" << "8.2.4";
        QTest::newRow("four parts") << "8.2.4.0" << "8.2.4";
        QTest::newRow("blanks first") << "  8.3.0\n" << "8.3.0";
        QTest::newRow("suffix") << "7.20.5-beta" << "7.20.5";
        QTest::newRow("two parts") << "8.2" << "8.2.0";
        QTest::newRow("one part") << "8 x86_64" << "none";
        QTest::newRow("words first") << "BOINC client 7.20.5" << "none";
        QTest::newRow("empty") << "" << "none";
    }
    void leadingVersion()
    {
        QFETCH(QString, text);
        QFETCH(QString, version);
        QCOMPARE(Shown(LeadingVersion(text)), version);
    }

    void candidatesLeaveOutTheCurrentFolder()
    {
        const QStringList candidates = ClientProgramCandidates("/opt/boinc/bin::relative/bin:.:/usr/bin:/opt/boinc/bin/");
        QVERIFY2(!candidates.contains("relative/bin/boinc") && !candidates.contains("boinc")
                     && !candidates.contains("./boinc"),
                 qPrintable(candidates.join(' ')));
        for (const QString& candidate : candidates)
            QVERIFY2(QDir::isAbsolutePath(candidate), qPrintable(candidate));
        QCOMPARE(candidates.filter("/usr/bin/boinc").size(), 1);
        QCOMPARE(candidates.filter("/opt/boinc/bin/boinc").size(), 1);
        // The standard folders come before PATH.
        QVERIFY(candidates.indexOf("/usr/local/bin/boinc") < candidates.indexOf("/opt/boinc/bin/boinc"));
    }

    void runsTheFirstProgramThatAnswers()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString garbage = Script(dir, "garbage", "usage: boinc [options]");
        const QString good = Script(dir, "good", "9.8.7 x86_64-pc-linux-gnu");
        const QString slow = Script(dir, "slow", "9.9.9", 30);
        QVERIFY(!garbage.isEmpty() && !good.isEmpty() && !slow.isEmpty());
        const QString plain = dir.filePath("plain");
        QVERIFY(WriteAll(plain, "9.9.9\n"));   // not executable

        QCOMPARE(Shown(RunClientVersion({dir.filePath("missing"), plain, garbage, good})), QString("9.8.7"));
        QCOMPARE(Shown(RunClientVersion({slow}, 300)), QString("none"));
        // A bare name would be looked for in the current folder: never run.
        const QString current = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        QFile::copy(good, dir.filePath("boinc"));
        const QString relative = Shown(RunClientVersion({"boinc", "./boinc"}));
        QDir::setCurrent(current);
        QCOMPARE(relative, QString("none"));
    }

    void installerValue_data()
    {
        QTest::addColumn<QString>("value64");   // empty: no value
        QTest::addColumn<QString>("value32");
        QTest::addColumn<QString>("version");
        QTest::newRow("64-bit installer") << "8.2.4" << "" << "8.2.4";
        QTest::newRow("32-bit installer") << "" << "7.16.11" << "7.16.11";
        QTest::newRow("no value") << "" << "" << "none";
        QTest::newRow("not a version") << "unknown" << "" << "none";
    }
    void installerValue()
    {
        QFETCH(QString, value64);
        QFETCH(QString, value32);
        QFETCH(QString, version);
        CScriptedPlatform platform;
        if (!value64.isEmpty()) {
            platform.view64.open = RegistryStatus::Ok;
            platform.view64.SetText("UpgradingTo", value64);
        }
        if (!value32.isEmpty()) {
            platform.view32.open = RegistryStatus::Ok;
            platform.view32.SetText("UpgradingTo", value32);
        }
        QCOMPARE(Shown(InstallerClientVersion(platform)), version);
    }

    // This machine's client, as the check dialog will default to it.
    void installedClient()
    {
        QVERIFY2(QFile::exists("/usr/bin/boinc"), "Debian's boinc-client must be installed (the test command installs it)");
        const std::optional<ClientVersion> installed = InstalledClientVersion();
        QVERIFY2(installed, "no version from the installed client");
        QCOMPARE(Shown(installed), Shown(RunClientVersion({"/usr/bin/boinc"})));
        QCOMPARE(DefaultCheckVersion(), *installed);
    }
};

QTEST_GUILESS_MAIN(TestClientVersion)
#include "test_clientversion.moc"
